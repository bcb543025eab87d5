#include "bench/accuracy/Text.h"

#include "conversion/Script.h"
#include "conversion/Utf8.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace accuracy {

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

// The program's own classification, so that the benchmark counts the words the repair sees.
Script scriptOf(char32_t c)
{
    switch (viralon::scriptOf(c)) {
    case viralon::Script::Latin:
        return Script::Latin;
    case viralon::Script::Cyrillic:
        return Script::Cyrillic;
    case viralon::Script::Other:
        break;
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
