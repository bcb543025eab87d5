#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace viralon {
class RuleSet;
}

namespace viralon::detail {

// The pieces of the ASCII characters in eight rows of 16, for lookups in vector registers: a
// piece's first byte and its second (0 for a piece of one byte). A half of the table (rows 0
// to 3, 4 to 7) whose characters are all themselves is left out of the lookups.
struct AsciiRows
{
    alignas(16) std::uint8_t first[8][16]{};
    alignas(16) std::uint8_t second[8][16]{};
    bool halfLooked[2]{};
};

// Whether the core runs the 32-byte steps: AVX2 and popcnt, checked once.
bool coreHasAvx2();

// False when some ASCII piece is longer than two bytes or has NUL for its second byte.
bool buildAsciiRows(const RuleSet& rules, AsciiRows& rows);

// What a run of blocks did, for the steps to carry on from.
struct BlockRun
{
    const char* next = nullptr; // where the first character after the run starts
    char* out = nullptr;        // one past the last byte written
    std::int32_t characters = 0;
    const char* lastStep = nullptr; // the last step's CurrentChar
    std::size_t lastLength = 0;     // its bytes
    std::uint16_t lastSlot = 0;     // the slot of its Piece
};

// The steps for long runs of ASCII text, 32 characters at a time, on x86 cores with AVX2: each
// character's piece is looked up in registers (pshufb on rows of 16 characters), letter
// combinations are found by their byte patterns, and the pieces are packed and stored 16
// bytes at a time. It serves rule sets whose ASCII pieces are one or two bytes (the second not
// NUL) and whose combinations, all of ASCII, give no more bytes than their group has: then
// each byte of a group writes at most one byte of the group's piece.
class AsciiBlocks
{
public:
    static constexpr std::size_t kBlock = 32;

    explicit AsciiBlocks(const RuleSet& rules);

    // Whether the rule set fits and the core has the instructions.
    bool usable() const { return usable_; }

    using Run = BlockRun;

    // Converts the blocks from `p` on while a whole block is ASCII, starts before
    // `decidedEnd`, leaves room to read the longest pattern's bytes before `textEnd`, and
    // holds no more than `maxCharacters` characters in all. Writes to `out` with 16 bytes of
    // slack. A run may take no block at all (then characters is 0).
    Run convert(const char* p, const char* decidedEnd, const char* textEnd,
                std::int64_t maxCharacters, char* out) const;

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
    bool build(const RuleSet& rules);
    void buildNibbleTables();
    bool foldLetterCase(std::vector<std::size_t>& small);

    Tables tables_;
    bool usable_ = false;
};

} // namespace viralon::detail
