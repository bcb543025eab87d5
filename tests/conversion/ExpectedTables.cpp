#include "tests/conversion/ExpectedTables.h"

#include "conversion/Utf8.h"

#include <gtest/gtest.h>

namespace viralon::testing {

std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> out;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const std::size_t length = utf8::decode(p, text.data() + text.size()).length;
        out.emplace_back(p, length);
        p += length;
    }
    return out;
}

namespace {

// Pairs the characters of `inputs` with `outputs`, one by one.
void addRow(Expected& table, std::string_view inputs, const std::vector<std::string>& outputs)
{
    const auto in = characters(inputs);
    ASSERT_EQ(in.size(), outputs.size()) << inputs;
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_TRUE(table.emplace(in[i], outputs[i]).second) << "named twice: " << in[i];
    }
}

void addRow(Expected& table, std::string_view inputs, std::string_view outputs)
{
    addRow(table, inputs, characters(outputs));
}

} // namespace

Expected cyrillicToLatinTable()
{
    Expected t;
    addRow(t, "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
           {"A", "B",  "V",  "G",  "D",   "E", "E", "J", "Z", "I",  "I",
            "K", "L",  "M",  "N",  "O",   "P", "R", "S", "T", "U",  "F",
            "H", "TS", "CH", "SH", "SH`", "`", "Y", "`", "E", "YU", "YA"});
    addRow(t, "абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
           {"a", "b",  "v",  "g",  "d",   "e", "e", "j", "z", "i",  "i",
            "k", "l",  "m",  "n",  "o",   "p", "r", "s", "t", "u",  "f",
            "h", "ts", "ch", "sh", "sch", "`", "y", "`", "e", "yu", "ya"});
    return t;
}

// Single letters and the grave accent; a lone C and c give Ц and ц.
Expected latinToCyrillicTable()
{
    Expected t;
    addRow(t, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "АБЦДЕФГХИЖКЛМНОПКРСТУВВХЫЗ");
    addRow(t, "abcdefghijklmnopqrstuvwxyz", "абцдефгхижклмнопкрстуввхыз");
    addRow(t, "`", "ь");
    return t;
}

Expected layoutSwapTable()
{
    Expected t;
    addRow(t, "QWERTYUIOP", "ЙЦУКЕНГШЩЗ");
    addRow(t, "ASDFGHJKL", "ФЫВАПРОЛД");
    addRow(t, "ZXCVBNM", "ЯЧСМИТЬ");
    addRow(t, "qwertyuiop", "йцукенгшщз");
    addRow(t, "asdfghjkl", "фывапролд");
    addRow(t, "zxcvbnm", "ячсмить");
    addRow(t, "[];,./`ё", "хъжБЮ.Зэ");
    addRow(t, "ЙЦУКЕНГШЩЗ", "QWERTYUIOP");
    addRow(t, "йцукенгшщз", "qwertyuiop");
    addRow(t, "ХЪхъ", "[][]");
    addRow(t, "ФЫВАПРОЛД", "ASDFGHJKL");
    addRow(t, "фывапролд", "asdfghjkl");
    addRow(t, "ЖЭжэ", ";\";`");
    addRow(t, "ЯЧСМИТЬ", "ZXCVBNM");
    addRow(t, "ячсмить", "zxcvbnm");
    addRow(t, "БЮбю", ",.,.");
    return t;
}

std::vector<std::pair<std::string, std::string>> latinToCyrillicCombinations()
{
    return {{"SCH", "Щ"}, {"YU", "Ю"}, {"TS", "Ц"}, {"CH", "Ч"}, {"SH", "Ш"}, {"YA", "Я"},
            {"sch", "щ"}, {"yu", "ю"}, {"ts", "ц"}, {"ch", "ч"}, {"sh", "ш"}, {"ya", "я"}};
}

} // namespace viralon::testing
