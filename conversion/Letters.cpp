#include "conversion/Letters.h"

#include "conversion/Utf8.h"

namespace viralon::letters {

namespace {

void mapped(std::string_view text, char32_t (*change)(char32_t), bool firstOnly,
            std::string& result)
{
    result.clear();
    const char* at = text.data();
    const char* const end = at + text.size();
    bool first = true;
    while (at < end) {
        const utf8::Character character = utf8::decode(at, end);
        if (character.codePoint >= utf8::kMalformedBase)
            result.append(at, character.length);
        else
            utf8::append(result,
                         first || !firstOnly ? change(character.codePoint) : character.codePoint);
        at += character.length;
        first = false;
    }
}

std::string mapped(std::string_view text, char32_t (*change)(char32_t), bool firstOnly)
{
    std::string result;
    mapped(text, change, firstOnly, result);
    return result;
}

} // namespace

std::string capitals(std::string_view text)
{
    return mapped(text, capital, false);
}

std::string firstCapital(std::string_view text)
{
    return mapped(text, capital, true);
}

std::string smallLetters(std::string_view text)
{
    return mapped(text, small, false);
}

void capitals(std::string_view text, std::string& out)
{
    mapped(text, capital, false, out);
}

void firstCapital(std::string_view text, std::string& out)
{
    mapped(text, capital, true, out);
}

void smallLetters(std::string_view text, std::string& out)
{
    mapped(text, small, false, out);
}

} // namespace viralon::letters
