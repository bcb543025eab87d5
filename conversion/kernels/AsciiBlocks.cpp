#include "conversion/kernels/AsciiBlocks.h"

#include "conversion/kernels/BlockScan.h"
#include "conversion/kernels/ReplacementTable.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <type_traits>

#include "conversion/kernels/Avx2Lanes.h"

namespace viralon::kernels {

namespace {

bool isAscii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

} // namespace

bool coreHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return has;
}

bool asciiBlockAt(const char* at, const char* decidedEnd)
{
    constexpr auto kBlock = static_cast<std::ptrdiff_t>(AsciiBlocks::kBlock);
    if (decidedEnd - at < kBlock)
        return false;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + kBlock / 2));
    return _mm_movemask_epi8(_mm_or_si128(first, second)) == 0;
}

std::string buildAsciiRows(const ReplacementTable& table, AsciiRows& rows)
{
    const ReplacementTable::ReplacementSlot* const slots = table.slots();
    for (unsigned row = 0; row < 8; ++row) {
        bool looked = false;
        for (unsigned column = 0; column < 16; ++column) {
            const unsigned c = row * 16 + column;
            const ReplacementTable::ReplacementSlot& slot = slots[c];
            if (slot.size == 0 || slot.size > 2)
                return "an ASCII character's piece is not one or two bytes";
            if (slot.size == 2 && slot.bytes[1] == 0)
                return "an ASCII character's piece has NUL for its second byte";
            rows.first[row][column] = static_cast<std::uint8_t>(slot.bytes[0]);
            rows.second[row][column] =
                slot.size == 2 ? static_cast<std::uint8_t>(slot.bytes[1]) : 0;
            looked = looked || slot.size != 1 || static_cast<unsigned char>(slot.bytes[0]) != c;
        }
        rows.halfLooked[row / 4] = rows.halfLooked[row / 4] || looked;
    }
    return {};
}

Compiled AsciiBlocks::compile(const ReplacementTable& table)
{
    if (!coreHasAvx2())
        return declined("the processor has no AVX2");
    if (!table.unfit().empty())
        return declined(table.unfit());
    std::unique_ptr<AsciiBlocks> kernel(new AsciiBlocks);
    if (std::string reason = kernel->build(table); !reason.empty())
        return declined(std::move(reason));
    return {std::move(kernel), {}};
}

bool AsciiBlocks::mayStartAt(const char* at, const TextBounds& bounds) const
{
    return asciiBlockAt(at, bounds.decidedEnd);
}

std::string AsciiBlocks::build(const ReplacementTable& table)
{
    if (std::string reason = buildAsciiRows(table, tables_.ascii); !reason.empty())
        return reason;
    const ReplacementTable::ReplacementSlot* const slots = table.slots();
    const auto& patterns = table.groupPatterns();
    if (patterns.size() > 15)
        return "more than 15 letter combinations";
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const ReplacementTable::GroupPattern& group = patterns[i];
        const ReplacementTable::ReplacementSlot& replacement =
            slots[ReplacementTable::kEmptySlot + 1 + i];
        if (group.size > 3)
            return "a letter combination is longer than 3 bytes";
        if (replacement.size > group.size)
            return "a letter combination gives more bytes than its group has";
        Pattern pattern;
        for (std::size_t b = 0; b < group.size; ++b) {
            if (!isAscii(group.bytes[b]))
                return "a letter combination is not all ASCII";
            pattern.bytes[b] = static_cast<std::uint8_t>(group.bytes[b]);
            tables_.groupByte[b][i + 1] =
                b < replacement.size ? static_cast<std::uint8_t>(replacement.bytes[b]) : 0;
            tables_.groupSilent[b][i + 1] = b < replacement.size ? 0 : 0xFF;
        }
        pattern.size = group.size;
        tables_.patterns.push_back(pattern);
        tables_.longestPattern = std::max(tables_.longestPattern, group.size);
    }
    buildNibbleTables();
    return {};
}

