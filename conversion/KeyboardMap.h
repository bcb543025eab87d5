#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The keys of a real keyboard and what each types on the Russian ЙЦУКЕН layout and on US
// QWERTY, Shift included: xkeyboard-config's "ru" (its default, the Windows-like variant) and
// "us". Asked by key, as a key press comes in, and by character, as a text comes in.
namespace viralon::keyboard {

// X11 keycodes on a standard pc105 keyboard under evdev (xkeyboard-config keycodes/evdev: <AE01>
// is 10, <AD01> 24, <AC01> 38, <TLDE> 49, <BKSL> 51, <AB01> 52). Each key is named by what it
// types on the US layout; the rows count on.
enum class Keycode : std::uint8_t
{
    Digit1 = 10, // <AE01> to <AE12>
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Digit0,
    Minus,
    Equal,
    Q = 24, // <AD01> to <AD12>
    W,
    E,
    R,
    T,
    Y,
    U,
    I,
    O,
    P,
    BracketLeft,
    BracketRight,
    A = 38, // <AC01> to <AC11>
    S,
    D,
    F,
    G,
    H,
    J,
    K,
    L,
    Semicolon,
    Apostrophe,
    Grave = 49,     // <TLDE>, left of 1
    Backslash = 51, // <BKSL>
    Z = 52,         // <AB01> to <AB10>
    X,
    C,
    V,
    B,
    N,
    M,
    Comma,
    Period,
    Slash,
};

enum class Layout : std::uint8_t
{
    Us,
    Russian,
};

// Shift levels: the key alone, or with Shift.
inline constexpr std::uint8_t kPlain = 0;
inline constexpr std::uint8_t kShifted = 1;

struct Key
{
    Keycode keycode;
    std::uint8_t level; // kPlain or kShifted

    friend bool operator==(const Key&, const Key&) = default;
};

// One key at one level, and what it types on each layout.
struct KeyCharacters
{
    Key key;
    char32_t us;
    char32_t russian;

    constexpr char32_t on(Layout layout) const { return layout == Layout::Us ? us : russian; }
};

// Every key of the main block at both levels, row by row. (The extra key of pc105 beside the
// left Shift is left out: the US layout puts nothing of its own on it.)
std::span<const KeyCharacters> keys();

// What a key types on a layout, or nothing for a key this map does not hold.
std::optional<char32_t> characterOf(Key key, Layout layout);

// The key that types a character on a layout, or nothing if none does. No character lies on
// two keys of one layout.
std::optional<Key> keyOf(char32_t c, Layout layout);

// The character on the same key of the other layout. Fast: the repairs ask for every
// character of a text.
std::optional<char32_t> russianOnTheSameKey(char32_t us);
std::optional<char32_t> usOnTheSameKey(char32_t russian);

namespace detail {

// 47 keys at two levels.
inline constexpr std::size_t kKeyLevels = 94;
inline constexpr std::uint8_t kNone = 0xFF;
extern const std::array<KeyCharacters, kKeyLevels> kKeys;

// Each layout's characters to their place in kKeys: ASCII, the Cyrillic letters, and №.
struct CharacterIndex
{
    std::array<std::uint8_t, 0x80> ascii;
    std::array<std::uint8_t, 0x60> cyrillic; // U+0400 to U+045F
    std::uint8_t numeroSign;
};
inline constexpr char32_t kCyrillicFirst = 0x0400;
inline constexpr char32_t kNumeroSign = U'№';
extern const CharacterIndex kUsIndex;
extern const CharacterIndex kRussianIndex;

inline const KeyCharacters* find(const CharacterIndex& index, char32_t c)
{
    std::uint8_t at = kNone;
    if (c < 0x80)
        at = index.ascii[c];
    else if (c >= kCyrillicFirst && c < kCyrillicFirst + index.cyrillic.size())
        at = index.cyrillic[c - kCyrillicFirst];
    else if (c == kNumeroSign)
        at = index.numeroSign;
    return at == kNone ? nullptr : &kKeys[at];
}

} // namespace detail

inline std::optional<char32_t> russianOnTheSameKey(char32_t us)
{
    const KeyCharacters* key = detail::find(detail::kUsIndex, us);
    return key != nullptr ? std::optional<char32_t>(key->russian) : std::nullopt;
}

inline std::optional<char32_t> usOnTheSameKey(char32_t russian)
{
    const KeyCharacters* key = detail::find(detail::kRussianIndex, russian);
    return key != nullptr ? std::optional<char32_t>(key->us) : std::nullopt;
}

} // namespace viralon::keyboard
