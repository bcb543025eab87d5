#pragma once

// Vector helpers for the steps that take 32 bytes at a time with AVX2: each byte of a block
// becomes a lane of up to two output bytes, and the lanes are packed and stored 16 bytes at a
// time. Every function carries the AVX2 target itself, so that the files using them need no
// special compiler options and run anywhere; callers check the core first.

#include "AsciiBlocks.h"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define VIRALON_AVX2 [[gnu::target("avx2,popcnt"), gnu::always_inline]] inline

namespace viralon::detail::avx2 {

// How to pack eight two-byte lanes where bit k of the index says lane k holds one byte only.
struct LaneOrders
{
    alignas(16) std::uint8_t order[256][16];
};

// Byte orders that drop byte k of sixteen.
inline constexpr LaneOrders kDropByte = [] {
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

// Byte orders that keep the two-byte lanes not set in the index, closed up.
inline constexpr LaneOrders kKeepLanes = [] {
    LaneOrders orders{};
    for (unsigned silent = 0; silent < 256; ++silent) {
        unsigned to = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((silent >> lane & 1u) == 0) {
                orders.order[silent][to++] = static_cast<std::uint8_t>(2 * lane);
                orders.order[silent][to++] = static_cast<std::uint8_t>(2 * lane + 1);
            }
        }
        while (to < 16)
            orders.order[silent][to++] = 0x80;
    }
    return orders;
}();

inline constexpr LaneOrders kLaneOrders = [] {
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

inline std::uint32_t bitsOf(int mask)
{
    return static_cast<std::uint32_t>(mask);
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
// piece is shorter than it) has its byte dropped by a second shuffle; any others are closed
// up first. A lane's second byte is zero where it holds one byte.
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
    // Close up the lanes that write something, then pack those as above; which of them hold
    // one byte is read off the closed-up lanes, whose second byte is then zero.
    const __m128i kept = _mm_shuffle_epi8(
        pairs, _mm_load_si128(reinterpret_cast<const __m128i*>(kKeepLanes.order[silent])));
    const __m128i secondZero =
        _mm_cmpeq_epi16(_mm_and_si128(kept, _mm_set1_epi16(-256)), _mm_setzero_si128());
    const auto keptSingle =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(secondZero, secondZero))) & 0xFFu;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packEight(kept, keptSingle));
    const unsigned lanes = 8 - static_cast<unsigned>(__builtin_popcount(silent));
    return out + 2 * lanes - static_cast<unsigned>(__builtin_popcount(single & ~silent & 0xFFu));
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

// Writes each block's lanes only once the next block is worked out: a load does not pass a
// store whose address is still being worked out, and a block's stores wait on all of its
// work, so writing at once would hold up everything the next block reads.
class DeferredWriter
{
public:
    explicit DeferredWriter(char* out) : out_(out) {}

    VIRALON_AVX2 void add(const Lanes& lanes)
    {
        if (pending_)
            out_ = writeLanes(lanes_, out_);
        lanes_ = lanes;
        pending_ = true;
    }

    // One past the last byte written.
    VIRALON_AVX2 char* finish()
    {
        if (pending_)
            out_ = writeLanes(lanes_, out_);
        pending_ = false;
        return out_;
    }

private:
    char* out_;
    Lanes lanes_{};
    bool pending_ = false;
};

// The first and second bytes of each ASCII character's piece, from the rows that are looked
// up; the other characters are themselves. Bytes of 0x80 and up get nothing from the lookups
// and are left as they are.
struct Pieces
{
    __m256i first;
    __m256i second;
};

VIRALON_AVX2 Pieces plainPieces(const AsciiRows& rows, __m256i bytes)
{
    const __m256i highNibble =
        _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
    const __m256i looked = _mm256_shuffle_epi8(row(rows.rowLooked), highNibble);
    Pieces pieces{_mm256_andnot_si256(looked, bytes), _mm256_setzero_si256()};
    for (const unsigned r : rows.lookupRows) {
        // Zero, and so no lookup, for characters of other rows: pshufb clears a byte whose
        // index has bit 7 set.
        const __m256i index =
            _mm256_adds_epu8(_mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(r << 4))),
                             _mm256_set1_epi8(0x70));
        pieces.first =
            _mm256_or_si256(pieces.first, _mm256_shuffle_epi8(row(rows.first[r]), index));
        pieces.second =
            _mm256_or_si256(pieces.second, _mm256_shuffle_epi8(row(rows.second[r]), index));
    }
    return pieces;
}

} // namespace viralon::detail::avx2
