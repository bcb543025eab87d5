// Every rule of the three tables, checked against expected values that this project wrote out
// again from its own tables, plus a sweep showing that no other character is named.

#include "conversion/ConversionPass.h"
#include "conversion/StringTextField.h"
#include "conversion/Utf8.h"
#include "tests/conversion/ExpectedTables.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace viralon;
using namespace viralon::testing;

namespace {

struct TableCase
{
    std::string name;
    const RuleSet& (*rules)();
    Expected (*table)();
    std::size_t plainRules;
    std::size_t combinationRules;
};

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.name;
}

class RuleTable : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(RuleTable, holdsTheExpectedNumberOfRules)
{
    const TableCase& c = GetParam();
    EXPECT_EQ(c.table().size(), c.plainRules);
    EXPECT_EQ(c.rules().plainRules().size(), c.plainRules);
    EXPECT_EQ(c.rules().combinationRules().size(), c.combinationRules);
}

TEST_P(RuleTable, everyRowGivesItsReplacementInAPass)
{
    const TableCase& c = GetParam();
    for (const auto& [input, replacement] : c.table()) {
        SCOPED_TRACE(viralon::testing::showCodePoints(input));
        StringTextField field(input);
        ConversionPass(field, c.rules(), std::nullopt);
        EXPECT_TEXT_EQ(replacement, field.text());
    }
}

// Every code point of the first five Unicode blocks that the table does not name comes back
// as it is: catches a rule that should not be there.
TEST_P(RuleTable, namesNothingElse)
{
    const TableCase& c = GetParam();
    const Expected table = c.table();
    for (char32_t cp = 0; cp < 0x800; ++cp) {
        std::string character;
        utf8::append(character, cp);
        if (table.contains(character))
            continue;
        EXPECT_TEXT_EQ(character, convertText(character, c.rules()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTable,
    ::testing::Values(TableCase{"CyrillicToLatin", CyrillicToLatin, cyrillicToLatinTable, 66, 0},
                      TableCase{"LatinToCyrillic", LatinToCyrillic, latinToCyrillicTable, 53, 12},
                      TableCase{"LayoutSwap", LayoutSwap, layoutSwapTable, 124, 0}),
    [](const auto& info) { return info.param.name; });

// The letter combinations, capital and small, each alone and inside a word.
struct CombinationCase
{
    const char* name;
    const char* input;
    const char* output;
};

void PrintTo(const CombinationCase& c, std::ostream* os)
{
    *os << c.name;
}

class LetterCombination : public ::testing::TestWithParam<CombinationCase>
{
};

TEST_P(LetterCombination, givesOneLetter)
{
    EXPECT_TEXT_EQ(GetParam().output, convertText(GetParam().input, LatinToCyrillic()));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LetterCombination,
    ::testing::Values(CombinationCase{"SCH", "SCH", "Щ"}, CombinationCase{"YU", "YU", "Ю"},
                      CombinationCase{"TS", "TS", "Ц"}, CombinationCase{"CH", "CH", "Ч"},
                      CombinationCase{"SH", "SH", "Ш"}, CombinationCase{"YA", "YA", "Я"},
                      CombinationCase{"sch", "sch", "щ"}, CombinationCase{"yu", "yu", "ю"},
                      CombinationCase{"ts", "ts", "ц"}, CombinationCase{"ch", "ch", "ч"},
                      CombinationCase{"sh", "sh", "ш"}, CombinationCase{"ya", "ya", "я"},
                      CombinationCase{"insideWord", "vesch`yu", "вещью"}),
    [](const auto& info) { return std::string(info.param.name); });

// A table a rule set cannot be built from says what is wrong with it, before any pass runs.
struct BadTableCase
{
    const char* name;
    std::vector<PlainRule> plain;
    std::vector<CombinationRule> combinations;
    std::vector<ContextRule> context;
    std::string error;
};

void PrintTo(const BadTableCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadTable : public ::testing::TestWithParam<BadTableCase>
{
};

TEST_P(BadTable, isRefusedWithTheReason)
{
    const BadTableCase& c = GetParam();
    try {
        const RuleSet rules(RuleTables{c.plain, c.combinations, c.context});
        ADD_FAILURE() << "built a rule set from a bad table";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "rule table: " + c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, BadTable,
    ::testing::Values(BadTableCase{"aCharacterNamedTwice",
                                   {{U'a', "а"}, {U'a', "б"}},
                                   {},
                                   {},
                                   "a character is named twice"},
                      BadTableCase{"anEmptyCombination",
                                   {},
                                   {{"", "x"}},
                                   {},
                                   "a letter combination of fewer than two characters"},
                      BadTableCase{"aCombinationOfOneCharacter",
                                   {},
                                   {{"щ", "x"}},
                                   {},
                                   "a letter combination of fewer than two characters"},
                      BadTableCase{"aCombinationBeyondTheTable",
                                   {},
                                   {{"\u20ACa", "x"}},
                                   {},
                                   "letter combination starting outside the lookup table"},
                      BadTableCase{"aNeighbourRuleOfThreeCharacters",
                                   {},
                                   {},
                                   {{Context::AfterCharacter, "абв", "x"}},
                                   "a context rule whose key has the wrong number of characters"},
                      BadTableCase{"anEmptyEnding",
                                   {},
                                   {},
                                   {{Context::EndOfWord, "", "x"}},
                                   "a context rule whose key has the wrong number of characters"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