namespace {

bool isLetter(std::uint8_t byte)
{
    return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

// The pattern with every letter in the other case, if all of its bytes are letters of one case.
std::optional<AsciiBlocks::Pattern> otherCase(const AsciiBlocks::Pattern& pattern)
{
    AsciiBlocks::Pattern other = pattern;
    for (std::size_t j = 0; j < pattern.size; ++j) {
        if (!isLetter(pattern.bytes[j]) || (pattern.bytes[j] & 0x20) != (pattern.bytes[0] & 0x20))
            return std::nullopt;
        other.bytes[j] = static_cast<std::uint8_t>(pattern.bytes[j] ^ 0x20);
    }
    return other;
}

bool samePattern(const AsciiBlocks::Pattern& a, const AsciiBlocks::Pattern& b)
{
    return a.size == b.size && a.bytes == b.bytes;
}

} // namespace

// Pairs each pattern of small letters with its twin in capitals, where every pattern has one.
bool AsciiBlocks::foldLetterCase(std::vector<std::size_t>& small)
{
    Tables& t = tables_;
    std::vector<std::size_t> capital;
    for (std::size_t k = 0; k < t.patterns.size(); ++k) {
        const std::optional<Pattern> other = otherCase(t.patterns[k]);
        if (!other)
            return false;
        const auto twin = std::find_if(t.patterns.begin(), t.patterns.end(),
                                       [&](const Pattern& p) { return samePattern(p, *other); });
        if (twin == t.patterns.end())
            return false;
        if ((t.patterns[k].bytes[0] & 0x20) != 0) {
            small.push_back(k);
            capital.push_back(static_cast<std::size_t>(twin - t.patterns.begin()));
        }
    }
    if (small.size() > 8 || 2 * small.size() != t.patterns.size())
        return false;
    for (std::size_t f = 0; f < small.size(); ++f) {
        t.smallPattern[f + 1] = static_cast<std::uint8_t>(small[f] + 1);
        t.capitalPattern[f + 1] = static_cast<std::uint8_t>(capital[f] + 1);
    }
    return true;
}

void AsciiBlocks::buildNibbleTables()
{
    Tables& t = tables_;
    // The patterns the nibble sets hold: the small ones when case folds, else all.
    std::vector<std::size_t> found;
    t.folded = foldLetterCase(found);
    if (!t.folded) {
        found.clear();
        for (std::size_t k = 0; k < t.patterns.size(); ++k)
            found.push_back(k);
    }
    t.patternSets = (found.size() + 7) / 8;
    for (std::size_t k = 0; k < found.size(); ++k) {
        const Pattern& pattern = t.patterns[found[k]];
        const std::size_t set = k / 8;
        const auto bit = static_cast<std::uint8_t>(1u << (k % 8));
        for (std::size_t j = 0; j < 3; ++j) {
            for (unsigned nibble = 0; nibble < 16; ++nibble) {
                const bool past = j >= pattern.size;
                if (past || (pattern.bytes[j] & 0x0Fu) == nibble)
                    t.lowNibble[set][j][nibble] |= bit;
                if (past || (pattern.bytes[j] >> 4) == nibble)
                    t.highNibble[set][j][nibble] |= bit;
            }
        }
        if (pattern.size == 3)
            t.threeByteBits[set] |= bit;
    }
    for (std::size_t set = 0; set < 2; ++set) {
        for (unsigned nibble = 1; nibble < 16; ++nibble) {
            const auto highest = static_cast<unsigned>(std::bit_width(nibble) - 1);
            t.highestLow[set][nibble] = static_cast<std::uint8_t>(set * 8 + 1 + highest);
            t.highestHigh[set][nibble] = static_cast<std::uint8_t>(set * 8 + 5 + highest);
        }
    }
}

namespace {

using namespace avx2;

struct Matches
{
    __m256i patterns;  // 1 + the index of the longest pattern matching at each byte, or 0
    __m256i threeByte; // all ones where that pattern has three bytes
    GroupSpans spans;
};

VIRALON_AVX2 __m256i nibbles(__m256i bytes, int shift)
{
    return _mm256_and_si256(_mm256_srli_epi16(bytes, shift), _mm256_set1_epi8(0x0F));
}

// A block's bytes, and the same from each of the next bytes on, as far as the patterns reach.
template <std::size_t kReach> struct Loaded
{
    __m256i at[kReach];
};

template <std::size_t kReach> VIRALON_AVX2 Loaded<kReach> loadAt(const char* p)
{
    Loaded<kReach> loaded;
#pragma GCC unroll 3
    for (std::size_t j = 0; j < kReach; ++j)
        loaded.at[j] = loadBlock(p + j);
    return loaded;
}

// The patterns matching at each byte, found a nibble at a time: for each byte of the
// patterns, the set of those whose byte there has the text's low nibble, and its high nibble.
// What is left is exact, since a set has one pattern per bit.
// With letter case folded (kFolded), the set holds the patterns of small letters and the text
// is looked at in small letters; a match then also needs its bytes all of one case, and the
// case of the first picks the pattern.
template <std::size_t kSets, std::size_t kReach, bool kFolded>
VIRALON_AVX2 Matches findGroups(const AsciiBlocks::Tables& tables, const Loaded<kReach>& loaded)
{
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    __m256i low[kReach];
    __m256i high[kReach];
    __m256i small[kReach];
#pragma GCC unroll 3
    for (std::size_t j = 0; j < kReach; ++j) {
        const __m256i at = kFolded ? _mm256_or_si256(loaded.at[j], caseBit) : loaded.at[j];
        low[j] = nibbles(at, 0);
        high[j] = nibbles(at, 4);
        if constexpr (kFolded)
            small[j] = _mm256_and_si256(loaded.at[j], caseBit);
    }
    __m256i patterns = _mm256_setzero_si256();
    __m256i threeBytes = _mm256_setzero_si256();
#pragma GCC unroll 3
    for (std::size_t set = 0; set < kSets; ++set) {
        __m256i bits = _mm256_set1_epi8(-1);
#pragma GCC unroll 3
        for (std::size_t j = 0; j < kReach; ++j) {
            bits = _mm256_and_si256(
                bits,
                _mm256_and_si256(_mm256_shuffle_epi8(row(tables.lowNibble[set][j]), low[j]),
                                 _mm256_shuffle_epi8(row(tables.highNibble[set][j]), high[j])));
        }
        if constexpr (kFolded) {
            bits = _mm256_and_si256(bits, _mm256_cmpeq_epi8(small[0], small[1]));
            if constexpr (kReach >= 3) {
                const __m256i twoBytes =
                    _mm256_set1_epi8(static_cast<char>(~tables.threeByteBits[set]));
                bits = _mm256_and_si256(
                    bits, _mm256_or_si256(_mm256_cmpeq_epi8(small[0], small[2]), twoBytes));
            }
        }
        // Longer patterns have higher bits: the highest is the longest.
        __m256i found =
            _mm256_max_epu8(_mm256_shuffle_epi8(row(tables.highestLow[set]), nibbles(bits, 0)),
                            _mm256_shuffle_epi8(row(tables.highestHigh[set]), nibbles(bits, 4)));
        if constexpr (kFolded) {
            found = _mm256_blendv_epi8(_mm256_shuffle_epi8(row(tables.smallPattern), found),
                                       _mm256_shuffle_epi8(row(tables.capitalPattern), found),
                                       _mm256_cmpeq_epi8(small[0], _mm256_setzero_si256()));
        }
        patterns = _mm256_max_epu8(patterns, found);
        threeBytes = _mm256_or_si256(
            threeBytes,
            _mm256_and_si256(bits, _mm256_set1_epi8(static_cast<char>(tables.threeByteBits[set]))));
    }
    const __m256i zero = _mm256_setzero_si256();
    const std::uint32_t none = bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(patterns, zero)));
    const std::uint32_t shorter = bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(threeBytes, zero)));
    return {patterns,
            _mm256_xor_si256(_mm256_cmpeq_epi8(threeBytes, zero), _mm256_set1_epi8(-1)),
            {~none, ~shorter, 0}};
}

