#pragma once

#include "conversion/KeyboardMap.h"
#include "conversion/Script.h"
#include "conversion/repair/LayoutModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The runs of letters of one script in a piece of text, read as a keyboard types them.
namespace viralon::repair {

// Whether a key that types no letter on the US layout types a Russian letter: [ ] ; ' , . `
// and their shifted { } : " < > ~.
inline bool carriesARussianLetter(char32_t us)
{
    if (isEnglishLetter(us))
        return false;
    const std::optional<char32_t> russian = keyboard::russianOnTheSameKey(us);
    return russian && isRussianLetter(*russian);
}

// A word's stretch of letters inside a piece, as code points, and where it lies in the piece.
struct Core
{
    std::u32string_view text;
    std::size_t from = 0; // in the piece's code points
    Language script = Language::English;
};

// The runs of one script's letters in a piece: Latin letters with the carrier keys and hyphens
// between them, Cyrillic letters with hyphens between them.
std::vector<Core> coresOf(std::u32string_view piece);

// camelCase and the like are names of things, not words typed on a layout.
bool isCamelCase(const Core& core);

// Every character to the one on the same key of the other layout (a hyphen stays a hyphen).
std::u32string swapped(std::u32string_view text, Language script);

// A run as the keyboard would have typed what the window's layout button made of it.
std::u32string asTheKeyboardTypes(std::u32string_view run, Language script);

// UTF-8 to code points and back; a byte that is no part of a character survives the trip.
std::u32string decode(std::string_view text);
void decodeInto(std::string_view text, std::u32string& out);
std::string encode(std::u32string_view text);

} // namespace viralon::repair
