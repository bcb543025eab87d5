#include "AsciiBlocks.h"

#include "BlockScan.h"
#include "RuleSet.h"

#include <bit>

#if defined(__SSE2__)
#include <immintrin.h>
#define VIRALON_AVX2 [[gnu::target("avx2,popcnt"), gnu::always_inline]] inline
#endif

namespace viralon::detail {

namespace {

// How to pack eight two-byte lanes where bit k of the index says lane k holds one byte only.
struct LaneOrders
{
    alignas(16) std::uint8_t order[256][16];
};

// Byte orders that drop byte k of sixteen.
constexpr LaneOrders kDropByte = [] {
    LaneOrders orders{};
    for (unsigned k = 0; k < 16; ++k) {
        unsigned to = 0;
        for (unsigned b = 0; b < 16; ++b) {
            if (b != k)
                orders.order[k][to++] = static_cast<std::uint8_t>(b);
        }
        orders.order[k][to] = 0x80;
    }
    return orders;
}();

constexpr LaneOrders kLaneOrders = [] {
    LaneOrders orders{};
    for (unsigned single = 0; single < 256; ++single) {
        unsigned to = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            orders.order[single][to++] = static_cast<std::uint8_t>(2 * lane);
            if ((single >> lane & 1u) == 0)
                orders.order[single][to++] = static_cast<std::uint8_t>(2 * lane + 1);
        }
        while (to < 16)
            orders.order[single][to++] = 0x80;
    }
    return orders;
}();

bool isAscii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

} // namespace

AsciiBlocks::AsciiBlocks(const RuleSet& rules)
{
#if defined(__SSE2__)
    usable_ = build(rules) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    (void)rules;
#endif
}

bool AsciiBlocks::build(const RuleSet& rules)
{
    const RuleSet::PieceSlot* const slots = rules.pieceSlots();
    for (unsigned row = 0; row < 8; ++row) {
        bool looked = false;
        for (unsigned column = 0; column < 16; ++column) {
            const unsigned c = row * 16 + column;
            const RuleSet::PieceSlot& slot = slots[c];
            if (slot.size > 2 || (slot.size == 2 && slot.bytes[1] == 0))
                return false;
            tables_.first[row][column] = static_cast<std::uint8_t>(slot.bytes[0]);
            tables_.second[row][column] =
                slot.size == 2 ? static_cast<std::uint8_t>(slot.bytes[1]) : 0;
            looked = looked || slot.size != 1 || static_cast<unsigned char>(slot.bytes[0]) != c;
        }
        if (looked) {
            tables_.lookupRows.push_back(row);
            tables_.rowLooked[row] = 0xFF;
        }
    }
    const auto& patterns = rules.groupPatterns();
    if ((rules.hasCombinations() && patterns.empty()) || patterns.size() > 15)
        return false;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const RuleSet::GroupPattern& group = patterns[i];
        const RuleSet::PieceSlot& piece = slots[RuleSet::kEmptySlot + 1 + i];
        if (group.size > 3 || piece.size > group.size)
            return false;
        Pattern pattern;
        for (std::size_t b = 0; b < group.size; ++b) {
            if (!isAscii(group.bytes[b]))
                return false;
            pattern.bytes[b] = static_cast<std::uint8_t>(group.bytes[b]);
            tables_.groupByte[b][i + 1] =
                b < piece.size ? static_cast<std::uint8_t>(piece.bytes[b]) : 0;
            tables_.groupSilent[b][i + 1] = b < piece.size ? 0 : 0xFF;
        }
        pattern.size = group.size;
        tables_.patterns.push_back(pattern);
        tables_.longestPattern = std::max(tables_.longestPattern, group.size);
    }
    return true;
}

#if defined(__SSE2__)

namespace {

VIRALON_AVX2 __m256i loadBlock(const char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

VIRALON_AVX2 __m256i row(const std::uint8_t (&bytes)[16])
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// All ones in the bytes whose bit is set in `mask`.
VIRALON_AVX2 __m256i maskBytes(std::uint32_t mask)
{
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(mask)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
}

// Each byte moved `n` places up (to a higher address) across the whole register, zeros in.
template <int n> VIRALON_AVX2 __m256i shiftUp(__m256i bytes)
{
    return _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(bytes, bytes, 0x08), 16 - n);
}

std::uint32_t bitsOf(int mask)
{
    return static_cast<std::uint32_t>(mask);
}

// The first and second bytes of each character's piece, from the rows that are looked up;
// the other characters are themselves.
struct Pieces
{
    __m256i first;
    __m256i second;
};

VIRALON_AVX2 Pieces plainPieces(const AsciiBlocks::Tables& tables, __m256i bytes)
{
    const __m256i highNibble =
        _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
    const __m256i looked = _mm256_shuffle_epi8(row(tables.rowLooked), highNibble);
    Pieces pieces{_mm256_andnot_si256(looked, bytes), _mm256_setzero_si256()};
    for (const unsigned r : tables.lookupRows) {
        // Zero, and so no lookup, for characters of other rows: pshufb clears a byte whose
        // index has bit 7 set.
        const __m256i index =
            _mm256_adds_epu8(_mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(r << 4))),
                             _mm256_set1_epi8(0x70));
        pieces.first =
            _mm256_or_si256(pieces.first, _mm256_shuffle_epi8(row(tables.first[r]), index));
        pieces.second =
            _mm256_or_si256(pieces.second, _mm256_shuffle_epi8(row(tables.second[r]), index));
    }
    return pieces;
}

