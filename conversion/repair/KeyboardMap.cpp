#include "conversion/repair/KeyboardMap.h"

#include <array>

namespace viralon::repair {

namespace {

// One row per key: on the Latin layout, with Shift; on the Russian layout, with Shift.
struct Key
{
    char32_t latin;
    char32_t latinShifted;
    char32_t russian;
    char32_t russianShifted;
};

constexpr std::array kKeys{
    // the row of digits
    Key{U'`', U'~', U'ё', U'Ё'},
    // the top row of letters
    Key{U'q', U'Q', U'й', U'Й'},
    Key{U'w', U'W', U'ц', U'Ц'},
    Key{U'e', U'E', U'у', U'У'},
    Key{U'r', U'R', U'к', U'К'},
    Key{U't', U'T', U'е', U'Е'},
    Key{U'y', U'Y', U'н', U'Н'},
    Key{U'u', U'U', U'г', U'Г'},
    Key{U'i', U'I', U'ш', U'Ш'},
    Key{U'o', U'O', U'щ', U'Щ'},
    Key{U'p', U'P', U'з', U'З'},
    Key{U'[', U'{', U'х', U'Х'},
    Key{U']', U'}', U'ъ', U'Ъ'},
    // the middle row
    Key{U'a', U'A', U'ф', U'Ф'},
    Key{U's', U'S', U'ы', U'Ы'},
    Key{U'd', U'D', U'в', U'В'},
    Key{U'f', U'F', U'а', U'А'},
    Key{U'g', U'G', U'п', U'П'},
    Key{U'h', U'H', U'р', U'Р'},
    Key{U'j', U'J', U'о', U'О'},
    Key{U'k', U'K', U'л', U'Л'},
    Key{U'l', U'L', U'д', U'Д'},
    Key{U';', U':', U'ж', U'Ж'},
    Key{U'\'', U'"', U'э', U'Э'},
    // the bottom row
    Key{U'z', U'Z', U'я', U'Я'},
    Key{U'x', U'X', U'ч', U'Ч'},
    Key{U'c', U'C', U'с', U'С'},
    Key{U'v', U'V', U'м', U'М'},
    Key{U'b', U'B', U'и', U'И'},
    Key{U'n', U'N', U'т', U'Т'},
    Key{U'm', U'M', U'ь', U'Ь'},
    Key{U',', U'<', U'б', U'Б'},
    Key{U'.', U'>', U'ю', U'Ю'},
    // the full stop and comma of the Russian layout
    Key{U'/', U'?', U'.', U','},
};

// Lookups by code point: Basic Latin and the Cyrillic block, filled from the keys once.
struct Lookup
{
    std::array<char32_t, 0x80> toRussian{};
    std::array<char32_t, 0x80> toLatin{};  // the Russian layout's . and ,
    std::array<char32_t, 0x60> cyrillic{}; // U+0400 to U+045F

    Lookup()
    {
        for (const Key& key : kKeys) {
            toRussian[key.latin] = key.russian;
            toRussian[key.latinShifted] = key.russianShifted;
            place(key.russian, key.latin);
            place(key.russianShifted, key.latinShifted);
        }
    }

    void place(char32_t russian, char32_t latin)
    {
        if (russian < 0x80)
            toLatin[russian] = latin;
        else
            cyrillic[russian - 0x400] = latin;
    }
};

const Lookup kLookup;

const Lookup& lookup()
{
    return kLookup;
}

} // namespace

std::optional<char32_t> russianOnTheSameKey(char32_t latin)
{
    if (latin >= 0x80 || lookup().toRussian[latin] == 0)
        return std::nullopt;
    return lookup().toRussian[latin];
}

std::optional<char32_t> latinOnTheSameKey(char32_t russian)
{
    char32_t latin = 0;
    if (russian < 0x80)
        latin = lookup().toLatin[russian];
    else if (russian >= 0x400 && russian < 0x460)
        latin = lookup().cyrillic[russian - 0x400];
    if (latin == 0)
        return std::nullopt;
    return latin;
}

bool carriesARussianLetter(char32_t latin)
{
    switch (latin) {
    case U'[':
    case U']':
    case U';':
    case U'\'':
    case U',':
    case U'.':
    case U'`':
    case U'{':
    case U'}':
    case U':':
    case U'"':
    case U'<':
    case U'>':
    case U'~':
        return true;
    default:
        return false;
    }
}

} // namespace viralon::repair
