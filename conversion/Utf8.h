#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace viralon::utf8 {

// One character of a UTF-8 text: a well-formed sequence, or a single byte that is not part
// of one. Such a byte gets a code point above Unicode's range, so no rule can name it and it
// passes through unchanged.
struct Character
{
    char32_t codePoint;
    std::size_t length; // bytes, 1 to 4
};

inline constexpr char32_t kMalformedBase = 0x110000;
inline constexpr std::size_t kMaxCharacterBytes = 4;

namespace detail {
inline bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}
Character decodeLong(const unsigned char* p, const unsigned char* end);
} // namespace detail

// Decodes the character starting at `p`; `p` < `end`. A sequence cut short by `end` counts as
// malformed, byte by byte.
inline Character decode(const char* begin, const char* endOfText)
{
    auto p = reinterpret_cast<const unsigned char*>(begin);
    auto end = reinterpret_cast<const unsigned char*>(endOfText);
    if (p[0] < 0x80)
        return {p[0], 1};
    // Two-byte sequences cover Cyrillic: keep them on the short path.
    if (p[0] >= 0xC2 && p[0] <= 0xDF && end - p >= 2 && detail::isContinuation(p[1]))
        return {static_cast<char32_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)), 2};
    return detail::decodeLong(p, end);
}

// Number of characters that start before byte `limit` of `text`, decoding from its start.
std::size_t countCharacters(std::string_view text, std::size_t limit);
inline std::size_t countCharacters(std::string_view text)
{
    return countCharacters(text, text.size());
}

// Appends the UTF-8 form of a Unicode scalar value.
void append(std::string& out, char32_t codePoint);

} // namespace viralon::utf8
