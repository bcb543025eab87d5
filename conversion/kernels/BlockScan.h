#pragma once

// What the steps of a pass need to know about a block of 16 bytes, found for all its bytes at
// once: which slot each byte writes, and where letter combinations start.

#include "conversion/kernels/ReplacementTable.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <emmintrin.h>

namespace viralon::kernels {

inline constexpr std::size_t kBlock = 16;

// Where the group patterns of a rule set match in a block, a bit per byte; bits past the
// block's end stand for bytes after it.
struct GroupSpans
{
    std::uint64_t starts = 0;   // where a pattern matches
    std::uint64_t atLeast3 = 0; // where the longest matching there is 3 bytes or more
    std::uint64_t atLeast4 = 0; // and 4 bytes

    // The bytes after each of `taken` (a part of starts) that its pattern takes up.
    std::uint64_t coveredBy(std::uint64_t taken) const
    {
        return (taken << 1) | ((taken & atLeast3) << 2) | ((taken & atLeast4) << 3);
    }
};

// Which bytes of a block take the steps for their character, and how: `taken` start a letter
// combination, `covered` write nothing (taken up by a combination, or past the block's end).
struct BlockPlan
{
    std::uint64_t starts; // a bit for each character of the block
    std::size_t bytes;
    std::uint64_t taken = 0;
    std::uint64_t covered = 0;
};

// Takes the combinations of a block as the steps meet them, one after the other: a match is
// taken unless an earlier taken one covers it. A combination that would reach past the block
// ends the block before its first character, for the next block to take.
inline void takeInOrder(const GroupSpans& spans, BlockPlan& plan)
{
    std::uint64_t taken = 0;
    std::uint64_t covered = 0;
    for (std::uint64_t left = spans.starts; left != 0; left &= left - 1) {
        const auto at = static_cast<unsigned>(std::countr_zero(left));
        if ((covered >> at & 1u) != 0)
            continue;
        const std::uint64_t cover = spans.coveredBy(std::uint64_t{1} << at);
        if ((cover >> plan.bytes) != 0) {
            const std::uint64_t before = (std::uint64_t{1} << at) - 1;
            plan.bytes = at;
            plan.starts &= before;
            covered |= ~before;
            break;
        }
        taken |= std::uint64_t{1} << at;
        covered |= cover;
    }
    plan.taken = taken;
    plan.covered = covered;
}

// The same, in the usual case at once. Text has few combinations and fewer that overlap: take
// every match that no other one covers, and see whether that is what taking them in order
// gives. It is when each taken one stays uncovered, each left-out one is covered by a taken
// one, and none reaches past the block.
inline void takeGroups(const GroupSpans& spans, BlockPlan& plan)
{
    const std::uint64_t taken = spans.starts & ~spans.coveredBy(spans.starts);
    const std::uint64_t covered = spans.coveredBy(taken);
    const std::uint64_t leftOut = spans.starts & ~taken;
    if ((taken & covered) != 0 || (leftOut & ~covered) != 0 || (covered >> plan.bytes) != 0) {
        takeInOrder(spans, plan);
        return;
    }
    plan.taken = taken;
    plan.covered = covered;
}

// Sixteen 16-bit values, one per byte of a block.
struct BlockLanes
{
    __m128i low;  // bytes 0 to 7
    __m128i high; // bytes 8 to 15
};

inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// For each byte of a block that utf8::detail::simpleBlockStarts accepted and that starts at a
// character, the slot it writes. A character writes its replacement at its last byte: an ASCII byte
// is its own code point, the second byte of a two-byte character gives the character's code
// point and the first byte the empty slot. A block's last byte may be a lead: it writes
// nothing, and its character goes with the next block.
inline BlockLanes plainSlots(__m128i bytes)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i before = _mm_slli_si128(bytes, 1);
    const auto half = [](__m128i byte, __m128i byteBefore) {
        const __m128i top = _mm_and_si128(byte, _mm_set1_epi16(0xC0));
        const __m128i isContinuation = _mm_cmpeq_epi16(top, _mm_set1_epi16(0x80));
        const __m128i isLead = _mm_cmpeq_epi16(top, _mm_set1_epi16(0xC0));
        const __m128i twoByte =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(byteBefore, _mm_set1_epi16(0x1F)), 6),
                         _mm_and_si128(byte, _mm_set1_epi16(0x3F)));
        return select(isLead, _mm_set1_epi16(ReplacementTable::kEmptySlot),
                      select(isContinuation, twoByte, byte));
    };
    return {half(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(before, zero)),
            half(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(before, zero))};
}

// All ones in the lanes of the bytes whose bit is set in a 16-bit mask.
inline BlockLanes maskLanes(unsigned mask)
{
    const __m128i spread = _mm_set1_epi16(static_cast<short>(mask));
    const __m128i lowBits = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    const __m128i highBits =
        _mm_setr_epi16(0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, -0x8000);
    return {_mm_cmpeq_epi16(_mm_and_si128(spread, lowBits), lowBits),
            _mm_cmpeq_epi16(_mm_and_si128(spread, highBits), highBits)};
}

// Where a rule set's group patterns match in a block of 16 bytes.
struct GroupMatches
{
    __m128i patterns; // per byte: 1 + the index of the longest pattern matching there, or 0
    GroupSpans spans;
};

class GroupFinder
{
public:
    explicit GroupFinder(const std::vector<ReplacementTable::GroupPattern>& patterns)
    {
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            Prepared prepared{{}, patterns[i].size, _mm_set1_epi8(static_cast<char>(i + 1))};
            for (std::size_t b = 0; b < patterns[i].size; ++b)
                prepared.bytes[b] = _mm_set1_epi8(patterns[i].bytes[b]);
            prepared_.push_back(prepared);
            longest_ = std::max(longest_, patterns[i].size);
        }
    }

    // Reads ReplacementTable::longestPattern() - 1 bytes past the block.
    GroupMatches find(const char* p) const
    {
        __m128i at[ReplacementTable::GroupPattern::kMaxBytes];
        for (std::size_t b = 0; b < longest_; ++b)
            at[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + b));
        __m128i patterns = _mm_setzero_si128();
        __m128i atLeast3 = _mm_setzero_si128();
        __m128i atLeast4 = _mm_setzero_si128();
        for (const Prepared& pattern : prepared_) {
            __m128i match = _mm_cmpeq_epi8(at[0], pattern.bytes[0]);
            for (std::size_t b = 1; b < pattern.size; ++b)
                match = _mm_and_si128(match, _mm_cmpeq_epi8(at[b], pattern.bytes[b]));
            // Longer patterns have higher numbers: the maximum is the longest.
            patterns = _mm_max_epu8(patterns, _mm_and_si128(match, pattern.number));
            if (pattern.size >= 3)
                atLeast3 = _mm_or_si128(atLeast3, match);
            if (pattern.size >= 4)
                atLeast4 = _mm_or_si128(atLeast4, match);
        }
        const auto none =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(patterns, _mm_setzero_si128())));
        return {patterns,
                {~none & 0xFFFFu, static_cast<unsigned>(_mm_movemask_epi8(atLeast3)),
                 static_cast<unsigned>(_mm_movemask_epi8(atLeast4))}};
    }

private:
    struct Prepared
    {
        __m128i bytes[ReplacementTable::GroupPattern::kMaxBytes];
        std::size_t size;
        __m128i number;
    };
    std::vector<Prepared> prepared_;
    std::size_t longest_ = 1;
};

} // namespace viralon::kernels
