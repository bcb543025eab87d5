// Context rules, which the shipped rule sets do not use yet but the rule model holds: a replacement
// after a given character, before one, and for an ending at the end of a word. The pass gives
// the same whole and in chunks split anywhere, since a rule may look across a split.

#include "conversion/ConversionPass.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>

#include <string>

using namespace viralon;

namespace {

// A small rule set in the manner of the standard transliterations.
const RuleSet& contextRules()
{
    static const PlainRule plain[] = {
        {U'е', "e"}, {U'и', "i"}, {U'й', "y"}, {U'к', "k"}, {U'ь', ""},   {U'ы', "y"},
        {U'р', "r"}, {U'с', "s"}, {U'т', "t"}, {U'а', "a"}, {U'я', "ya"},
    };
    static const ContextRule context[] = {
        {Context::EndOfWord, "ий", "y"},        // an ending, two characters for one replacement
        {Context::AfterCharacter, "ье", "ye"},  // е after ь
        {Context::BeforeCharacter, "ея", "e-"}, // е before я
    };
    static const RuleSet rules(RuleTables{plain, {}, context});
    return rules;
}

struct Case
{
    const char* name;
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ContextRules : public ::testing::TestWithParam<Case>
{
};

TEST_P(ContextRules, wholeAndInEverySplit)
{
    const Case& c = GetParam();
    const std::string input = c.input;
    EXPECT_TEXT_EQ(c.expected, convertText(input, contextRules()));
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        StreamConverter converter(contextRules());
        std::string out(converter.feed(std::string_view(input).substr(0, cut)));
        out += converter.feed(std::string_view(input).substr(cut));
        out += converter.finish();
        EXPECT_TEXT_EQ(c.expected, out) << "split at byte " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ContextRules,
    ::testing::Values(Case{"endingAtTheEndOfTheText", "тикий", "tiky"},
                      Case{"endingBeforePunctuation", "тикий, тикий.", "tiky, tiky."},
                      Case{"endingBeforeADigitOrALineEnd", "тикий1\nтикий\n", "tiky1\ntiky\n"},
                      Case{"noEndingInsideAWord", "тикийа", "tikiya"},
                      Case{"aWordThatIsOnlyTheEnding", "ий ий", "iy iy"},
                      Case{"afterACharacter", "сьест", "syest"},
                      Case{"afterACharacterAtTheStart", "ест", "est"},
                      Case{"afterAMalformedByte",
                           "\xFF"
                           "ест",
                           "\xFF"
                           "est"},
                      Case{"beforeACharacter", "ея", "e-ya"},
                      Case{"beforeACharacterCutByTheEnd", "е", "e"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