// The bytes that start a taken combination, and those it takes up after its first.
struct Taken
{
    __m256i starts;
    __m256i covered;
};

VIRALON_AVX2 __m256i coveredBy(__m256i starts, __m256i threeByte)
{
    return _mm256_or_si256(shiftUp<1>(starts), shiftUp<2>(_mm256_and_si256(starts, threeByte)));
}

// takeGroups' usual case, in the vector registers, so that the replacements need not wait for the
// masks to make a round trip through the scalar registers: every match that no other covers.
// The scalar test beside it only steers the branch to the full steps.
VIRALON_AVX2 bool takeAtOnce(const Matches& matches, Taken& taken, BlockPlan& plan)
{
    const __m256i starts = _mm256_xor_si256(
        _mm256_cmpeq_epi8(matches.patterns, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
    taken.starts = _mm256_andnot_si256(coveredBy(starts, matches.threeByte), starts);
    taken.covered = coveredBy(taken.starts, matches.threeByte);
    const std::uint32_t startBits = static_cast<std::uint32_t>(matches.spans.starts);
    const std::uint32_t takenBits = bitsOf(_mm256_movemask_epi8(taken.starts));
    const std::uint32_t coveredBits = bitsOf(_mm256_movemask_epi8(taken.covered));
    const auto threeBits = static_cast<std::uint32_t>(matches.spans.atLeast3);
    if ((takenBits & coveredBits) != 0 || (startBits & ~takenBits & ~coveredBits) != 0)
        return false;
    plan.taken = takenBits;
    plan.covered = coveredBits;
    // A combination that reaches past the block (at most one can) ends it before its first
    // character, for the next block to take; the bytes from there on write nothing.
    const std::uint32_t pastTheEnd = (takenBits >> 31) | ((takenBits & threeBits) >> 30);
    if (pastTheEnd != 0) [[unlikely]] {
        const unsigned at = (pastTheEnd & 1u) != 0 && (takenBits >> 30 & 1u) != 0 ? 30 : 31;
        const std::uint64_t before = (std::uint64_t{1} << at) - 1;
        plan.bytes = at;
        plan.starts &= before;
        plan.taken &= before;
        plan.covered = (plan.covered & before) | ~before;
    }
    return true;
}

// The replacements of the taken combinations over the plain ones: the k-th byte of a group writes
// the k-th byte of its replacement, or nothing once the replacement has run out.
VIRALON_AVX2 Lanes withGroups(const AsciiBlocks::Tables& tables, Replacements replacements,
                              __m256i patterns, const Taken& takenLanes, const BlockPlan& plan)
{
    const __m256i taken = takenLanes.starts;
    const __m256i covered = takenLanes.covered;
    const __m256i atStart = _mm256_and_si256(patterns, taken);
    const __m256i atSecond = shiftUp<1>(atStart);
    const __m256i atThird = shiftUp<2>(atStart);
    const __m256i groupBytes =
        _mm256_or_si256(_mm256_shuffle_epi8(row(tables.groupByte[1]), atSecond),
                        _mm256_shuffle_epi8(row(tables.groupByte[2]), atThird));
    const __m256i silent =
        _mm256_or_si256(_mm256_shuffle_epi8(row(tables.groupSilent[1]), atSecond),
                        _mm256_shuffle_epi8(row(tables.groupSilent[2]), atThird));
    __m256i first = _mm256_blendv_epi8(replacements.first, groupBytes, covered);
    first =
        _mm256_blendv_epi8(first, _mm256_shuffle_epi8(row(tables.groupByte[0]), atStart), taken);
    const __m256i second =
        _mm256_andnot_si256(_mm256_or_si256(taken, covered), replacements.second);
    const std::uint32_t past = plan.bytes >= 32 ? 0 : ~std::uint32_t{0} << plan.bytes;
    const std::uint32_t silentBits =
        bitsOf(_mm256_movemask_epi8(_mm256_and_si256(silent, covered))) | past;
    return {first, second,
            bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(second, _mm256_setzero_si256()))),
            silentBits};
}

