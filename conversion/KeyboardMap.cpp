#include "conversion/KeyboardMap.h"

namespace viralon::keyboard {

namespace {

// One line per key: on the US layout, with Shift; on the Russian layout, with Shift.
struct KeyRow
{
    Keycode keycode;
    char32_t us;
    char32_t usShifted;
    char32_t russian;
    char32_t russianShifted;
};

constexpr KeyRow kRows[] = {
    // the row of digits
    {Keycode::Grave, U'`', U'~', U'ё', U'Ё'},
    {Keycode::Digit1, U'1', U'!', U'1', U'!'},
    {Keycode::Digit2, U'2', U'@', U'2', U'"'},
    {Keycode::Digit3, U'3', U'#', U'3', U'№'},
    {Keycode::Digit4, U'4', U'$', U'4', U';'},
    {Keycode::Digit5, U'5', U'%', U'5', U'%'},
    {Keycode::Digit6, U'6', U'^', U'6', U':'},
    {Keycode::Digit7, U'7', U'&', U'7', U'?'},
    {Keycode::Digit8, U'8', U'*', U'8', U'*'},
    {Keycode::Digit9, U'9', U'(', U'9', U'('},
    {Keycode::Digit0, U'0', U')', U'0', U')'},
    {Keycode::Minus, U'-', U'_', U'-', U'_'},
    {Keycode::Equal, U'=', U'+', U'=', U'+'},
    // the top row of letters
    {Keycode::Q, U'q', U'Q', U'й', U'Й'},
    {Keycode::W, U'w', U'W', U'ц', U'Ц'},
    {Keycode::E, U'e', U'E', U'у', U'У'},
    {Keycode::R, U'r', U'R', U'к', U'К'},
    {Keycode::T, U't', U'T', U'е', U'Е'},
    {Keycode::Y, U'y', U'Y', U'н', U'Н'},
    {Keycode::U, U'u', U'U', U'г', U'Г'},
    {Keycode::I, U'i', U'I', U'ш', U'Ш'},
    {Keycode::O, U'o', U'O', U'щ', U'Щ'},
    {Keycode::P, U'p', U'P', U'з', U'З'},
    {Keycode::BracketLeft, U'[', U'{', U'х', U'Х'},
    {Keycode::BracketRight, U']', U'}', U'ъ', U'Ъ'},
    {Keycode::Backslash, U'\\', U'|', U'\\', U'/'},
    // the middle row
    {Keycode::A, U'a', U'A', U'ф', U'Ф'},
    {Keycode::S, U's', U'S', U'ы', U'Ы'},
    {Keycode::D, U'd', U'D', U'в', U'В'},
    {Keycode::F, U'f', U'F', U'а', U'А'},
    {Keycode::G, U'g', U'G', U'п', U'П'},
    {Keycode::H, U'h', U'H', U'р', U'Р'},
    {Keycode::J, U'j', U'J', U'о', U'О'},
    {Keycode::K, U'k', U'K', U'л', U'Л'},
    {Keycode::L, U'l', U'L', U'д', U'Д'},
    {Keycode::Semicolon, U';', U':', U'ж', U'Ж'},
    {Keycode::Apostrophe, U'\'', U'"', U'э', U'Э'},
    // the bottom row
    {Keycode::Z, U'z', U'Z', U'я', U'Я'},
    {Keycode::X, U'x', U'X', U'ч', U'Ч'},
    {Keycode::C, U'c', U'C', U'с', U'С'},
    {Keycode::V, U'v', U'V', U'м', U'М'},
    {Keycode::B, U'b', U'B', U'и', U'И'},
    {Keycode::N, U'n', U'N', U'т', U'Т'},
    {Keycode::M, U'm', U'M', U'ь', U'Ь'},
    {Keycode::Comma, U',', U'<', U'б', U'Б'},
    {Keycode::Period, U'.', U'>', U'ю', U'Ю'},
    {Keycode::Slash, U'/', U'?', U'.', U','},
};
static_assert(std::size(kRows) * 2 == detail::kKeyLevels);

// Keycodes run from Digit1 to Slash.
constexpr std::size_t kFirstKeycode = static_cast<std::size_t>(Keycode::Digit1);
constexpr std::size_t kKeycodes = static_cast<std::size_t>(Keycode::Slash) - kFirstKeycode + 1;

constexpr auto kByKey = [] {
    std::array<std::array<std::uint8_t, 2>, kKeycodes> table{};
    for (auto& levels : table)
        levels = {detail::kNone, detail::kNone};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        auto& levels = table[static_cast<std::size_t>(kRows[i].keycode) - kFirstKeycode];
        levels = {static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(2 * i + 1)};
    }
    return table;
}();

constexpr detail::CharacterIndex indexOf(Layout layout,
                                         const std::array<KeyCharacters, detail::kKeyLevels>& keys)
{
    detail::CharacterIndex index{};
    index.ascii.fill(detail::kNone);
    index.cyrillic.fill(detail::kNone);
    index.numeroSign = detail::kNone;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const char32_t c = keys[i].on(layout);
        const auto at = static_cast<std::uint8_t>(i);
        if (c < 0x80)
            index.ascii[c] = at;
        else if (c == detail::kNumeroSign)
            index.numeroSign = at;
        else
            index.cyrillic[c - detail::kCyrillicFirst] = at;
    }
    return index;
}

} // namespace

namespace detail {

constexpr std::array<KeyCharacters, kKeyLevels> kKeys = [] {
    std::array<KeyCharacters, kKeyLevels> keys{};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const KeyRow& row = kRows[i];
        keys[2 * i] = {{row.keycode, kPlain}, row.us, row.russian};
        keys[2 * i + 1] = {{row.keycode, kShifted}, row.usShifted, row.russianShifted};
    }
    return keys;
}();

constexpr CharacterIndex kUsIndex = indexOf(Layout::Us, kKeys);
constexpr CharacterIndex kRussianIndex = indexOf(Layout::Russian, kKeys);

} // namespace detail

std::span<const KeyCharacters> keys()
{
    return detail::kKeys;
}

std::optional<char32_t> characterOf(Key key, Layout layout)
{
    const auto code = static_cast<std::size_t>(key.keycode);
    if (code < kFirstKeycode || code >= kFirstKeycode + kKeycodes || key.level > kShifted)
        return std::nullopt;
    const std::uint8_t at = kByKey[code - kFirstKeycode][key.level];
    if (at == detail::kNone)
        return std::nullopt;
    return detail::kKeys[at].on(layout);
}

std::optional<Key> keyOf(char32_t c, Layout layout)
{
    const KeyCharacters* key =
        detail::find(layout == Layout::Us ? detail::kUsIndex : detail::kRussianIndex, c);
    return key != nullptr ? std::optional<Key>(key->key) : std::nullopt;
}

} // namespace viralon::keyboard
