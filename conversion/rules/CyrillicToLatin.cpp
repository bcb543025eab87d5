#include "conversion/rules/RuleSets.h"

namespace viralon {

namespace {

// clang-format off
// Capital, its output; small, its output. A capital gives capitals only.
constexpr PlainRule kRules[] = {
    {U'А', "A"},   {U'а', "a"},
    {U'Б', "B"},   {U'б', "b"},
    {U'В', "V"},   {U'в', "v"},
    {U'Г', "G"},   {U'г', "g"},
    {U'Д', "D"},   {U'д', "d"},
    {U'Е', "E"},   {U'е', "e"},
    {U'Ё', "E"},   {U'ё', "e"},
    {U'Ж', "J"},   {U'ж', "j"},
    {U'З', "Z"},   {U'з', "z"},
    {U'И', "I"},   {U'и', "i"},
    {U'Й', "I"},   {U'й', "i"},
    {U'К', "K"},   {U'к', "k"},
    {U'Л', "L"},   {U'л', "l"},
    {U'М', "M"},   {U'м', "m"},
    {U'Н', "N"},   {U'н', "n"},
    {U'О', "O"},   {U'о', "o"},
    {U'П', "P"},   {U'п', "p"},
    {U'Р', "R"},   {U'р', "r"},
    {U'С', "S"},   {U'с', "s"},
    {U'Т', "T"},   {U'т', "t"},
    {U'У', "U"},   {U'у', "u"},
    {U'Ф', "F"},   {U'ф', "f"},
    {U'Х', "H"},   {U'х', "h"},
    {U'Ц', "TS"},  {U'ц', "ts"},
    {U'Ч', "CH"},  {U'ч', "ch"},
    {U'Ш', "SH"},  {U'ш', "sh"},
    {U'Щ', "SH`"}, {U'щ', "sch"},
    {U'Ъ', "`"},   {U'ъ', "`"},
    {U'Ы', "Y"},   {U'ы', "y"},
    {U'Ь', "`"},   {U'ь', "`"},
    {U'Э', "E"},   {U'э', "e"},
    {U'Ю', "YU"},  {U'ю', "yu"},
    {U'Я', "YA"},  {U'я', "ya"},
};
// clang-format on

} // namespace

const RuleSet& CyrillicToLatin()
{
    static const RuleSet rules(kRules);
    return rules;
}

} // namespace viralon
