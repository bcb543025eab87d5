// The window's layout swap is the keyboard map with a named list of pairs of its own: each
// pair here as a row, and a check that the swap is the keyboard but for them and nothing else.

#include "conversion/rules/LayoutSwap.h"
#include "conversion/KeyboardMap.h"
#include "conversion/Utf8.h"
#include "conversion/rules/RuleSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>

using namespace viralon;

namespace {

// The swap's rules give UTF-8 while the keyboard map gives code points; this brings the second to
// the form of the first.
std::string utf8Of(char32_t c)
{
    std::string text;
    utf8::append(text, c);
    return text;
}

// What the keyboard says the swap gives: a US character the Russian one on its key, any other
// character the US one on its key.
std::optional<char32_t> keyboardSwap(char32_t c)
{
    // The US layout is asked first, which decides for characters that both layouts type. A comma
    // is on a US key and also on Shift+slash of the Russian layout: it counts as US and gives б,
    // not ?.
    if (keyboard::keyOf(c, keyboard::Layout::Us))
        return keyboard::russianOnTheSameKey(c);
    return keyboard::usOnTheSameKey(c);
}

// Copies the rule's output, or gives an empty optional when there is no rule, so that a missing
// rule stays distinct from one that writes nothing.
std::optional<std::string> swapRule(char32_t c)
{
    const std::string_view* piece = LayoutSwap().plainRule(c);
    return piece != nullptr ? std::optional<std::string>(*piece) : std::nullopt;
}

// One character for which the swap has a rule that differs from the keyboard, with both answers
// side by side.
struct UnlikeCase
{
    const char* name;
    char32_t input;
    char32_t swap;
    char32_t keyboard;
};

void PrintTo(const UnlikeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SwapUnlikeTheKeyboard : public ::testing::TestWithParam<UnlikeCase>
{
};

// Checks the row against the three places that state it: the keyboard map, the swap's rule and the
// swap's own list of differences.
TEST_P(SwapUnlikeTheKeyboard, givesItsOwnCharacter)
{
    const UnlikeCase& c = GetParam();
    EXPECT_EQ(c.keyboard, keyboardSwap(c.input));
    EXPECT_EQ(utf8Of(c.swap), swapRule(c.input));
    const auto listed = layoutswap::unlikeTheKeyboard();
    // The whole triple must match, so the list's keyboard column is held to the truth as well. For
    // the comma that is Б as the swap and б as the keyboard.
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const layoutswap::Unlike& unlike) {
        return unlike.input == c.input && unlike.swap == c.swap && unlike.keyboard == c.keyboard;
    }));
}

// clang-format off
const UnlikeCase kUnlikeCases[] = {
    //         name                        input  swap   keyboard
    UnlikeCase{"commaToCapitalBe",          U',',  U'Б',  U'б'},
    UnlikeCase{"fullStopToCapitalYu",       U'.',  U'Ю',  U'ю'},
    UnlikeCase{"graveToCapitalZe",          U'`',  U'З',  U'ё'},
    UnlikeCase{"smallYoToSmallE",           U'ё',  U'э',  U'`'},
    UnlikeCase{"capitalHaToBracket",        U'Х',  U'[',  U'{'},
    UnlikeCase{"capitalHardSignToBracket",  U'Ъ',  U']',  U'}'},
    UnlikeCase{"capitalZheToSemicolon",     U'Ж',  U';',  U':'},
    UnlikeCase{"smallEToGrave",             U'э',  U'`',  U'\''},
    UnlikeCase{"capitalBeToComma",          U'Б',  U',',  U'<'},
    UnlikeCase{"capitalYuToFullStop",       U'Ю',  U'.',  U'>'},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(LayoutSwap, SwapUnlikeTheKeyboard, ::testing::ValuesIn(kUnlikeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A character that the keyboard would turn into another but for which the swap has no rule.
struct LeftCase
{
    const char* name;
    char32_t input;
};

void PrintTo(const LeftCase& c, std::ostream* os)
{
    *os << c.name;
}

class SwapLeavesAsItIs : public ::testing::TestWithParam<LeftCase>
{
};

// Three things make a row: the keyboard has an answer, the answer is a different character, and
// the swap still has no rule.
TEST_P(SwapLeavesAsItIs, aCharacterTheKeyboardWouldChange)
{
    const LeftCase& c = GetParam();
    const std::optional<char32_t> keyboard = keyboardSwap(c.input);
    // Must stop the test here, as the next check dereferences the optional.
    ASSERT_TRUE(keyboard.has_value());
    // A character that is the same on both layouts, such as 1, would have no rule anyway and does
    // not belong among the differences.
    EXPECT_NE(c.input, *keyboard);
    EXPECT_EQ(std::nullopt, swapRule(c.input));
    const auto listed = layoutswap::leftAsTheyAre();
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), c.input));
}

