// The pass against a plain reference written here from this project's own steps: split the
// text into characters, look each up in the expected table, try the combinations in order.
// The pass takes shortcuts for speed (blocks of characters decoded at once, replacements
// copied in fixed slots); on any text, whole or cut short at any byte, it must agree with this
// reference in its output and in where it stops.

#include "conversion/ConversionPass.h"
#include "conversion/Kernels.h"
#include "conversion/StringTextField.h"
#include "tests/conversion/ExpectedTables.h"
#include "tests/conversion/RandomText.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace viralon;
using namespace viralon::testing;

namespace {

bool in(unsigned char byte, unsigned low, unsigned high)
{
    return byte >= low && byte <= high;
}

// Length of the well-formed UTF-8 sequence at text[i], or 1 for a byte that starts none; each
// case as Unicode's table of well-formed sequences lists it.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto at = [&](std::size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    const unsigned char b = at(0);
    const auto tail = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k <= to; ++k) {
            if (!in(at(k), 0x80, 0xBF))
                return false;
        }
        return true;
    };
    if (b <= 0x7F)
        return 1;
    if (in(b, 0xC2, 0xDF))
        return tail(1, 1) ? 2 : 1;
    if (b == 0xE0)
        return in(at(1), 0xA0, 0xBF) && tail(2, 2) ? 3 : 1;
    if (in(b, 0xE1, 0xEC) || in(b, 0xEE, 0xEF))
        return tail(1, 2) ? 3 : 1;
    if (b == 0xED)
        return in(at(1), 0x80, 0x9F) && tail(2, 2) ? 3 : 1;
    if (b == 0xF0)
        return in(at(1), 0x90, 0xBF) && tail(2, 3) ? 4 : 1;
    if (in(b, 0xF1, 0xF3))
        return tail(1, 3) ? 4 : 1;
    if (b == 0xF4)
        return in(at(1), 0x80, 0x8F) && tail(2, 3) ? 4 : 1;
    return 1;
}

std::vector<std::string> split(std::string_view text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text, i);
        out.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

struct ReferenceResult
{
    std::string text;
    std::size_t stoppedAt = 0;
};

// The steps up to the first character that starts at or after byte `decidedBytes`.
ReferenceResult referencePass(std::string_view text, const Expected& plain,
                              const std::vector<std::pair<std::string, std::string>>& combos,
                              std::size_t decidedBytes)
{
    const std::vector<std::string> chars = split(text);
    ReferenceResult result;
    for (std::size_t position = 0; position < chars.size() && result.stoppedAt < decidedBytes;
         ++position) {
        const std::string& current = chars[position];
        std::string replacement = current;
        std::size_t taken = current.size();
        if (const auto rule = plain.find(current); rule != plain.end())
            replacement = rule->second;
        for (const auto& [group, output] : combos) {
            const std::vector<std::string> letters = split(group);
            bool match = letters[0] == current;
            for (std::size_t k = 1; match && k < letters.size(); ++k)
                match = position + k < chars.size() && chars[position + k] == letters[k];
            if (match) {
                replacement = output;
                position += letters.size() - 1;
                taken = group.size();
                break;
            }
        }
        result.text += replacement;
        result.stoppedAt += taken;
    }
    return result;
}

struct RuleSetCase
{
    const char* name;
    const RuleSet& (*rules)();
    Expected (*table)();
    bool combinations;
};