VIRALON_AVX2 __m256i is(__m256i bytes, std::uint8_t byte)
{
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(byte)));
}

struct Matches
{
    __m256i patterns; // 1 + the index of the longest pattern matching at each byte, or 0
    GroupSpans spans;
};

VIRALON_AVX2 Matches findGroups(const AsciiBlocks::Tables& tables, const char* p, __m256i bytes)
{
    const __m256i next = loadBlock(p + 1);
    const __m256i afterNext = tables.longestPattern >= 3 ? loadBlock(p + 2) : next;
    __m256i patterns = _mm256_setzero_si256();
    __m256i atLeast3 = _mm256_setzero_si256();
    for (std::size_t i = 0; i < tables.patterns.size(); ++i) {
        const AsciiBlocks::Pattern& pattern = tables.patterns[i];
        __m256i match = _mm256_and_si256(is(bytes, pattern.bytes[0]), is(next, pattern.bytes[1]));
        if (pattern.size == 3) {
            match = _mm256_and_si256(match, is(afterNext, pattern.bytes[2]));
            atLeast3 = _mm256_or_si256(atLeast3, match);
        }
        // Longer patterns have higher numbers: the maximum is the longest.
        patterns = _mm256_max_epu8(
            patterns, _mm256_and_si256(match, _mm256_set1_epi8(static_cast<char>(i + 1))));
    }
    const std::uint32_t none =
        bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(patterns, _mm256_setzero_si256())));
    return {patterns, {~none, bitsOf(_mm256_movemask_epi8(atLeast3)), 0}};
}

// A block's bytes and how each is written: two bytes per character, `single` where only the
// first counts, `silent` where neither does.
struct Lanes
{
    __m256i first;
    __m256i second;
    std::uint32_t single;
    std::uint32_t silent;
};

// The pieces of the taken combinations over the plain ones: the k-th byte of a group writes
// the k-th byte of its piece, or nothing once the piece has run out.
VIRALON_AVX2 Lanes withGroups(const AsciiBlocks::Tables& tables, Pieces pieces, __m256i patterns,
                              const BlockPlan& plan)
{
    const __m256i taken = maskBytes(static_cast<std::uint32_t>(plan.taken));
    const __m256i covered = maskBytes(static_cast<std::uint32_t>(plan.covered));
    const __m256i atStart = _mm256_and_si256(patterns, taken);
    const __m256i atSecond = shiftUp<1>(atStart);
    const __m256i atThird = shiftUp<2>(atStart);
    const __m256i groupBytes =
        _mm256_or_si256(_mm256_shuffle_epi8(row(tables.groupByte[1]), atSecond),
                        _mm256_shuffle_epi8(row(tables.groupByte[2]), atThird));
    const __m256i silent =
        _mm256_or_si256(_mm256_shuffle_epi8(row(tables.groupSilent[1]), atSecond),
                        _mm256_shuffle_epi8(row(tables.groupSilent[2]), atThird));
    __m256i first = _mm256_blendv_epi8(pieces.first, groupBytes, covered);
    first =
        _mm256_blendv_epi8(first, _mm256_shuffle_epi8(row(tables.groupByte[0]), atStart), taken);
    const __m256i second = _mm256_andnot_si256(_mm256_or_si256(taken, covered), pieces.second);
    const std::uint32_t past = plan.bytes >= 32 ? 0 : ~std::uint32_t{0} << plan.bytes;
    const std::uint32_t silentBits =
        (bitsOf(_mm256_movemask_epi8(silent)) & static_cast<std::uint32_t>(plan.covered)) | past;
    return {first, second,
            bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(second, _mm256_setzero_si256()))),
            silentBits};
}

VIRALON_AVX2 Lanes plainLanes(Pieces pieces)
{
    return {pieces.first, pieces.second,
            bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pieces.second, _mm256_setzero_si256()))),
            0};
}

VIRALON_AVX2 __m128i packEight(__m128i pairs, unsigned single)
{
    return _mm_shuffle_epi8(
        pairs, _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneOrders.order[single])));
}

VIRALON_AVX2 unsigned packedSize(unsigned single, unsigned lanes)
{
    return 2 * lanes - static_cast<unsigned>(__builtin_popcount(single & ((1u << lanes) - 1)));
}

