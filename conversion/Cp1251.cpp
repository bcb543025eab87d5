#include "conversion/Cp1251.h"

#include "conversion/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace viralon::cp1251 {

namespace {

// clang-format off
// The upper half of the code page, eight bytes a row.
constexpr char16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98 (0x98 unassigned)
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};
// clang-format on

struct Utf8Form
{
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
};

// Code points below this find their byte by direct lookup; the few above (quotes, dashes,
// the euro sign) by a search.
constexpr char32_t kDirect = 0x500;

struct Tables
{
    std::array<Utf8Form, 256> utf8Of{};
    std::array<std::pair<char32_t, unsigned char>, 256> byteOf{}; // sorted by code point
    std::array<std::int16_t, kDirect> directByteOf{};             // -1: none

    Tables()
    {
        for (unsigned value = 0; value < 256; ++value) {
            const auto byte = static_cast<unsigned char>(value);
            std::string encoded;
            utf8::append(encoded, codePointOf(byte));
            std::copy(encoded.begin(), encoded.end(), utf8Of[value].bytes.begin());
            utf8Of[value].size = static_cast<std::uint8_t>(encoded.size());
            byteOf[value] = {codePointOf(byte), byte};
        }
        std::sort(byteOf.begin(), byteOf.end());
        directByteOf.fill(-1);
        for (const auto& [codePoint, byte] : byteOf) {
            if (codePoint < kDirect)
                directByteOf[codePoint] = byte;
        }
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

bool findByte(char32_t codePoint, unsigned char& byte)
{
    if (codePoint < kDirect) {
        const std::int16_t direct = tables().directByteOf[codePoint];
        byte = static_cast<unsigned char>(direct);
        return direct >= 0;
    }
    const auto& byteOf = tables().byteOf;
    const auto it = std::lower_bound(byteOf.begin(), byteOf.end(),
                                     std::pair<char32_t, unsigned char>{codePoint, 0});
    if (it == byteOf.end() || it->first != codePoint)
        return false;
    byte = it->second;
    return true;
}

} // namespace

std::optional<unsigned char> byteOf(char32_t codePoint)
{
    unsigned char byte = 0;
    if (!findByte(codePoint, byte))
        return std::nullopt;
    return byte;
}

char32_t codePointOf(unsigned char byte)
{
    return byte < 0x80 ? byte : kUpperHalf[byte - 0x80];
}

void decode(std::string_view bytes, std::string& out)
{
    const auto& utf8Of = tables().utf8Of;
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * 3 + 4);
    char* p = out.data() + start;
    for (const char c : bytes) {
        const Utf8Form& form = utf8Of[static_cast<unsigned char>(c)];
        std::memcpy(p, form.bytes.data(), 4);
        p += form.size;
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string decode(std::string_view bytes)
{
    std::string out;
    decode(bytes, out);
    return out;
}

std::size_t encode(std::string_view text, std::string& out)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const std::size_t start = out.size();
    out.resize(start + text.size()); // never more bytes than the UTF-8 form has
    char* written = out.data() + start;
    std::size_t result = kAllEncoded;
    for (const char* p = begin; p < end;) {
        const utf8::Character c = utf8::decode(p, end);
        unsigned char byte = 0;
        if (!findByte(c.codePoint, byte)) {
            result = static_cast<std::size_t>(p - begin);
            break;
        }
        *written++ = static_cast<char>(byte);
        p += c.length;
    }
    out.resize(static_cast<std::size_t>(written - out.data()));
    return result;
}

} // namespace viralon::cp1251
