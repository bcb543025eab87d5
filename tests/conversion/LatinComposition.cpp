/*
 * Turns UTF-8 into code points, joins a letter and the mark after it wherever a fixed table has
 * the pair, and writes the result as UTF-8 again. One pass is enough, since each new character is
 * looked up only together with the last one kept. Pairs that the table does not hold go through as
 * they came, so a scheme that starts to write a new accented letter needs a row here before its
 * two spellings compare equal.
 */
#include "tests/conversion/LatinComposition.h"

#include "conversion/Utf8.h"

#include <vector>

namespace viralon::testing {

namespace {

struct Composition
{
    char32_t base;
    char32_t mark;
    char32_t composed;
};

// Every Latin letter with a diacritic that a built-in scheme or a published sample writes.
constexpr Composition kCompositions[] = {
    {U'A', U'\u0302', U'Â'}, {U'a', U'\u0302', U'â'}, // circumflex
    {U'S', U'\u0302', U'Ŝ'}, {U's', U'\u0302', U'ŝ'}, //
    {U'U', U'\u0302', U'Û'}, {U'u', U'\u0302', U'û'}, //
    {U'E', U'\u0300', U'È'}, {U'e', U'\u0300', U'è'}, // grave
    {U'C', U'\u0301', U'Ć'}, {U'c', U'\u0301', U'ć'}, // acute
    {U'E', U'\u0301', U'É'}, {U'e', U'\u0301', U'é'}, //
    {U'L', U'\u0301', U'Ĺ'}, {U'l', U'\u0301', U'ĺ'}, //
    {U'N', U'\u0301', U'Ń'}, {U'n', U'\u0301', U'ń'}, //
    {U'S', U'\u0301', U'Ś'}, {U's', U'\u0301', U'ś'}, //
    {U'Z', U'\u0301', U'Ź'}, {U'z', U'\u0301', U'ź'}, //
    {U'E', U'\u0308', U'Ë'}, {U'e', U'\u0308', U'ë'}, // diaeresis
    {U'C', U'\u030C', U'Č'}, {U'c', U'\u030C', U'č'}, // caron
    {U'S', U'\u030C', U'Š'}, {U's', U'\u030C', U'š'}, //
    {U'Z', U'\u030C', U'Ž'}, {U'z', U'\u030C', U'ž'}, //
    {U'E', U'\u0307', U'Ė'}, {U'e', U'\u0307', U'ė'}, // dot above
    {U'F', U'\u0307', U'Ḟ'}, {U'f', U'\u0307', U'ḟ'}, //
    {U'Y', U'\u0307', U'Ẏ'}, {U'y', U'\u0307', U'ẏ'}, //
    {U'I', U'\u0304', U'Ī'}, {U'i', U'\u0304', U'ī'}, // macron
    {U'Y', U'\u0304', U'Ȳ'}, {U'y', U'\u0304', U'ȳ'}, //
    {U'I', U'\u0306', U'Ĭ'}, {U'i', U'\u0306', U'ĭ'}, // breve
    {U'U', U'\u0306', U'Ŭ'}, {U'u', U'\u0306', U'ŭ'}, //
};

// Both parts must match exactly, so case matters. The pointer leads into the constant table and
// stays valid; null means that the pair has no composed form here.
const Composition* compositionOf(char32_t base, char32_t mark)
{
    for (const Composition& composition : kCompositions)
        if (composition.base == base && composition.mark == mark)
            return &composition;
    return nullptr;
}

} // namespace

std::string composeLatin(std::string_view text)
{
    std::vector<char32_t> characters;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const utf8::Character c = utf8::decode(p, text.data() + text.size());
        // With nothing kept yet there is no letter to join, and back() on an empty vector would be
        // undefined; a mark at the start of the text therefore stays a character of its own.
        const Composition* composition =
            characters.empty() ? nullptr : compositionOf(characters.back(), c.codePoint);
        // The composed letter takes the place of its base and is what the next mark is tried on.
        // Bases in the table are plain letters, so e, U+0308, U+0301 gives ë followed by a
        // separate U+0301.
        if (composition != nullptr)
            characters.back() = composition->composed;
        else
            characters.push_back(c.codePoint);
        p += c.length;
    }
    std::string composed;
    for (const char32_t c : characters)
        utf8::append(composed, c);
    return composed;
}

} // namespace viralon::testing
