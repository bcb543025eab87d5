#include "conversion/Script.h"

#include <array>

namespace viralon::letters::detail {

namespace {

// A run of letters whose small forms lie `offset` above their capitals: either every letter
// of [first, last] is a capital (step 0), or capitals and small letters alternate pairwise
// from `first` on (step 2: first is a capital, first + 1 its small form).
struct CaseRange
{
    char32_t first;
    char32_t last;
    char32_t offset;
    char32_t step;
};

constexpr char32_t kBlock = 0;
constexpr char32_t kPairs = 2;

// Ÿ, whose small form ÿ lies far below it.
constexpr char32_t kCapitalYDiaeresis = 0x0178;
constexpr char32_t kSmallYDiaeresis = 0x00FF;

// Every range lists capitals only, or pairs starting at a capital. ASCII and А-Я are answered
// before the table is read.
constexpr std::array<CaseRange, 22> kRanges{{
    {0x00C0, 0x00D6, 0x20, kBlock}, // À-Ö
    {0x00D8, 0x00DE, 0x20, kBlock}, // Ø-Þ
    {0x0100, 0x012F, 1, kPairs},    // Ā-į
    {0x0132, 0x0137, 1, kPairs},    // Ĳ-ķ
    {0x0139, 0x0148, 1, kPairs},    // Ĺ-ň
    {0x014A, 0x0177, 1, kPairs},    // Ŋ-ŷ
    {0x0179, 0x017E, 1, kPairs},    // Ź-ž
    {0x01CD, 0x01DC, 1, kPairs},    // Ǎ-ǜ
    {0x01DE, 0x01EF, 1, kPairs},    // Ǟ-ǯ
    {0x01F4, 0x01F5, 1, kPairs},    // Ǵ-ǵ
    {0x01F8, 0x021F, 1, kPairs},    // Ǹ-ȟ
    {0x0222, 0x0233, 1, kPairs},    // Ȣ-ȳ
    {0x0391, 0x03A1, 0x20, kBlock}, // Α-Ρ
    {0x03A3, 0x03AB, 0x20, kBlock}, // Σ-Ϋ
    {0x0400, 0x040F, 0x50, kBlock}, // Ѐ-Џ
    {0x0460, 0x0481, 1, kPairs},    // Ѡ-ҁ
    {0x048A, 0x04BF, 1, kPairs},    // Ҋ-ҿ
    {0x04C1, 0x04CE, 1, kPairs},    // Ӂ-ӎ
    {0x04D0, 0x04FF, 1, kPairs},    // Ӑ-ӿ
    {0x0500, 0x052F, 1, kPairs},    // Ԁ-ԯ
    {0x1E00, 0x1E95, 1, kPairs},    // Ḁ-ẕ
    {0x1EA0, 0x1EFF, 1, kPairs},    // Ạ-ỿ
}};

bool isCapitalIn(const CaseRange& range, char32_t c)
{
    return c >= range.first && c <= range.last &&
           (range.step == kBlock || (c - range.first) % 2 == 0);
}

bool isSmallIn(const CaseRange& range, char32_t c)
{
    if (range.step == kBlock)
        return c >= range.first + range.offset && c <= range.last + range.offset;
    return c > range.first && c <= range.last && (c - range.first) % 2 == 1;
}

} // namespace

char32_t smallBeyondAlphabets(char32_t c)
{
    if (c == kCapitalYDiaeresis)
        return kSmallYDiaeresis;
    for (const CaseRange& range : kRanges) {
        if (isCapitalIn(range, c))
            return c + range.offset;
    }
    return c;
}

char32_t capitalBeyondAlphabets(char32_t c)
{
    if (c == kSmallYDiaeresis)
        return kCapitalYDiaeresis;
    for (const CaseRange& range : kRanges) {
        if (isSmallIn(range, c))
            return c - range.offset;
    }
    return c;
}

} // namespace viralon::letters::detail