// Eight lanes of two bytes, packed by a table. Silent lanes at the end (a block cut short)
// are packed too and then left out of the size; a single silent lane inside (a group whose
// piece is shorter than it) has its byte dropped by a second shuffle. Anything else, one lane
// after the other.
VIRALON_AVX2 char* writeEight(__m128i pairs, unsigned single, unsigned silent, char* out)
{
    if (silent == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packEight(pairs, single));
        return out + packedSize(single, 8);
    }
    const auto lowestSilent = static_cast<unsigned>(__builtin_ctz(silent));
    if ((silent >> lowestSilent) == (0xFFu >> lowestSilent)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packEight(pairs, single));
        return out + packedSize(single, lowestSilent);
    }
    if ((silent & (silent - 1)) == 0) {
        const unsigned at = packedSize(single, lowestSilent);
        const __m128i packed = packEight(pairs, single | silent);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(packed, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                      kDropByte.order[at]))));
        return out + packedSize(single | silent, 8) - 1;
    }
    alignas(16) std::uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), pairs);
    for (unsigned lane = 0; lane < 8; ++lane) {
        if ((silent >> lane & 1u) != 0)
            continue;
        out[0] = static_cast<char>(bytes[2 * lane]);
        out[1] = static_cast<char>(bytes[2 * lane + 1]);
        out += (single >> lane & 1u) != 0 ? 1 : 2;
    }
    return out;
}

VIRALON_AVX2 char* writeLanes(const Lanes& lanes, char* out)
{
    // Unpacking works within each half of the register: `low` holds lanes 0-7 and 16-23,
    // `high` lanes 8-15 and 24-31.
    const __m256i low = _mm256_unpacklo_epi8(lanes.first, lanes.second);
    const __m256i high = _mm256_unpackhi_epi8(lanes.first, lanes.second);
    const auto byteOf = [](std::uint32_t bits, unsigned i) { return bits >> (8 * i) & 0xFFu; };
    out = writeEight(_mm256_castsi256_si128(low), byteOf(lanes.single, 0), byteOf(lanes.silent, 0),
                     out);
    out = writeEight(_mm256_castsi256_si128(high), byteOf(lanes.single, 1), byteOf(lanes.silent, 1),
                     out);
    out = writeEight(_mm256_extracti128_si256(low, 1), byteOf(lanes.single, 2),
                     byteOf(lanes.silent, 2), out);
    return writeEight(_mm256_extracti128_si256(high, 1), byteOf(lanes.single, 3),
                      byteOf(lanes.silent, 3), out);
}

} // namespace

[[gnu::target("avx2,popcnt")]] AsciiBlocks::Run
AsciiBlocks::convert(const char* p, const char* decidedEnd, const char* textEnd,
                     std::int64_t maxCharacters, char* out) const
{
    Run run;
    const auto reach = static_cast<std::ptrdiff_t>(kBlock + tables_.longestPattern - 1);
    BlockPlan last{0, 0};
    alignas(32) std::uint8_t lastPatterns[kBlock];
    const char* lastAt = p;
    while (decidedEnd - p >= static_cast<std::ptrdiff_t>(kBlock) && textEnd - p >= reach &&
           run.characters + std::int64_t{kBlock} <= maxCharacters) {
        const __m256i bytes = loadBlock(p);
        if (_mm256_movemask_epi8(bytes) != 0)
            break;
        BlockPlan plan{0xFFFFFFFFu, kBlock};
        const Pieces pieces = plainPieces(tables_, bytes);
        Lanes lanes;
        if (tables_.patterns.empty()) {
            lanes = plainLanes(pieces);
        } else {
            const Matches matches = findGroups(tables_, p, bytes);
            takeGroups(matches.spans, plan);
            lanes = withGroups(tables_, pieces, matches.patterns, plan);
            _mm256_store_si256(reinterpret_cast<__m256i*>(lastPatterns), matches.patterns);
        }
        out = writeLanes(lanes, out);
        run.characters += static_cast<std::int32_t>(plan.bytes);
        last = plan;
        lastAt = p;
        p += plan.bytes;
    }
    run.next = p;
    run.out = out;
    if (run.characters > 0) {
        // The last step: the block's last character that no combination took up.
        const std::uint64_t steps = last.starts & ~last.covered;
        const auto at = static_cast<unsigned>(63 - std::countl_zero(steps));
        run.lastStep = lastAt + at;
        run.lastSlot = (last.taken >> at & 1u) != 0
                           ? static_cast<std::uint16_t>(RuleSet::kEmptySlot + lastPatterns[at])
                           : static_cast<std::uint8_t>(lastAt[at]);
    }
    return run;
}

#else

AsciiBlocks::Run AsciiBlocks::convert(const char* p, const char*, const char*, std::int64_t,
                                      char* out) const
{
    Run run;
    run.next = p;
    run.out = out;
    return run;
}

#endif

} // namespace viralon::detail
