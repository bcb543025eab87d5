#include "conversion/kernels/Sse2Blocks.h"

#include "conversion/Utf8.h"

#include <algorithm>
#include <cstring>

namespace viralon::kernels {

namespace {

// Every replacement starts a 16-byte slot: copy the whole slot in one move and let the next
// replacement overwrite what lies past this one.
constexpr std::size_t kSlotCopy = sizeof(ReplacementTable::ReplacementSlot);
static_assert(kSlotCopy <= kOutputSlack);

unsigned char byteAt(const char* p)
{
    return static_cast<unsigned char>(*p);
}

} // namespace

Compiled Sse2Blocks::compile(const ReplacementTable& table)
{
    if (!table.unfit().empty())
        return declined(table.unfit());
    return {std::unique_ptr<const Kernel>(new Sse2Blocks(table)), {}};
}

Sse2Blocks::Sse2Blocks(const ReplacementTable& table)
    : table_(table), blockReach_(static_cast<std::ptrdiff_t>(kBlock + table.longestPattern() - 1))
{
    if (table.hasCombinations())
        groups_.emplace(table.groupPatterns());
}

// Whether a block starts at `p`: 16 bytes of ASCII and two-byte characters, with room to read
// as far past it as the longest pattern reaches, and the byte before it (which tells whether
// the block starts inside a character).
bool Sse2Blocks::blockAt(const char* p, const TextBounds& bounds, unsigned& starts) const
{
    return p > bounds.begin && bounds.end - p >= blockReach_ &&
           bounds.decidedEnd - p >= static_cast<std::ptrdiff_t>(kBlock) &&
           utf8::detail::simpleBlockStarts(p, starts);
}

bool Sse2Blocks::mayStartAt(const char* at, const TextBounds& bounds) const
{
    unsigned starts = 0;
    return blockAt(at, bounds, starts);
}

// The blocks from `at` on, each all at once: each byte writes one slot, the empty one where it
// adds nothing. Each block is read before the one before it is written: a store whose address
// waits on a load holds up every later load on cores that don't let a load pass a store of
// unknown address, so reading first lets the blocks overlap.
BlockRun Sse2Blocks::run(const char* at, const TextBounds& bounds, char* out,
                         std::span<const Kernel* const> preferred) const
{
    BlockRun result{at, out};
    unsigned starts = 0;
    if (!blockAt(at, bounds, starts))
        return result;
    const auto handBack = [&](const char* next) {
        return std::any_of(preferred.begin(), preferred.end(),
                           [&](const Kernel* k) { return k->mayStartAt(next, bounds); });
    };
    PreparedBlock prepared[2];
    std::size_t current = 0;
    prepare(prepared[current], at, starts);
    for (;;) {
        PreparedBlock& block = prepared[current];
        const char* const next = block.at + block.plan.bytes;
        if (handBack(next) || !blockAt(next, bounds, starts)) {
            result.out = write(block, result.out);
            result.next = next;
            return result;
        }
        prepare(prepared[current ^ 1], next, starts);
        result.out = write(block, result.out);
        current ^= 1;
    }
}

void Sse2Blocks::prepare(PreparedBlock& block, const char* p, unsigned starts) const
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    block.at = p;
    block.plan = BlockPlan{starts, kBlock};
    // A lead byte that ends the block goes with the next one. Half of all blocks of Cyrillic
    // end so, at random: no branch.
    const unsigned leadAtEnd = byteAt(p + kBlock - 1) >= 0xC0 ? 1 : 0;
    block.plan.starts &= ~(std::uint64_t{leadAtEnd} << (kBlock - 1));
    block.plan.bytes = kBlock - leadAtEnd;
    BlockLanes slots = plainSlots(bytes);
    if (groups_)
        slots = withCombinations(p, slots, block.plan);
    _mm_store_si128(reinterpret_cast<__m128i*>(block.slots), slots.low);
    _mm_store_si128(reinterpret_cast<__m128i*>(block.slots + 8), slots.high);
}

char* Sse2Blocks::write(PreparedBlock& block, char* out) const
{
    return table_.units() != nullptr ? writeUnits(block, out) : writeSlots(block, out);
}

// Each replacement in one 32-bit store, all loads first, so that no store address waits on a load
// made after an earlier store. The slot numbers are read back from memory: taking them out of
// the vector register one by one (pextrw) costs several times as much on common x86 cores.
char* Sse2Blocks::writeUnits(PreparedBlock& block, char* out) const
{
    asm("" : "+m"(block.slots));
    const std::uint32_t* const units = table_.units();
    std::uint32_t unit[kBlock];
#pragma GCC unroll 16
    for (std::size_t i = 0; i < kBlock; ++i)
        unit[i] = units[block.slots[i]];
#pragma GCC unroll 16
    for (std::size_t i = 0; i < kBlock; ++i) {
        std::memcpy(out, &unit[i], sizeof unit[i]);
        out += unit[i] >> 24;
    }
    return out;
}

// Replacements too long for a unit: each slot whole.
char* Sse2Blocks::writeSlots(const PreparedBlock& block, char* out) const
{
    for (std::size_t i = 0; i < kBlock; ++i) {
        const ReplacementTable::ReplacementSlot& slot = table_.slots()[block.slots[i]];
        std::memcpy(out, &slot, kSlotCopy);
        out += slot.size;
    }
    return out;
}

// The slots of a block with its letter combinations: a combination's replacement at its first byte,
// nothing for the bytes it takes up.
BlockLanes Sse2Blocks::withCombinations(const char* p, BlockLanes slots, BlockPlan& plan) const
{
    const GroupMatches matches = groups_->find(p);
    takeGroups(matches.spans, plan);
    const __m128i zero = _mm_setzero_si128();
    const __m128i empty = _mm_set1_epi16(ReplacementTable::kEmptySlot);
    const BlockLanes taken = maskLanes(static_cast<unsigned>(plan.taken));
    const BlockLanes covered = maskLanes(static_cast<unsigned>(plan.covered));
    const auto half = [&](__m128i plain, __m128i pattern, __m128i isTaken, __m128i isCovered) {
        return select(isCovered, empty, select(isTaken, _mm_add_epi16(pattern, empty), plain));
    };
    return {half(slots.low, _mm_unpacklo_epi8(matches.patterns, zero), taken.low, covered.low),
            half(slots.high, _mm_unpackhi_epi8(matches.patterns, zero), taken.high, covered.high)};
}

} // namespace viralon::kernels