VIRALON_AVX2 Lanes plainLanes(Replacements replacements)
{
    return {replacements.first, replacements.second,
            bitsOf(_mm256_movemask_epi8(
                _mm256_cmpeq_epi8(replacements.second, _mm256_setzero_si256()))),
            0};
}

// The run, for rule sets with kSets sets of patterns (0 for none) reaching kReach bytes.
template <std::size_t kSets, std::size_t kReach, bool kFolded>
[[gnu::target("avx2,popcnt")]] BlockRun convertBlocks(const AsciiBlocks::Tables& tables,
                                                      const char* p, const char* decidedEnd,
                                                      const char* textEnd, char* out)
{
    constexpr std::size_t kBlock = AsciiBlocks::kBlock;
    BlockRun run;
    constexpr auto kReadBytes = static_cast<std::ptrdiff_t>(kBlock + kReach - 1);
    const auto blockFits = [&](const char* at) {
        return decidedEnd - at >= static_cast<std::ptrdiff_t>(kBlock) && textEnd - at >= kReadBytes;
    };
    if (!blockFits(p))
        return {p, out};
    Loaded<kReach> loaded = loadAt<kReach>(p);
    DeferredWriter writer(out);
    for (;;) {
        if (_mm256_movemask_epi8(loaded.at[0]) != 0)
            break;
        BlockPlan plan{0xFFFFFFFFu, kBlock};
        const Replacements replacements = plainReplacements(tables.ascii, loaded.at[0]);
        Lanes lanes;
        if constexpr (kSets == 0) {
            lanes = plainLanes(replacements);
        } else {
            const Matches matches = findGroups<kSets, kReach, kFolded>(tables, loaded);
            Taken taken;
            if (!takeAtOnce(matches, taken, plan)) [[unlikely]] {
                takeGroups(matches.spans, plan);
                taken = {maskBytes(static_cast<std::uint32_t>(plan.taken)),
                         maskBytes(static_cast<std::uint32_t>(plan.covered))};
            }
            lanes = withGroups(tables, replacements, matches.patterns, taken, plan);
        }
        // Nearly every block is whole: as a predicted branch (kept one by the empty asm, which
        // the compiler will not turn into a conditional move), the next block's address does
        // not wait for this block's combinations to be worked out.
        if (plan.bytes == kBlock) [[likely]] {
            p += kBlock;
        } else {
            asm volatile("");
            p += plan.bytes;
        }
        const bool more = blockFits(p);
        if (more)
            loaded = loadAt<kReach>(p);
        writer.add(lanes);
        if (!more)
            break;
    }
    run.next = p;
    run.out = writer.finish();
    return run;
}

} // namespace

