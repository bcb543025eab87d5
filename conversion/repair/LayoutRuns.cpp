#include "conversion/repair/LayoutRuns.h"

#include "conversion/KeyboardMap.h"
#include "conversion/Script.h"
#include "conversion/Utf8.h"

#include <optional>

namespace viralon::repair {

std::u32string decode(std::string_view text)
{
    std::u32string out;
    decodeInto(text, out);
    return out;
}

void decodeInto(std::string_view text, std::u32string& out)
{
    out.clear();
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const utf8::Character c = utf8::decode(p, text.data() + text.size());
        out += c.codePoint;
        p += c.length;
    }
}

// Back to UTF-8; a byte that was no part of a character goes back as the byte it was.
std::string encode(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c >= utf8::kMalformedBase)
            out += static_cast<char>(c - utf8::kMalformedBase);
        else
            utf8::append(out, c);
    }
    return out;
}

// The runs of one script's letters in a piece: Latin letters with the carrier keys and hyphens
// between them, Cyrillic letters with hyphens between them. Each is judged as a word: a piece
// typed half on each layout ("Приdtn") or split by a sign ("ше'ы") has several.
std::vector<Core> coresOf(std::u32string_view piece)
{
    std::vector<Core> cores;
    for (std::size_t i = 0; i < piece.size();) {
        const bool latin = isEnglishLetter(piece[i]);
        if (!latin && !isRussianLetter(piece[i])) {
            ++i;
            continue;
        }
        const auto inside = [latin](char32_t c) {
            return latin ? isEnglishLetter(c) || c == U'-' || carriesARussianLetter(c)
                         : isRussianLetter(c) || c == U'-';
        };
        std::size_t end = i + 1, lastLetter = i;
        for (; end < piece.size() && inside(piece[end]); ++end) {
            if (latin ? isEnglishLetter(piece[end]) : isRussianLetter(piece[end]))
                lastLetter = end;
        }
        cores.push_back({piece.substr(i, lastLetter + 1 - i), i,
                         latin ? Language::English : Language::Russian});
        i = lastLetter + 1;
    }
    return cores;
}

// camelCase and the like are names of things, not words typed on a layout.
bool isCamelCase(const Core& core)
{
    for (std::size_t i = 1; core.script == Language::English && i < core.text.size(); ++i) {
        const char32_t before = core.text[i - 1], c = core.text[i];
        if (before >= U'a' && before <= U'z' && c >= U'A' && c <= U'Z')
            return true;
    }
    return false;
}

std::u32string swapped(std::u32string_view text, Language script)
{
    std::u32string out;
    for (const char32_t c : text) {
        const auto partner = c == U'-'                     ? std::optional<char32_t>(c)
                             : script == Language::English ? keyboard::russianOnTheSameKey(c)
                                                           : keyboard::usOnTheSameKey(c);
        out += partner.value_or(c);
    }
    return out;
}

// The window's layout button swaps a few keys unlike the keyboard (layoutswap::unlikeTheKeyboard):
// the comma and the full stop to the capitals Б and Ю, the grave accent to З, small э to the grave
// accent. A word that came out of it reads as the keyboard would have given it: "оБычный" is
// "обычный", "ПриветБ" "Привет,", "Злка" "ёлка", "don`t" "don't".
std::u32string asTheKeyboardTypes(std::u32string_view run, Language script)
{
    std::u32string out(run);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool afterSmall = i > 0 && letters::small(out[i - 1]) == out[i - 1] &&
                                (isEnglishLetter(out[i - 1]) || isRussianLetter(out[i - 1]));
        if (script == Language::English && out[i] == U'`')
            out[i] = U'\'';
        else if (script == Language::Russian && afterSmall && (out[i] == U'Б' || out[i] == U'Ю'))
            out[i] = i + 1 == out.size() ? (out[i] == U'Б' ? U',' : U'.') : letters::small(out[i]);
        else if (script == Language::Russian && i == 0 && out[i] == U'З' && out.size() > 1 &&
                 letters::small(out[1]) == out[1])
            out[i] = U'ё';
    }
    return out;
}

} // namespace viralon::repair