void PrintTo(const RuleSetCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

namespace {

// Which kernels a case may use: all, each alone (with the steps one character at a time
// wherever it cannot serve), or none.
struct KernelSelection
{
    const char* name;
    std::vector<std::string_view> kernels;
};

void PrintTo(const KernelSelection& selection, std::ostream* os)
{
    *os << selection.name;
}

const KernelSelection kSelections[] = {
    {"AllKernels", kernelNames()}, {"Avx2TwoByte", {"avx2-two-byte"}},
    {"Avx2Ascii", {"avx2-ascii"}}, {"Sse2Blocks", {"sse2-blocks"}},
    {"OneCharacterAtATime", {}},
};

} // namespace

namespace {

// A fixture that runs each case with the kernels the parameter allows: each must agree with
// the reference.
class AgainstReference : public ::testing::TestWithParam<std::tuple<RuleSetCase, KernelSelection>>
{
protected:
    void SetUp() override { detail::allowOnlyKernels(std::get<1>(GetParam()).kernels); }
    void TearDown() override { detail::allowAllKernels(); }

    // The whole text, on a field and on its own, and the text cut short at `cut` bytes (and
    // at the middle).
    void expectSame(const std::string& text, std::size_t cut = std::string::npos)
    {
        const RuleSetCase& c = std::get<0>(GetParam());
        const auto combos = c.combinations ? latinToCyrillicCombinations()
                                           : std::vector<std::pair<std::string, std::string>>{};
        const ReferenceResult expected = referencePass(text, c.table(), combos, text.size());
        StringTextField field(text);
        ConversionPass(field, c.rules(), std::nullopt);
        ASSERT_TEXT_EQ(expected.text, field.text());
        for (const std::size_t decided : {std::string::npos, cut, text.size() / 2}) {
            SCOPED_TRACE(decided);
            const ReferenceResult shorter = referencePass(text, c.table(), combos, decided);
            const PassResult result = runPass(text, c.rules(), decided);
            ASSERT_TEXT_EQ(shorter.text, result.output);
            EXPECT_EQ(shorter.stoppedAt, result.stoppedAt);
        }
    }
};

TEST_P(AgainstReference, randomProse)
{
    std::mt19937 random(21);
    for (int round = 0; round < 30; ++round)
        expectSame(randomProse(random, 1 + random() % 3000));
}

TEST_P(AgainstReference, randomCharacters)
{
    std::mt19937 random(23);
    for (int round = 0; round < 30; ++round)
        expectSame(randomText(random, 1 + random() % 3000));
}

TEST_P(AgainstReference, latinProse)
{
    std::mt19937 random(25);
    for (int round = 0; round < 30; ++round)
        expectSame(randomLatinProse(random, 1 + random() % 3000));
}

// Every offset of a long character, a combination or a character the rule sets leave alone,
// against the 16- and 32-byte blocks the pass reads, in runs of ASCII and of Cyrillic.
TEST_P(AgainstReference, everyOffsetInLongRuns)
{
    const std::string ascii(100, 'a');
    std::string cyrillic;
    for (int i = 0; i < 50; ++i)
        cyrillic += "я";
    const std::vector<std::string> odd = {
        "—", "\xFF", "\xD0", "sch", "SCH", "tsh", "ts", "ya", "Щ", "«", std::string(1, '\0'), "ё"};
    for (const std::string& character : odd) {
        for (std::size_t offset = 0; offset < 70; ++offset) {
            // Cut short inside the character or the combination, or just after it.
            const std::size_t cut = offset + 1 + offset % character.size();
            expectSame(ascii.substr(0, offset) + character + ascii, cut);
            const std::string before =
                cyrillic.substr(0, 2 * (offset % 40)) + std::string(offset % 2, 'x');
            expectSame(before + character + cyrillic,
                       before.size() + 1 + offset % character.size());
        }
    }
}

// Every offset of a long character or a combination against the 16-byte blocks the pass reads.
TEST_P(AgainstReference, everyOffsetOfAnAwkwardCharacter)
{
    const std::string run = "ыыыыыыыыыыыыыыыыыыыыыыыыыыыыыыыы";
    for (const std::string odd : {"—", "😀", "\xFF", "\xD0", "sch", "SH", "Щ", "\xE2\x82"}) {
        for (std::size_t offset = 0; offset < 40; ++offset) {
            expectSame(std::string(offset, 'a') + odd + run);
            expectSame(run.substr(0, 2 * (offset % 16)) + "x" + odd + run);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RuleSets, AgainstReference,
    ::testing::Combine(::testing::Values(RuleSetCase{"CyrillicToLatin", CyrillicToLatin,
                                                     cyrillicToLatinTable, false},
                                         RuleSetCase{"LatinToCyrillic", LatinToCyrillic,
                                                     latinToCyrillicTable, true},
                                         RuleSetCase{"LayoutSwap", LayoutSwap, layoutSwapTable,
                                                     false}),
                       ::testing::ValuesIn(kSelections)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

} // namespace
