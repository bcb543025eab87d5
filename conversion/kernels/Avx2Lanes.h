#pragma once

// Vector helpers for the steps that take 32 bytes at a time with AVX2: each byte of a block
// becomes a lane of up to two output bytes, and the lanes are packed and stored 16 bytes at a
// time. Every function carries the AVX2 target itself, so that the files using them need no
// special compiler options and run anywhere; callers check the core first.

#include "conversion/kernels/AsciiBlocks.h"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define VIRALON_AVX2 [[gnu::target("avx2,popcnt"), gnu::always_inline]] inline

namespace viralon::kernels::avx2 {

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
// replacement is shorter than it) has its byte dropped by a second shuffle; any others are closed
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

// Which of eight rows of 16 each byte's index picks, by its bits 4, 5 and 6, as masks for
// blendv, which reads the top bit of each byte (a 16-bit shift moves each byte's own bit there).
struct RowPicks
{
    __m256i bit4;
    __m256i bit5;
    __m256i bit6;
};

VIRALON_AVX2 RowPicks rowPicks(__m256i index)
{
    return {_mm256_slli_epi16(index, 3), _mm256_slli_epi16(index, 2), _mm256_slli_epi16(index, 1)};
}

// Each byte's entry in one row by the index's low nibble; 0 where the index has bit 7 set
// (pshufb clears such a byte).
VIRALON_AVX2 __m256i lookUpRow(const std::uint8_t (&bytes)[16], __m256i index)
{
    return _mm256_shuffle_epi8(row(bytes), index);
}

// Each byte's entry in rows 4 * half to 4 * half + 3, by the index's low nibble and its bits 4
// and 5; 0 where the index has bit 7 set.
VIRALON_AVX2 __m256i lookUpHalf(const std::uint8_t (&rows)[8][16], unsigned half, __m256i index,
                                const RowPicks& picks)
{
    const std::uint8_t(&r0)[16] = rows[4 * half];
    const std::uint8_t(&r1)[16] = rows[4 * half + 1];
    const std::uint8_t(&r2)[16] = rows[4 * half + 2];
    const std::uint8_t(&r3)[16] = rows[4 * half + 3];
    return _mm256_blendv_epi8(
        _mm256_blendv_epi8(lookUpRow(r0, index), lookUpRow(r1, index), picks.bit4),
        _mm256_blendv_epi8(lookUpRow(r2, index), lookUpRow(r3, index), picks.bit4), picks.bit5);
}

// Each byte's entry in all eight rows by its index's seven low bits; 0 where bit 7 is set.
VIRALON_AVX2 __m256i lookUp(const std::uint8_t (&rows)[8][16], __m256i index, const RowPicks& picks)
{
    return _mm256_blendv_epi8(lookUpHalf(rows, 0, index, picks), lookUpHalf(rows, 1, index, picks),
                              picks.bit6);
}

// The first and second bytes of each ASCII character's replacement, from the halves of the table
// that are looked up; the characters of the other half are themselves. What the lanes of
// bytes of 0x80 and up hold is left unsaid: the caller writes its own there.
struct Replacements
{
    __m256i first;
    __m256i second;
};

VIRALON_AVX2 Replacements plainReplacements(const AsciiRows& rows, __m256i bytes)
{
    Replacements replacements{bytes, _mm256_setzero_si256()};
    if (!rows.halfLooked[0] && !rows.halfLooked[1])
        return replacements;
    const RowPicks picks = rowPicks(bytes);
    for (unsigned half = 0; half < 2; ++half) {
        if (!rows.halfLooked[half])
            continue;
        // The looked-up entry where the byte is in this half (bit 6 clear for rows 0 to 3).
        const __m256i first = lookUpHalf(rows.first, half, bytes, picks);
        const __m256i second = lookUpHalf(rows.second, half, bytes, picks);
        replacements.first = half == 0 ? _mm256_blendv_epi8(first, replacements.first, picks.bit6)
                                       : _mm256_blendv_epi8(replacements.first, first, picks.bit6);
        replacements.second = half == 0
                                  ? _mm256_blendv_epi8(second, replacements.second, picks.bit6)
                                  : _mm256_blendv_epi8(replacements.second, second, picks.bit6);
    }
    return replacements;
}

} // namespace viralon::kernels::avx2