const LeftCase kLeftCases[] = {
    {"tilde", U'~'},        {"capitalYo", U'Ё'},    {"at", U'@'},         {"numberSign", U'#'},
    {"numeroSign", U'№'},   {"dollar", U'$'},       {"circumflex", U'^'}, {"ampersand", U'&'},
    {"openingBrace", U'{'}, {"closingBrace", U'}'}, {"bar", U'|'},        {"colon", U':'},
    {"apostrophe", U'\''},  {"doubleQuote", U'"'},  {"lessThan", U'<'},   {"greaterThan", U'>'},
    {"questionMark", U'?'},
};

INSTANTIATE_TEST_SUITE_P(LayoutSwap, SwapLeavesAsItIs, ::testing::ValuesIn(kLeftCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rows above show that each of them is in the swap's lists. With no row given twice, equal
// sizes show the reverse too: the lists hold nothing that has no row.
TEST(LayoutSwapDifferences, areExactlyTheRowsAbove)
{
    EXPECT_EQ(std::size(kUnlikeCases), layoutswap::unlikeTheKeyboard().size());
    EXPECT_EQ(std::size(kLeftCases), layoutswap::leftAsTheyAre().size());
}

// Every key's characters, as the keyboard swaps them, with the differences applied: the swap's
// rules are exactly these.
TEST(LayoutSwapDifferences, makeTheKeyboardTheSwap)
{
    // Built in three steps whose order matters: the keyboard's swaps, then the removal of those
    // left alone, then the replacement of those with an answer of their own. A map makes the
    // comparison independent of the order of the rules.
    std::map<char32_t, std::string> expected;
    for (const keyboard::KeyCharacters& key : keyboard::keys()) {
        // A character typed on both layouts comes up twice, but keyboardSwap looks only at the
        // character, so the second visit writes the same value.
        for (const char32_t c : {key.us, key.russian}) {
            const std::optional<char32_t> swapped = keyboardSwap(c);
            // Digits and signs such as + swap to themselves; the swap is expected to have no rule
            // for them.
            if (swapped && *swapped != c)
                expected[c] = utf8Of(*swapped);
        }
    }
    // erase() returns how many entries went. Zero would mean that the list names a character which
    // the keyboard does not change, or names it twice.
    for (const char32_t c : layoutswap::leftAsTheyAre())
        EXPECT_EQ(1u, expected.erase(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    for (const layoutswap::Unlike& unlike : layoutswap::unlikeTheKeyboard()) {
        // Checked first because operator[] would quietly add an entry that is not there, and a
        // difference from nothing would pass for a rule.
        ASSERT_TRUE(expected.contains(unlike.input));
        expected[unlike.input] = utf8Of(unlike.swap);
    }
    std::map<char32_t, std::string> actual;
    for (const PlainRule& rule : LayoutSwap().plainRules())
        actual[rule.input] = std::string(rule.output);
    EXPECT_EQ(expected, actual);
    // The two layouts together type 161 different characters: 94 on US keys and 67 more on Russian
    // ones, the 66 letters and №. 20 stay the same on both and 17 are left as they are, which
    // leaves 161 - 20 - 17 = 124 rules.
    EXPECT_EQ(124u, actual.size());
}

} // namespace
