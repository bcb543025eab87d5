#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viralon {
class RuleSet;
}

namespace viralon::kernels {

// A rule set's replacements in the form the kernels look them up: a fixed 16-byte slot for every
// one- and two-byte character (all of ASCII and Cyrillic), and the letter combinations as
// byte patterns.
class ReplacementTable
{
public:
    explicit ReplacementTable(const RuleSet& rules);

    // A replacement in a fixed 16-byte slot, so a writer can copy the whole slot in one move.
    struct ReplacementSlot
    {
        std::array<char, 15> bytes{};
        std::uint8_t size = 0;
    };
    static_assert(sizeof(ReplacementSlot) == 16);

    // Slots by code point: the replacement of the character's plain rule or, where none names it,
    // the character itself.
    static constexpr char32_t kTableSize = 0x800;
    // After those: an empty slot, for a byte that writes nothing, then the replacement of each
    // group pattern (below), in their order.
    static constexpr std::uint16_t kEmptySlot = kTableSize;
    const ReplacementSlot* slots() const { return slots_.data(); }

    // The same replacements packed in four bytes, for a writer that moves a replacement in one
    // 32-bit store: up to three bytes, then the size. Null when some replacement is longer.
    static constexpr std::size_t kMaxUnitReplacement = 3;
    const std::uint32_t* units() const { return units_.empty() ? nullptr : units_.data(); }

    // A letter combination's whole group as bytes, for a kernel that finds the groups of a
    // block all at once. Its replacement is in slot kEmptySlot + 1 + its index.
    struct GroupPattern
    {
        static constexpr std::size_t kMaxBytes = 4;
        std::array<char, kMaxBytes> bytes{};
        std::size_t size = 0;
    };
    // The combinations that can ever match, shortest first. One whose group starts with the
    // group of an earlier combination never does, since that one is tried first and matches
    // too; so where several patterns match at one place, the longest is the one taken.
    const std::vector<GroupPattern>& groupPatterns() const { return patterns_; }
    std::size_t longestPattern() const { return longestPattern_; } // 1 when there are none
    bool hasCombinations() const { return hasCombinations_; }

    // Empty, or why some rule does not fit the table: a kernel built on it then declines.
    const std::string& unfit() const { return unfit_; }

private:
    void addPlainReplacements(const RuleSet& rules);
    void addGroupPatterns(const RuleSet& rules);
    void packUnits();
    ReplacementSlot slotFor(std::string_view replacement);

    std::vector<ReplacementSlot> slots_;
    std::vector<std::uint32_t> units_;
    std::vector<GroupPattern> patterns_;
    std::size_t longestPattern_ = 1;
    bool hasCombinations_ = false;
    std::string unfit_;
};

} // namespace viralon::kernels
