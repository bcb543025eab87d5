#include "conversion/rules/RuleSets.h"

namespace viralon {

namespace {

// clang-format off
// Single letters: a capital gives a capital, a small letter a small letter. A lone C or c,
// one that no combination takes up, gives Ц or ц (as ISO 9 and GOST 7.79 have it) rather
// than staying Latin inside a Cyrillic word.
constexpr PlainRule kRules[] = {
    {U'A', "А"}, {U'a', "а"},
    {U'B', "Б"}, {U'b', "б"},
    {U'C', "Ц"}, {U'c', "ц"},
    {U'D', "Д"}, {U'd', "д"},
    {U'E', "Е"}, {U'e', "е"},
    {U'F', "Ф"}, {U'f', "ф"},
    {U'G', "Г"}, {U'g', "г"},
    {U'H', "Х"}, {U'h', "х"},
    {U'I', "И"}, {U'i', "и"},
    {U'J', "Ж"}, {U'j', "ж"},
    {U'K', "К"}, {U'k', "к"},
    {U'L', "Л"}, {U'l', "л"},
    {U'M', "М"}, {U'm', "м"},
    {U'N', "Н"}, {U'n', "н"},
    {U'O', "О"}, {U'o', "о"},
    {U'P', "П"}, {U'p', "п"},
    {U'Q', "К"}, {U'q', "к"},
    {U'R', "Р"}, {U'r', "р"},
    {U'S', "С"}, {U's', "с"},
    {U'T', "Т"}, {U't', "т"},
    {U'U', "У"}, {U'u', "у"},
    {U'V', "В"}, {U'v', "в"},
    {U'W', "В"}, {U'w', "в"},
    {U'X', "Х"}, {U'x', "х"},
    {U'Y', "Ы"}, {U'y', "ы"},
    {U'Z', "З"}, {U'z', "з"},
    // The grave accent is the soft sign, always small, also between capitals.
    {U'`', "ь"},
};

// Groups all in capitals or all in small letters, tried in this order after the letter's own
// rule; a group of mixed case converts letter by letter.
constexpr CombinationRule kCombinations[] = {
    {"SCH", "Щ"}, {"YU", "Ю"}, {"TS", "Ц"}, {"CH", "Ч"}, {"SH", "Ш"}, {"YA", "Я"},
    {"sch", "щ"}, {"yu", "ю"}, {"ts", "ц"}, {"ch", "ч"}, {"sh", "ш"}, {"ya", "я"},
};
// clang-format on

} // namespace

const RuleSet& LatinToCyrillic()
{
    static const RuleSet rules(kRules, kCombinations);
    return rules;
}

} // namespace viralon
