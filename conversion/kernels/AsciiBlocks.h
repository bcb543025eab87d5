#pragma once

#include "conversion/kernels/Kernel.h"
#include "conversion/kernels/ReplacementTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viralon::kernels {

// The replacements of the ASCII characters in eight rows of 16, for lookups in vector registers: a
// replacement's first byte and its second (0 for a replacement of one byte). A half of the table
// (rows 0 to 3, 4 to 7) whose characters are all themselves is left out of the lookups.
struct AsciiRows
{
    alignas(16) std::uint8_t first[8][16]{};
    alignas(16) std::uint8_t second[8][16]{};
    bool halfLooked[2]{};
};

// Whether the core runs the 32-byte kernels: AVX2 and popcnt, checked once.
bool coreHasAvx2();

// Empty, or why not: the ASCII replacements must be one or two bytes, the second not NUL.
std::string buildAsciiRows(const ReplacementTable& table, AsciiRows& rows);

// Whether the 32 bytes at `at`, all before `decidedEnd`, are ASCII.
bool asciiBlockAt(const char* at, const char* decidedEnd);

// Long runs of ASCII text, 32 characters at a time, on x86 cores with AVX2: each character's
// replacement is looked up in registers (pshufb on rows of 16 characters), letter combinations are
// found by their byte patterns, and the replacements are packed and stored 16 bytes at a time.
// It serves rule sets whose ASCII replacements are one or two bytes (the second not NUL) and whose
// combinations, at most 15 groups of at most 3 ASCII bytes, give no more bytes than their
// group has: then each byte of a group writes at most one byte of the group's replacement.
class AsciiBlocks final : public Kernel
{
public:
    static constexpr std::size_t kBlock = 32;
    static constexpr std::string_view kName = "avx2-ascii";

    static Compiled compile(const ReplacementTable& table);

    std::string_view name() const override { return kName; }
    bool mayStartAt(const char* at, const TextBounds& bounds) const override;
    // Converts while a whole block is ASCII and leaves room to read the longest pattern's
    // bytes before the text's end.
    BlockRun run(const char* at, const TextBounds& bounds, char* out,
                 std::span<const Kernel* const> preferred) const override;

    // The parts of the tables, for the vector code.
    struct Pattern
    {
        std::array<std::uint8_t, 3> bytes{};
        std::size_t size = 0;
    };
    struct Tables
    {
        AsciiRows ascii;
        std::vector<Pattern> patterns; // RuleSet::groupPatterns, in order
        // Patterns found by nibbles: pattern k is bit k % 8 of set k / 8. For byte j of a
        // pattern, the bits of the patterns whose byte j has a given low (high) nibble; all
        // of them past a pattern's end.
        std::size_t patternSets = 0;
        alignas(16) std::uint8_t lowNibble[2][3][16]{};
        alignas(16) std::uint8_t highNibble[2][3][16]{};
        // 1 + the pattern of a set's highest bit, by the low and the high nibble of the bits.
        alignas(16) std::uint8_t highestLow[2][16]{};
        alignas(16) std::uint8_t highestHigh[2][16]{};
        std::uint8_t threeByteBits[2]{}; // the patterns of three bytes
        // Patterns in pairs of all capitals and all small letters are found as one set of the
        // small ones, letter case folded; the case of the first byte then picks, by 1 + the
        // index in that set, 1 + the index of the pattern in `patterns`.
        bool folded = false;
        alignas(16) std::uint8_t smallPattern[16]{};
        alignas(16) std::uint8_t capitalPattern[16]{};
        // By 1 + pattern index: the byte its group's k-th byte writes, and 0xFF where it
        // writes nothing.
        alignas(16) std::uint8_t groupByte[3][16]{};
        alignas(16) std::uint8_t groupSilent[3][16]{};
        std::size_t longestPattern = 1;
    };

private:
    AsciiBlocks() = default;
    std::string build(const ReplacementTable& table);
    void buildNibbleTables();
    bool foldLetterCase(std::vector<std::size_t>& small);

    Tables tables_;
};

} // namespace viralon::kernels
