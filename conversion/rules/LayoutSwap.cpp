#include "conversion/rules/RuleSets.h"

namespace viralon {

namespace {

// clang-format off
constexpr PlainRule kRules[] = {
    // Latin letters to the Russian letters on the same keys; capital to capital.
    // Top row.
    {U'Q', "Й"}, {U'W', "Ц"}, {U'E', "У"}, {U'R', "К"}, {U'T', "Е"},
    {U'Y', "Н"}, {U'U', "Г"}, {U'I', "Ш"}, {U'O', "Щ"}, {U'P', "З"},
    {U'q', "й"}, {U'w', "ц"}, {U'e', "у"}, {U'r', "к"}, {U't', "е"},
    {U'y', "н"}, {U'u', "г"}, {U'i', "ш"}, {U'o', "щ"}, {U'p', "з"},
    // Middle row.
    {U'A', "Ф"}, {U'S', "Ы"}, {U'D', "В"}, {U'F', "А"}, {U'G', "П"},
    {U'H', "Р"}, {U'J', "О"}, {U'K', "Л"}, {U'L', "Д"},
    {U'a', "ф"}, {U's', "ы"}, {U'd', "в"}, {U'f', "а"}, {U'g', "п"},
    {U'h', "р"}, {U'j', "о"}, {U'k', "л"}, {U'l', "д"},
    // Bottom row.
    {U'Z', "Я"}, {U'X', "Ч"}, {U'C', "С"}, {U'V', "М"}, {U'B', "И"}, {U'N', "Т"}, {U'M', "Ь"},
    {U'z', "я"}, {U'x', "ч"}, {U'c', "с"}, {U'v', "м"}, {U'b', "и"}, {U'n', "т"}, {U'm', "ь"},

    // Punctuation and small ё.
    {U'[', "х"},
    {U']', "ъ"},
    {U';', "ж"},
    {U',', "Б"},  // capital
    {U'.', "Ю"},  // capital
    {U'/', "."},
    {U'`', "З"},  // capital З, not ё
    {U'ё', "э"},

    // Russian letters to the Latin characters of their keys.
    {U'Й', "Q"}, {U'Ц', "W"}, {U'У', "E"}, {U'К', "R"}, {U'Е', "T"},
    {U'Н', "Y"}, {U'Г', "U"}, {U'Ш', "I"}, {U'Щ', "O"}, {U'З', "P"},
    {U'й', "q"}, {U'ц', "w"}, {U'у', "e"}, {U'к', "r"}, {U'е', "t"},
    {U'н', "y"}, {U'г', "u"}, {U'ш', "i"}, {U'щ', "o"}, {U'з', "p"},
    {U'Х', "["}, {U'Ъ', "]"},
    {U'х', "["}, {U'ъ', "]"},
    {U'Ф', "A"}, {U'Ы', "S"}, {U'В', "D"}, {U'А', "F"}, {U'П', "G"},
    {U'Р', "H"}, {U'О', "J"}, {U'Л', "K"}, {U'Д', "L"},
    {U'ф', "a"}, {U'ы', "s"}, {U'в', "d"}, {U'а', "f"}, {U'п', "g"},
    {U'р', "h"}, {U'о', "j"}, {U'л', "k"}, {U'д', "l"},
    {U'Ж', ";"}, {U'Э', "\""},
    {U'ж', ";"}, {U'э', "`"},
    {U'Я', "Z"}, {U'Ч', "X"}, {U'С', "C"}, {U'М', "V"}, {U'И', "B"}, {U'Т', "N"}, {U'Ь', "M"},
    {U'я', "z"}, {U'ч', "x"}, {U'с', "c"}, {U'м', "v"}, {U'и', "b"}, {U'т', "n"}, {U'ь', "m"},
    {U'Б', ","}, {U'Ю', "."},
    {U'б', ","}, {U'ю', "."},
};
// clang-format on

} // namespace

const RuleSet& LayoutSwap()
{
    static const RuleSet rules(kRules);
    return rules;
}

} // namespace viralon
