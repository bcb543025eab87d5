// Properties over random text with fixed seeds.

#include "conversion/ConversionPass.h"
#include "conversion/Utf8.h"
#include "tests/conversion/RandomText.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

using namespace viralon;

namespace {

// Byte sequences that are never part of well-formed UTF-8 where they stand.
constexpr std::array<std::string_view, 7> kMalformed = {
    "\x80", "\xBF", "\xFF", "\xC0\x80", "\xE2\x82", "\xED\xA0\x80", "\xF0\x9F\x98"};

// Characters that no rule of the given set names.
struct UnnamedCase
{
    const char* name;
    const RuleSet& (*rules)();
    std::vector<std::string_view> characters;
};

void PrintTo(const UnnamedCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<std::string_view> kNamedByNone = {"0", "9", " ", "\t", "\n",       "—",
                                                    "і", "€", "😀", "漢", "\xC2\x98", "№"};

std::vector<std::string_view> with(std::vector<std::string_view> more)
{
    more.insert(more.end(), kNamedByNone.begin(), kNamedByNone.end());
    return more;
}

class UnnamedCharacters : public ::testing::TestWithParam<UnnamedCase>
{
};

TEST_P(UnnamedCharacters, andMalformedBytesComeBackUnchanged)
{
    const UnnamedCase& c = GetParam();
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = 0; i < 50; ++i) {
            if (random() % 5 == 0)
                text += kMalformed[random() % kMalformed.size()];
            else
                text += c.characters[random() % c.characters.size()];
        }
        ASSERT_TEXT_EQ(text, convertText(text, c.rules()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    RuleSets, UnnamedCharacters,
    ::testing::Values(UnnamedCase{"CyrillicToLatin", CyrillicToLatin,
                                  with({"A", "z", "C", "`", "'", "[", "Ґ", "ї", "є"})},
                      UnnamedCase{"LatinToCyrillic", LatinToCyrillic,
                                  with({"Ж", "щ", "Ё", "ё", "'", "[", ",", "."})},
                      UnnamedCase{"LayoutSwap", LayoutSwap,
                                  with({"Ё", "'", "\"", "<", ">", ":", "{", "}", "?", "~"})}),
    [](const auto& info) { return std::string(info.param.name); });

struct RuleSetCase
{
    const char* name;
    const RuleSet& (*rules)();
};

void PrintTo(const RuleSetCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixedText : public ::testing::TestWithParam<RuleSetCase>
{
};

// A malformed byte is a character of its own: it comes back where it stood and no combination
// reaches across it.
TEST_P(MixedText, malformedBytesStayInPlaceAndSeparate)
{
    const RuleSet& rules = GetParam().rules();
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        std::string expected;
        for (int part = 0; part < 6; ++part) {
            std::string segment = viralon::testing::randomText(random, random() % 12);
            // Keep only well-formed characters in the segments.
            std::string clean;
            for (const char* p = segment.data(); p < segment.data() + segment.size();) {
                const auto c = utf8::decode(p, segment.data() + segment.size());
                if (c.codePoint < utf8::kMalformedBase)
                    clean.append(p, c.length);
                p += c.length;
            }
            const std::string_view bad = kMalformed[random() % kMalformed.size()];
            text += clean;
            text += bad;
            expected += convertText(clean, rules);
            expected += bad;
        }
        ASSERT_TEXT_EQ(expected, convertText(text, rules));
    }
}

INSTANTIATE_TEST_SUITE_P(RuleSets, MixedText,
                         ::testing::Values(RuleSetCase{"CyrillicToLatin", CyrillicToLatin},
                                           RuleSetCase{"LatinToCyrillic", LatinToCyrillic},
                                           RuleSetCase{"LayoutSwap", LayoutSwap}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CyrillicToLatinOutput, holdsNoRussianLetter)
{
    std::mt19937 random(9);
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        std::string letter;
        const char32_t cp =
            random() % 3 == 0 ? U'Ё' + (random() % 2) * (U'ё' - U'Ё') : U'А' + random() % 64;
        utf8::append(letter, cp);
        text += letter;
        if (random() % 7 == 0)
            text += ' ';
    }
    const std::string latin = convertText(text, CyrillicToLatin());
    for (const char* p = latin.data(); p < latin.data() + latin.size();) {
        const auto c = utf8::decode(p, latin.data() + latin.size());
        ASSERT_LT(std::uint32_t{c.codePoint}, 0x80u)
            << viralon::testing::showCodePoints(latin.substr(0, 200));
        p += c.length;
    }
}

} // namespace
