#include "conversion/Utf8.h"

#include <algorithm>
#include <cstring>

namespace viralon::utf8 {

namespace detail {

namespace {

bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

Character malformed(const unsigned char* p)
{
    return {kMalformedBase + p[0], 1};
}

} // namespace

// Well-formed sequences of three and four bytes, as Unicode's table of them lists the ranges
// of the second byte per lead byte (no overlongs, no surrogates, nothing above U+10FFFF).
Character decodeLong(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    const std::ptrdiff_t available = end - p;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    std::size_t length = 0;
    if (inRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0;
        if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (inRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return malformed(p);
    }
    if (available < static_cast<std::ptrdiff_t>(length) || !inRange(p[1], secondLow, secondHigh))
        return malformed(p);
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(p[i]))
            return malformed(p);
    }
    if (length == 3)
        return {static_cast<char32_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)),
                3};
    return {static_cast<char32_t>(((lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                                  ((p[2] & 0x3F) << 6) | (p[3] & 0x3F)),
            4};
}

} // namespace detail

namespace {

bool isTwoByteLead(unsigned char byte)
{
    return byte >= 0xC2 && byte <= 0xDF;
}

} // namespace

std::size_t countCharacters(std::string_view text, std::size_t limit)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* const stop = begin + std::min(limit, text.size());
    const char* p = begin;
    std::size_t count = 0;
    while (p < stop) {
        unsigned starts = 0;
        if (p > begin && stop - p >= 16 && detail::simpleBlockStarts(p, starts)) {
            count += detail::bitCount(starts);
            p += 16;
            continue;
        }
        // After a block that ended on a lead byte, its continuation here is already counted.
        if (p > begin && detail::isContinuation(static_cast<unsigned char>(*p)) &&
            isTwoByteLead(static_cast<unsigned char>(p[-1]))) {
            ++p;
            continue;
        }
        p += decode(p, end).length;
        ++count;
    }
    return count;
}

void append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t characterBefore(const char* p, const char* begin)
{
    const char* start = p - 1;
    while (start > begin && p - start < 4 &&
           detail::isContinuation(static_cast<unsigned char>(*start)))
        --start;
    const Character character = decode(start, p);
    return start + character.length == p ? character.codePoint : kMalformedBase;
}

} // namespace viralon::utf8
