#include "bench/accuracy/Lexicon.h"

#include "bench/accuracy/Text.h"
#include "conversion/Letters.h"

#include <fstream>
#include <stdexcept>

namespace accuracy {

namespace {

char32_t withoutYo(char32_t c)
{
    return c == U'ё' ? U'е' : c == U'Ё' ? U'Е' : c;
}

char32_t folded(char32_t c)
{
    return withoutYo(viralon::letters::small(c));
}

bool isCapital(char32_t c)
{
    return viralon::letters::small(c) != c;
}

std::string asListed(std::u32string_view word)
{
    Text form(word);
    for (char32_t& c : form)
        c = withoutYo(c);
    return encode(form);
}

std::string inSmallLetters(std::u32string_view word)
{
    Text form(word);
    for (char32_t& c : form)
        c = folded(c);
    return encode(form);
}

// The word with its first letter a capital and the rest small.
std::string asName(std::u32string_view word)
{
    Text form(word);
    for (std::size_t i = 0; i < form.size(); ++i)
        form[i] = i == 0 ? withoutYo(viralon::letters::capital(form[i])) : folded(form[i]);
    return encode(form);
}

bool allCapitals(std::u32string_view word)
{
    bool any = false;
    for (const char32_t c : word) {
        if (viralon::letters::capital(c) != c)
            return false;
        any = any || isCapital(c);
    }
    return any;
}

std::uint64_t pairKey(char32_t first, char32_t second)
{
    return (std::uint64_t{folded(first)} << 32) | folded(second);
}

} // namespace

Lexicon::Lexicon(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const Text form = decode(line);
        forms_.insert(asListed(form));
        for (std::size_t i = 0; i + 1 < form.size(); ++i)
            pairs_.insert(pairKey(form[i], form[i + 1]));
    }
    if (forms_.empty())
        throw std::runtime_error(path + " lists no words");
}

bool Lexicon::knows(std::u32string_view word) const
{
    return forms_.contains(inSmallLetters(word)) || forms_.contains(asListed(word)) ||
           (allCapitals(word) && forms_.contains(asName(word)));
}

bool Lexicon::hasPair(char32_t first, char32_t second) const
{
    return pairs_.contains(pairKey(first, second));
}

} // namespace accuracy
