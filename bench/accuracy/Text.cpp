#include "bench/accuracy/Text.h"

#include "conversion/Utf8.h"

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace accuracy {

namespace {

struct LetterRange
{
    char32_t first;
    char32_t last;
    Script script;
};

// Latin with the diacritics of Latin-1, Extended-A and -B and Extended Additional, so that
// "café" is one word (which no layout types) rather than "caf" and a stray letter.
constexpr std::array kLetterRanges{
    LetterRange{U'A', U'Z', Script::Latin},        LetterRange{U'a', U'z', Script::Latin},
    LetterRange{0x00C0, 0x00D6, Script::Latin},    LetterRange{0x00D8, 0x00F6, Script::Latin},
    LetterRange{0x00F8, 0x024F, Script::Latin},    LetterRange{0x1E00, 0x1EFF, Script::Latin},
    LetterRange{0x0400, 0x0481, Script::Cyrillic}, LetterRange{0x048A, 0x052F, Script::Cyrillic},
};

} // namespace

Text decode(std::string_view utf8)
{
    Text text;
    text.reserve(utf8.size());
    const char* const end = utf8.data() + utf8.size();
    for (const char* p = utf8.data(); p < end;) {
        const auto character = viralon::utf8::decode(p, end);
        text.push_back(character.codePoint);
        p += character.length;
    }
    return text;
}

std::string encode(std::u32string_view text)
{
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (const char32_t c : text) {
        if (c >= viralon::utf8::kMalformedBase)
            utf8.push_back(static_cast<char>(c - viralon::utf8::kMalformedBase));
        else
            viralon::utf8::append(utf8, c);
    }
    return utf8;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

Script scriptOf(char32_t c)
{
    for (const auto& range : kLetterRanges) {
        if (c >= range.first && c <= range.last)
            return range.script;
    }
    return Script::None;
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f';
}

std::vector<Word> findWords(std::u32string_view text)
{
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        const Script script = scriptOf(text[i]);
        if (script == Script::None) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && scriptOf(text[end]) == script)
            ++end;
        words.push_back({{i, end - i}, script});
        i = end;
    }
    return words;
}

std::vector<Span> findPieces(std::u32string_view text)
{
    std::vector<Span> pieces;
    for (std::size_t i = 0; i < text.size();) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        pieces.push_back({i, end - i});
        i = end;
    }
    return pieces;
}

std::string grouped(std::size_t number)
{
    const std::string digits = std::to_string(number);
    std::string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += ',';
        result += digits[i];
    }
    return result;
}

} // namespace accuracy
