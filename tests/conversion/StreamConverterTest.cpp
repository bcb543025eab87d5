// A text converted in chunks, split anywhere, gives exactly what converting it whole gives.

#include "conversion/ConversionPass.h"
#include "conversion/Kernels.h"
#include "tests/conversion/RandomText.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace viralon;

namespace {

std::string convertInChunks(std::string_view text, const RuleSet& rules,
                            const std::vector<std::size_t>& cuts)
{
    StreamConverter converter(rules);
    std::string out;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        out += converter.feed(text.substr(from, cut - from));
        from = cut;
    }
    out += converter.feed(text.substr(from));
    out += converter.finish();
    return out;
}

struct RuleSetCase
{
    const char* name;
    const RuleSet& (*rules)();
};

void PrintTo(const RuleSetCase& c, std::ostream* os)
{
    *os << c.name;
}

class Streaming : public ::testing::TestWithParam<RuleSetCase>
{
};

TEST_P(Streaming, everySplitOfShortTextsGivesTheWholeResult)
{
    const RuleSet& rules = GetParam().rules();
    std::vector<std::string> texts = {"SCH",
                                      "sch",
                                      "SHCHI",
                                      "borschh",
                                      "YUAN",
                                      "Ёжик щука",
                                      "a\xE2\x82\xAC"
                                      "b\xF0\x9F\x98\x80"
                                      "c",
                                      "ts\xD0",
                                      "\xD0\x98"};
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i)
        texts.push_back(viralon::testing::randomText(random, 12));
    for (const std::string& text : texts) {
        const std::string whole = convertText(text, rules);
        for (std::size_t a = 0; a <= text.size(); ++a) {
            for (std::size_t b = a; b <= text.size(); ++b) {
                ASSERT_TEXT_EQ(whole, convertInChunks(text, rules, {a, b}))
                    << "cuts at " << a << " and " << b << " of "
                    << viralon::testing::showCodePoints(text);
            }
        }
    }
}

TEST_P(Streaming, randomSplitsOfALongTextGiveTheWholeResult)
{
    const RuleSet& rules = GetParam().rules();
    std::mt19937 random(11);
    const std::string text = viralon::testing::randomText(random, 200'000);
    const std::string whole = convertText(text, rules);
    for (int round = 0; round < 5; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < text.size(); at += 1 + random() % (round == 0 ? 3 : 5000))
            cuts.push_back(at);
        ASSERT_TEXT_EQ(whole, convertInChunks(text, rules, cuts)) << "round " << round;
    }
}

// Chunk boundaries fall anywhere in the runs the vector paths take 32 bytes at a time, and
// the steps bound them by the bytes a chunk decides: prose in random chunks on the fastest
// paths gives what the whole text gives one character at a time.
TEST_P(Streaming, proseInRandomChunksOnTheFastPathsGivesTheSteps)
{
    const RuleSet& rules = GetParam().rules();
    std::mt19937 random(13);
    std::string text;
    for (int part = 0; part < 20; ++part) {
        text += part % 2 == 0 ? viralon::testing::randomLatinProse(random, 2000)
                              : viralon::testing::randomProse(random, 2000);
    }
    detail::allowOnlyKernels({});
    const std::string stepByStep = convertText(text, rules);
    detail::allowAllKernels();
    for (int round = 0; round < 5; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < text.size(); at += 1 + random() % (round == 0 ? 40 : 9000))
            cuts.push_back(at);
        ASSERT_TEXT_EQ(stepByStep, convertInChunks(text, rules, cuts)) << "round " << round;
    }
}

TEST_P(Streaming, aConverterStartsAnewAfterFinish)
{
    const RuleSet& rules = GetParam().rules();
    StreamConverter converter(rules);
    std::string first(converter.feed("S"));
    first += converter.finish();
    std::string second(converter.feed("CH"));
    second += converter.finish();
    EXPECT_TEXT_EQ(convertText("S", rules), first);
    EXPECT_TEXT_EQ(convertText("CH", rules), second);
}

INSTANTIATE_TEST_SUITE_P(RuleSets, Streaming,
                         ::testing::Values(RuleSetCase{"CyrillicToLatin", CyrillicToLatin},
                                           RuleSetCase{"LatinToCyrillic", LatinToCyrillic},
                                           RuleSetCase{"LayoutSwap", LayoutSwap}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
