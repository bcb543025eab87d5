#include "tests/conversion/RandomText.h"

#include <array>
#include <string_view>
#include <vector>

namespace viralon::testing {

std::string randomText(std::mt19937& random, std::size_t characters)
{
    static constexpr std::array<std::string_view, 24> kFragments = {
        "S", "C", "H", "s", "c", "h", "Y", "U", "A", "y", "u", "a",
        "T", "t", "щ", "Ё", "ё", "Ж", "я", " ", "`", ",", "—", "😀"};
    static constexpr std::array<std::string_view, 8> kOdd = {
        "\x80", "\xFF",    "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xD0", "\xF0\x9F"};
    std::uniform_int_distribution<int> kind(0, 19);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const int k = kind(random);
        if (k == 0)
            text += kOdd[random() % kOdd.size()];
        else if (k < 4)
            text += static_cast<char>(0x20 + random() % 0x5F); // any printable ASCII
        else
            text += kFragments[random() % kFragments.size()];
    }
    return text;
}

std::string randomProse(std::mt19937& random, std::size_t words)
{
    static const std::vector<std::string> kWords = {
        "Съешь",  "же",   "ещё",  "этих",   "мягких",   "французских", "булок,", "да",
        "выпей",  "чаю.", "Щука", "ЧАЙ",    "Ёжик",     "schast`e",    "SHCHI",  "borschh",
        "Tsar",   "yuan", "YAMA", "Sem`ya", "Ghbdtn,",  "vbh!",        "[ok]",   "—",
        "«ёлка»", "😀",    "漢字", "\xFF",   "\xE2\x82", "\xD0",        "\t",     "\n",
        "42",     "C",    "c",    "sh",     "s",        "h",           "SCH",    "S"};
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
        text += kWords[random() % kWords.size()];
        if (random() % 4 != 0)
            text += ' ';
    }
    return text;
}

std::string randomLatinProse(std::mt19937& random, std::size_t words)
{
    static const std::vector<std::string> kWords = {
        "shchi", "borsch", "Schast`e", "SCHUKA", "tsar`", "Tsar`", "TSAR`",  "chai", "CHAI",
        "yama",  "YAMA",   "Yama",     "yuan",   "tsch",  "tsh",   "schsch", "sssh", "yay",
        "ssch",  "cH",     "Sh",       "sC",     "c",     "C",     "s",      "y",    "t",
        "h",     "e`",     "[ok]",     "42,",    "vot.",  "\t",    "\n",     "—",    "ё"};
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
        text += kWords[random() % (kWords.size() - (random() % 50 == 0 ? 0 : 2))];
        if (random() % 5 != 0)
            text += ' ';
    }
    return text;
}

} // namespace viralon::testing
