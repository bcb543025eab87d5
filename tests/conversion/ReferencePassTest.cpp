// The pass against a plain reference written from the published steps: split the text into
// characters, look each up in the expected table, try the combinations in order. The pass
// takes shortcuts for speed (blocks of characters decoded at once, pieces copied in fixed
// slots); on any text it must agree with this reference, piece for piece and in its state.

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
    std::size_t length = 0;
    std::string lastChar;
    std::string lastPiece;
};

ReferenceResult referencePass(std::string_view text, const Expected& plain,
                              const std::vector<std::pair<std::string, std::string>>& combos)
{
    const std::vector<std::string> chars = split(text);
    ReferenceResult result;
    result.length = chars.size();
    for (std::size_t position = 0; position < chars.size(); ++position) {
        const std::string& current = chars[position];
        std::string piece = current;
        if (const auto rule = plain.find(current); rule != plain.end())
            piece = rule->second;
        for (const auto& [group, output] : combos) {
            const std::vector<std::string> letters = split(group);
            bool match = letters[0] == current;
            for (std::size_t k = 1; match && k < letters.size(); ++k)
                match = position + k < chars.size() && chars[position + k] == letters[k];
            if (match) {
                piece = output;
                position += letters.size() - 1;
                break;
            }
        }
        result.text += piece;
        result.lastChar = current;
        result.lastPiece = piece;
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

    void expectSame(const std::string& text)
    {
        const RuleSetCase& c = std::get<0>(GetParam());
        const auto combos = c.combinations ? latinToCyrillicCombinations()
                                           : std::vector<std::pair<std::string, std::string>>{};
        const ReferenceResult expected = referencePass(text, c.table(), combos);
        StringTextField field(text);
        ConversionState state;
        ConversionPass(field, c.rules(), std::nullopt, state);
        ASSERT_TEXT_EQ(expected.text, field.text());
        EXPECT_EQ(state.SourceLength, static_cast<std::int32_t>(expected.length));
        EXPECT_EQ(state.Position, state.SourceLength + 1);
        if (expected.length != 0) {
            EXPECT_TEXT_EQ(expected.lastChar, state.CurrentChar);
            EXPECT_TEXT_EQ(expected.lastPiece, state.Piece);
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
            expectSame(ascii.substr(0, offset) + character + ascii);
            expectSame(cyrillic.substr(0, 2 * (offset % 40)) + std::string(offset % 2, 'x') +
                       character + cyrillic);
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