BlockRun AsciiBlocks::run(const char* p, const TextBounds& bounds, char* out,
                          std::span<const Kernel* const>) const
{
    const char* const decidedEnd = bounds.decidedEnd;
    const char* const textEnd = bounds.end;
    const Tables& t = tables_;
    const auto convert = [&](auto sets, auto reach, auto folded) {
        return convertBlocks<decltype(sets)::value, decltype(reach)::value,
                             decltype(folded)::value>(t, p, decidedEnd, textEnd, out);
    };
    using One = std::integral_constant<std::size_t, 1>;
    using Two = std::integral_constant<std::size_t, 2>;
    using Three = std::integral_constant<std::size_t, 3>;
    using Folded = std::true_type;
    using Plain = std::false_type;
    if (t.patternSets == 0)
        return convert(std::integral_constant<std::size_t, 0>{}, One{}, Plain{});
    if (t.folded)
        return t.longestPattern == 2 ? convert(One{}, Two{}, Folded{})
                                     : convert(One{}, Three{}, Folded{});
    if (t.patternSets == 1)
        return t.longestPattern == 2 ? convert(One{}, Two{}, Plain{})
                                     : convert(One{}, Three{}, Plain{});
    return t.longestPattern == 2 ? convert(Two{}, Two{}, Plain{})
                                 : convert(Two{}, Three{}, Plain{});
}

} // namespace viralon::kernels
