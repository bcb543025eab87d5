// The Windows-1251 codec, checked byte by byte against glibc's iconv.

#include "conversion/Cp1251.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>

using namespace viralon;

namespace {

std::optional<std::string> iconvConvert(const char* from, const char* to, std::string input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string output(input.size() * 4 + 4, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1))
        return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

TEST(Cp1251, decodesEveryByteAsIconvDoes)
{
    for (unsigned value = 0; value < 256; ++value) {
        if (value == 0x98)
            continue; // unassigned: iconv refuses it
        const std::string byte(1, static_cast<char>(value));
        const auto expected = iconvConvert("CP1251", "UTF-8", byte);
        ASSERT_TRUE(expected.has_value()) << "iconv refused byte " << value;
        EXPECT_TEXT_EQ(*expected, cp1251::decode(byte)) << "byte " << value;
    }
}

TEST(Cp1251, encodesWhatItDecodesAsIconvDoes)
{
    for (unsigned value = 0; value < 256; ++value) {
        if (value == 0x98)
            continue;
        const std::string byte(1, static_cast<char>(value));
        std::string encoded;
        EXPECT_EQ(cp1251::encode(cp1251::decode(byte), encoded), cp1251::kAllEncoded);
        EXPECT_EQ(encoded, byte) << "byte " << value;
        EXPECT_EQ(iconvConvert("UTF-8", "CP1251", cp1251::decode(byte)), byte) << value;
    }
}

TEST(Cp1251, everyByteSurvivesARoundTripIncludingTheUnassignedOne)
{
    std::string all;
    for (unsigned value = 0; value < 256; ++value)
        all += static_cast<char>(value);
    std::string back;
    ASSERT_EQ(cp1251::encode(cp1251::decode(all), back), cp1251::kAllEncoded);
    EXPECT_EQ(back, all);
    EXPECT_TEXT_EQ("\xC2\x98", cp1251::decode("\x98"));
}

TEST(Cp1251, theRussianLettersHaveTheirCodes)
{
    EXPECT_EQ(std::uint32_t{cp1251::codePointOf(0xC0)}, std::uint32_t{U'А'});
    EXPECT_EQ(std::uint32_t{cp1251::codePointOf(0xFF)}, std::uint32_t{U'я'});
    EXPECT_EQ(std::uint32_t{cp1251::codePointOf(0xA8)}, std::uint32_t{U'Ё'});
    EXPECT_EQ(std::uint32_t{cp1251::codePointOf(0xB8)}, std::uint32_t{U'ё'});
    EXPECT_EQ(std::uint32_t{cp1251::codePointOf(0x97)}, std::uint32_t{U'—'});
}

TEST(Cp1251, encodingStopsAtTheFirstCharacterItCannotHold)
{
    std::string out;
    EXPECT_EQ(cp1251::encode("Да😀нет", out), 4u);
    EXPECT_EQ(out, "\xC4\xE0");
    out.clear();
    EXPECT_EQ(cp1251::encode("a\xFF", out), 1u);
    EXPECT_EQ(out, "a");
}

} // namespace
