#pragma once

#include "conversion/kernels/AsciiBlocks.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viralon::kernels {

// The steps for long runs of text made of ASCII and two-byte characters (Cyrillic among
// them), 32 bytes at a time, on x86 cores with AVX2. Each byte becomes a lane of up to two
// output bytes: an ASCII character's replacement is looked up by its code, a two-byte character's
// by its second byte under one of at most two first bytes that the rule set names characters
// under (0xD0 and 0xD1 for Russian), and the characters under any other first byte are
// themselves. The lanes are then packed and stored 16 bytes at a time. It serves rule sets
// without letter combinations whose replacements are up to two bytes for ASCII and up to four for
// two-byte characters, with no NUL where a lane's second byte goes.
class TwoByteBlocks final : public Kernel
{
public:
    static constexpr std::size_t kBlock = 32;
    static constexpr std::string_view kName = "avx2-two-byte";

    static Compiled compile(const ReplacementTable& table);

    std::string_view name() const override { return kName; }
    // It tries any text: a block that holds other characters ends the run at once.
    bool mayStartAt(const char*, const TextBounds&) const override { return true; }
    BlockRun run(const char* at, const TextBounds& bounds, char* out,
                 std::span<const Kernel* const> preferred) const override;

    struct Tables
    {
        AsciiRows ascii;
        // By a first byte's low five bits, split by their bit 4: 0 for first bytes whose
        // characters are all themselves, 1 or 2 for the looked-up ones, 0xFF for none of these.
        alignas(16) std::uint8_t leadClass[2][16]{};
        // By (class - 1) * 64 + the second byte's low six bits, in eight rows of 16: the two
        // bytes the second byte's lane writes, and those the first byte's lane writes (for
        // replacements of three or four bytes).
        alignas(16) std::uint8_t tailFirst[8][16]{};
        alignas(16) std::uint8_t tailSecond[8][16]{};
        alignas(16) std::uint8_t headFirst[8][16]{};
        alignas(16) std::uint8_t headSecond[8][16]{};
        bool longReplacements = false; // some replacement has three or four bytes
    };

private:
    TwoByteBlocks() = default;
    std::string build(const ReplacementTable& table);
    std::string addLead(const ReplacementTable& table, unsigned lead, std::uint8_t& looked);

    Tables tables_;
};

} // namespace viralon::kernels
