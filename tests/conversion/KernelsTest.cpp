// Which kernel serves which rule set. A rule change that takes a shipped rule set off its fast
// path fails here instead of quietly costing a third of the speed; a rule set a kernel cannot
// serve says why.

#include "conversion/Kernels.h"
#include "conversion/rules/RuleSets.h"
#include "conversion/schemes/Schemes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace viralon;

namespace {

bool hasAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

struct ShippedCase
{
    const char* name;
    const RuleSet& (*rules)();
    std::vector<std::string> onAvx2;
};

void PrintTo(const ShippedCase& c, std::ostream* os)
{
    *os << c.name;
}

// The block kernels are in builds with VIRALON_VECTOR_KERNELS; word-scan is in every build.
bool hasVectorKernels()
{
    const std::vector<std::string_view> names = kernelNames();
    return std::find(names.begin(), names.end(), "sse2-blocks") != names.end();
}

class ShippedRuleSet : public ::testing::TestWithParam<ShippedCase>
{
};

TEST_P(ShippedRuleSet, getsItsFastestKernels)
{
    if (!hasVectorKernels())
        GTEST_SKIP() << "built without vector kernels";
    const ShippedCase& c = GetParam();
    const std::vector<std::string> expected =
        hasAvx2() ? c.onAvx2 : std::vector<std::string>{"sse2-blocks"};
    EXPECT_EQ(kernelsFor(c.rules()).inUse, expected) << describeKernels(c.rules());
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, ShippedRuleSet,
    ::testing::Values(
        ShippedCase{
            "CyrillicToLatin", CyrillicToLatin, {"avx2-two-byte", "avx2-ascii", "sse2-blocks"}},
        ShippedCase{"LatinToCyrillic", LatinToCyrillic, {"avx2-ascii", "sse2-blocks"}},
        ShippedCase{"LayoutSwap", LayoutSwap, {"avx2-two-byte", "avx2-ascii", "sse2-blocks"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every standard scheme runs with the word-scan kernel, in every build, both ways.
TEST(ShippedSchemes, runWithTheWordScanKernel)
{
    for (const SchemeListing& listing : listSchemes()) {
        if (listing.name == kDefaultScheme)
            continue;
        const Scheme& scheme = *findScheme(listing.name);
        EXPECT_EQ(kernelsFor(scheme.toLatin()).inUse, std::vector<std::string>{"word-scan"})
            << listing.name << ": " << describeKernels(scheme.toLatin());
    }
    // The ways back: ISO 9's one letter for one letter, system B's with letter groups.
    for (const char* name : {"gost_779", "gost_779_alt"})
        EXPECT_EQ(kernelsFor(*findScheme(name)->toCyrillic()).inUse,
                  std::vector<std::string>{"word-scan"})
            << name;
}

// Small rule sets that some kernel cannot serve, and the reason it gives.
struct DeclineCase
{
    const char* name;
    std::vector<PlainRule> plain;
    std::vector<CombinationRule> combinations;
    std::vector<ContextRule> context;
    std::string kernel;
    std::string reason;
};

void PrintTo(const DeclineCase& c, std::ostream* os)
{
    *os << c.name;
}

class Declined : public ::testing::TestWithParam<DeclineCase>
{
};

TEST_P(Declined, saysWhy)
{
    const DeclineCase& c = GetParam();
    if (!hasVectorKernels() && c.kernel != "word-scan")
        GTEST_SKIP() << "built without vector kernels";
    if (!hasAvx2() && c.kernel.starts_with("avx2"))
        GTEST_SKIP() << "the processor has no AVX2";
    const RuleSet rules(RuleTables{c.plain, c.combinations, c.context});
    const KernelReport report = kernelsFor(rules);
    std::string reason;
    for (const DeclinedKernel& declined : report.declined)
        reason = declined.kernel == c.kernel ? declined.reason : reason;
    EXPECT_EQ(reason, c.reason) << describeKernels(rules);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Declined,
    ::testing::Values(DeclineCase{"threeLettersForAnAsciiCharacter",
                                  {{U'q', "sch"}},
                                  {},
                                  {},
                                  "avx2-ascii",
                                  "an ASCII character's piece is not one or two bytes"},
                      DeclineCase{"aDroppedAsciiCharacter",
                                  {{U'q', ""}},
                                  {},
                                  {},
                                  "avx2-two-byte",
                                  "an ASCII character's piece is not one or two bytes"},
                      DeclineCase{"aCombinationOfFourLetters",
                                  {},
                                  {{"shch", "щ"}},
                                  {},
                                  "avx2-ascii",
                                  "a letter combination is longer than 3 bytes"},
                      DeclineCase{"aCombinationThatGrows",
                                  {},
                                  {{"ab", "abc"}},
                                  {},
                                  "avx2-ascii",
                                  "a letter combination gives more bytes than its group has"},
                      // Cyrillic ь, then Latin a: three bytes, not all ASCII.
                      DeclineCase{"aCyrillicCombination",
                                  {},
                                  {{"\u044Ca", "я"}},
                                  {},
                                  "avx2-ascii",
                                  "a letter combination is not all ASCII"},
                      DeclineCase{"combinations",
                                  {},
                                  {{"sh", "ш"}},
                                  {},
                                  "avx2-two-byte",
                                  "it takes no letter combinations"},
                      DeclineCase{"aLongCombination",
                                  {},
                                  {{"шщшщ", "x"}},
                                  {},
                                  "sse2-blocks",
                                  "a letter combination is longer than 4 bytes"},
                      DeclineCase{"aContextRule",
                                  {},
                                  {},
                                  {{Context::AfterCharacter, "ье", "ye"}},
                                  "sse2-blocks",
                                  "its rules look at the characters around each one"},
                      DeclineCase{"capitalsAsWritten",
                                  {},
                                  {},
                                  {{Context::AfterCharacter, "ье", "ye"}},
                                  "word-scan",
                                  "its capitals are as its rules write them"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
