#pragma once

#include "conversion/kernels/BlockScan.h"
#include "conversion/kernels/Kernel.h"
#include "conversion/kernels/ReplacementTable.h"

#include <optional>

namespace viralon::kernels {

// Text of ASCII and two-byte characters (Cyrillic among them) 16 bytes at a time with SSE2,
// which every x86-64 core has: the slot each byte writes is worked out for the whole block at
// once, the letter combinations' too, and the replacements are then copied one by one.
class Sse2Blocks final : public Kernel
{
public:
    static constexpr std::string_view kName = "sse2-blocks";

    static Compiled compile(const ReplacementTable& table);

    std::string_view name() const override { return kName; }
    bool mayStartAt(const char* at, const TextBounds& bounds) const override;
    BlockRun run(const char* at, const TextBounds& bounds, char* out,
                 std::span<const Kernel* const> preferred) const override;

private:
    explicit Sse2Blocks(const ReplacementTable& table);

    // A block read and planned: what each byte writes.
    struct PreparedBlock
    {
        const char* at;
        BlockPlan plan;
        alignas(16) std::uint16_t slots[kBlock];
    };

    bool blockAt(const char* p, const TextBounds& bounds, unsigned& starts) const;
    void prepare(PreparedBlock& block, const char* p, unsigned starts) const;
    BlockLanes withCombinations(const char* p, BlockLanes slots, BlockPlan& plan) const;
    char* write(PreparedBlock& block, char* out) const;
    char* writeUnits(PreparedBlock& block, char* out) const;
    char* writeSlots(const PreparedBlock& block, char* out) const;

    const ReplacementTable& table_;
    std::optional<GroupFinder> groups_;
    std::ptrdiff_t blockReach_;
};

} // namespace viralon::kernels
