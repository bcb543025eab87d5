// Windows-1251 text in one pass over the bytes gives what decoding it, converting the UTF-8
// and encoding the result gives: for every byte, every pair of bytes (so every combination
// and its near misses), random text, and any split of the input.

#include "conversion/Cp1251Converter.h"
#include "conversion/ConversionPass.h"
#include "conversion/Cp1251.h"
#include "tests/conversion/RandomText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace viralon;

namespace {

std::string throughUtf8(const std::string& bytes, const RuleSet& rules)
{
    std::string encoded;
    EXPECT_EQ(cp1251::encode(convertText(cp1251::decode(bytes), rules), encoded),
              cp1251::kAllEncoded);
    return encoded;
}

std::string inChunks(const std::string& bytes, const RuleSet& rules, std::mt19937& random)
{
    const auto converter = Cp1251Converter::compile(rules);
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = std::min<std::size_t>(1 + random() % 7, bytes.size() - at);
        out += converter->feed(std::string_view(bytes).substr(at, length));
        at += length;
    }
    out += converter->finish();
    return out;
}

struct Case
{
    const char* name;
    const RuleSet& (*rules)();
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class BytePass : public ::testing::TestWithParam<Case>
{
};

TEST_P(BytePass, everyPairOfBytesAsThroughUtf8)
{
    const RuleSet& rules = GetParam().rules();
    const auto converter = Cp1251Converter::compile(rules);
    ASSERT_NE(converter, nullptr);
    std::string all;
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            all += static_cast<char>(first);
            all += static_cast<char>(second);
            all += ' ';
        }
    }
    std::string out(converter->feed(all));
    out += converter->finish();
    EXPECT_EQ(out, throughUtf8(all, rules));
}

TEST_P(BytePass, randomTextInRandomChunksAsThroughUtf8)
{
    const RuleSet& rules = GetParam().rules();
    std::mt19937 random(31);
    for (int round = 0; round < 40; ++round) {
        std::string text = viralon::testing::randomLatinProse(random, 200);
        std::string russian;
        cp1251::encode(viralon::testing::randomProse(random, 200), russian);
        text = cp1251::decode(text) == text ? text + russian : russian;
        // Each of the 256 bytes now and then, "SCH" cut at the very end too.
        text += static_cast<char>(random() % 256);
        text += round % 2 == 0 ? "SC" : "s";
        ASSERT_EQ(inChunks(text, rules, random), throughUtf8(text, rules)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(RuleSets, BytePass,
                         ::testing::Values(Case{"CyrillicToLatin", CyrillicToLatin},
                                           Case{"LatinToCyrillic", LatinToCyrillic},
                                           Case{"LayoutSwap", LayoutSwap}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rules the byte tables cannot hold leave the conversion to the UTF-8 path.
TEST(BytePassFit, declinesReplacementsOutsideTheCodePageAndContextRules)
{
    const PlainRule outside[] = {{U'ж', "ž"}};
    EXPECT_EQ(Cp1251Converter::compile(RuleSet(outside)), nullptr);
    const CombinationRule outsideGroupOutput[] = {{"zh", "ž"}};
    EXPECT_EQ(Cp1251Converter::compile(RuleSet({}, outsideGroupOutput)), nullptr);
    const ContextRule context[] = {{Context::AfterCharacter, "ье", "ye"}};
    EXPECT_EQ(Cp1251Converter::compile(RuleSet(RuleTables{{}, {}, context})), nullptr);
    const PlainRule inside[] = {{U'ж', "zh"}, {U'q', ""}};
    EXPECT_NE(Cp1251Converter::compile(RuleSet(inside)), nullptr);
}

} // namespace
