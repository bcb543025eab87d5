// The keyboard map against xkeyboard-config's "us" and "ru" layouts on an evdev pc105
// keyboard: each row a key at one level, by its X11 keycode, and what it types on each layout.

#include "conversion/KeyboardMap.h"
#include "conversion/Script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <utility>

using namespace viralon;
using namespace viralon::keyboard;

namespace {

struct KeyCase
{
    // Also becomes the last part of the test's name, so it holds letters and digits only and no
    // two rows may share one.
    const char* name;
    Keycode keycode;
    // Written out as a number beside the enumerator: a wrong value in Keycode shows up as a
    // mismatch here, which comparing the enumerator with itself could not show.
    int x11; // the keycode as X11 gives it
    std::uint8_t level;
    char32_t us;
    char32_t russian;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyboardKey : public ::testing::TestWithParam<KeyCase>
{
};

// Takes each row round in both directions, from key to character and back and from one layout's
// character straight to the other's, so that the lookups cannot disagree among themselves. For
// shiftSlash, the key at level kShifted gives ? on Us and a comma on Russian, keyOf leads from
// either back to that key, and the last two checks go from ? to the comma and from the comma to ?.
TEST_P(KeyboardKey, typesItsCharacterOnEachLayout)
{
    const KeyCase& c = GetParam();
    const Key key{c.keycode, c.level};
    EXPECT_EQ(c.x11, static_cast<int>(c.keycode));
    EXPECT_EQ(c.us, characterOf(key, Layout::Us));
    EXPECT_EQ(c.russian, characterOf(key, Layout::Russian));
    EXPECT_EQ(key, keyOf(c.us, Layout::Us));
    EXPECT_EQ(key, keyOf(c.russian, Layout::Russian));
    EXPECT_EQ(c.russian, russianOnTheSameKey(c.us));
    EXPECT_EQ(c.us, usOnTheSameKey(c.russian));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keyboard, KeyboardKey, ::testing::Values(
    //      name               keycode                  x11 level     us     russian
    KeyCase{"q",               Keycode::Q,              24, kPlain,   U'q',  U'й'},
    KeyCase{"shiftQ",          Keycode::Q,              24, kShifted, U'Q',  U'Й'},
    KeyCase{"p",               Keycode::P,              33, kPlain,   U'p',  U'з'},
    KeyCase{"shiftBracket",    Keycode::BracketRight,   35, kShifted, U'}',  U'Ъ'},
    KeyCase{"a",               Keycode::A,              38, kPlain,   U'a',  U'ф'},
    KeyCase{"semicolon",       Keycode::Semicolon,      47, kPlain,   U';',  U'ж'},
    KeyCase{"apostrophe",      Keycode::Apostrophe,     48, kPlain,   U'\'', U'э'},
    KeyCase{"shiftApostrophe", Keycode::Apostrophe,     48, kShifted, U'"',  U'Э'},
    KeyCase{"grave",           Keycode::Grave,          49, kPlain,   U'`',  U'ё'},
    KeyCase{"shiftGrave",      Keycode::Grave,          49, kShifted, U'~',  U'Ё'},
    KeyCase{"backslash",       Keycode::Backslash,      51, kPlain,   U'\\', U'\\'},
    KeyCase{"shiftBackslash",  Keycode::Backslash,      51, kShifted, U'|',  U'/'},
    KeyCase{"z",               Keycode::Z,              52, kPlain,   U'z',  U'я'},
    KeyCase{"m",               Keycode::M,              58, kPlain,   U'm',  U'ь'},
    KeyCase{"comma",           Keycode::Comma,          59, kPlain,   U',',  U'б'},
    KeyCase{"shiftPeriod",     Keycode::Period,         60, kShifted, U'>',  U'Ю'},
    KeyCase{"slash",           Keycode::Slash,          61, kPlain,   U'/',  U'.'},
    KeyCase{"shiftSlash",      Keycode::Slash,          61, kShifted, U'?',  U','},
    KeyCase{"digit1",          Keycode::Digit1,         10, kPlain,   U'1',  U'1'},
    KeyCase{"shift2",          Keycode::Digit2,         11, kShifted, U'@',  U'"'},
    KeyCase{"shift3",          Keycode::Digit3,         12, kShifted, U'#',  U'№'},
    KeyCase{"shift4",          Keycode::Digit4,         13, kShifted, U'$',  U';'},
    KeyCase{"shift6",          Keycode::Digit6,         15, kShifted, U'^',  U':'},
    KeyCase{"shift7",          Keycode::Digit7,         16, kShifted, U'&',  U'?'},
    KeyCase{"digit0",          Keycode::Digit0,         19, kPlain,   U'0',  U'0'},
    KeyCase{"shiftEqual",      Keycode::Equal,          21, kShifted, U'+',  U'+'}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(KeyboardMap, holdsEveryKeyOfTheMainBlockOnceAtEachLevel)
{
    // Keycode and level together identify an entry; insert() reports false for a pair already
    // present, so a repeated entry fails at once.
    std::set<std::pair<Keycode, std::uint8_t>> seen;
    for (const KeyCharacters& key : keys()) {
        EXPECT_LE(key.key.level, kShifted);
        EXPECT_TRUE(seen.insert({key.key.keycode, key.key.level}).second);
    }
    // 47 keys at two levels make 94 entries. The loop above rules out repeats, and this count
    // catches a key or a level left out or added.
    EXPECT_EQ(47u * 2, keys().size());
}

// Asked by character, each layout answers with one key: no character on two of them.
TEST(KeyboardMap, putsEachCharacterOnOneKeyOfALayout)
{
    for (const Layout layout : {Layout::Us, Layout::Russian}) {
        // Starts empty for each layout, because the two may share characters: 1 and + are typed on
        // both.
        std::set<char32_t> seen;
        for (const KeyCharacters& key : keys()) {
            EXPECT_TRUE(seen.insert(key.on(layout)).second);
            // The lookup by character must lead back to the very entry it came from. If two keys
            // typed the same character, keyOf could name only one of them and the other would fail
            // here.
            EXPECT_EQ(key.key, keyOf(key.on(layout), layout));
        }
    }
}

// Counts letters over the keys and leaves it to the test above to show that none is counted twice;
// only together do the totals mean that no letter is absent.
TEST(KeyboardMap, typesEveryLetterOfBothAlphabets)
{
    int english = 0, russian = 0;
    for (const KeyCharacters& key : keys()) {
        english += isEnglishLetter(key.us) ? 1 : 0;
        russian += isRussianLetter(key.russian) ? 1 : 0;
    }
    // 26 letters in two cases.
    EXPECT_EQ(52, english);
    // 33 letters in two cases, ё and Ё among them.
    EXPECT_EQ(66, russian);
}

// Whatever lies outside the map must come back as an empty optional, not as a neighbouring key or
// the character itself.
TEST(KeyboardMap, knowsNothingElse)
{
    // The cast makes a keycode that is a valid number for X11 but has no entry in the map.
    EXPECT_EQ(std::nullopt, characterOf({static_cast<Keycode>(9), kPlain}, Layout::Us));  // Escape
    EXPECT_EQ(std::nullopt, characterOf({static_cast<Keycode>(50), kPlain}, Layout::Us)); // Shift
    // The key exists, the level does not: a lookup that went by keycode alone would answer here.
    EXPECT_EQ(std::nullopt, characterOf({Keycode::Q, 2}, Layout::Russian));
    // Each of the next two letters is on the Q key, but of the other layout, so keyOf must keep to
    // the layout it was asked about.
    EXPECT_EQ(std::nullopt, keyOf(U'й', Layout::Us));
    EXPECT_EQ(std::nullopt, keyOf(U'q', Layout::Russian));
    // A Cyrillic letter of Ukrainian and Belarusian that the Russian layout does not type; being
    // Cyrillic is not enough.
    EXPECT_EQ(std::nullopt, keyOf(U'і', Layout::Russian));
    EXPECT_EQ(std::nullopt, russianOnTheSameKey(U'é'));
    // Both layouts type a space, but the space bar is not one of the 47 keys.
    EXPECT_EQ(std::nullopt, usOnTheSameKey(U' '));
}

} // namespace
