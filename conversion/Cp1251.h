#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace viralon::cp1251 {

// Every byte 0x00-0xFF is a character. 0x98, which the code page leaves unassigned, stands for
// U+0098 so that it survives a decode and encode unchanged.
char32_t codePointOf(unsigned char byte);

// The byte that stands for a code point, if the code page has one.
std::optional<unsigned char> byteOf(char32_t codePoint);

// Appends the UTF-8 form of Windows-1251 bytes.
void decode(std::string_view bytes, std::string& out);
std::string decode(std::string_view bytes);

inline constexpr std::size_t kAllEncoded = static_cast<std::size_t>(-1);

// Appends the Windows-1251 form of UTF-8 text. Returns kAllEncoded, or the byte offset of the
// first character the code page cannot hold (a malformed byte counts as one); `out` then has
// everything before it.
std::size_t encode(std::string_view utf8, std::string& out);

} // namespace viralon::cp1251
