#pragma once

#include "ConversionState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace viralon {

namespace detail {
class AsciiBlocks;
class TwoByteBlocks;
} // namespace detail

// One input character (a Unicode code point) and the piece it gives.
struct PlainRule
{
    char32_t input;
    std::string_view output;
};

// A group of characters that, when the current character is its first and the following
// characters of the text are the rest, gives one piece for the whole group.
struct CombinationRule
{
    std::string_view group; // UTF-8, at least two characters
    std::string_view output;
};

// A table from one input character to an output piece, plus letter-combination rules that are
// tried, in their given order, after the plain rule of their first character.
class RuleSet
{
public:
    explicit RuleSet(std::span<const PlainRule> plainRules,
                     std::span<const CombinationRule> combinationRules = {});

    // A piece in a fixed 16-byte slot, so a writer can copy the whole slot in one move.
    struct PieceSlot
    {
        std::array<char, 15> bytes{};
        std::uint8_t size = 0;

        std::string_view piece() const { return {bytes.data(), size}; }
    };
    static_assert(sizeof(PieceSlot) == 16);

    // Every one- and two-byte character (all of ASCII and Cyrillic) has a slot: the piece its
    // rule gives or, for a character no rule names, the character itself. Characters beyond
    // the table are never named.
    static constexpr char32_t kTableSize = 0x800;
    // After the table's slots: an empty one, for a byte that writes nothing, then one for the
    // piece of each group pattern (below), in their order.
    static constexpr std::uint16_t kEmptySlot = kTableSize;
    const PieceSlot* pieceSlots() const { return slots_.data(); }

    // The same pieces packed in four bytes, for a writer that moves a character's piece in
    // one 32-bit store: up to three bytes, then the size. Empty when some piece is longer.
    static constexpr std::size_t kMaxUnitPiece = 3;
    const std::uint32_t* pieceUnits() const { return units_.empty() ? nullptr : units_.data(); }

    bool hasCombinations() const { return !combinations_.empty(); }

    // A cheap test before applyCombinations compares whole groups: a letter combination may
    // start with `input` < kTableSize followed by the byte `next` only if
    // followers()[triggers()[input] * 256 + next] is set (row 0 is all clear).
    const std::uint8_t* triggers() const { return triggers_.data(); }
    const std::uint8_t* followers() const { return followers_.data(); }

    // The letter combinations that start with state.CurrentChar (code point `input`), tried in
    // order on the characters from byte `following` of SourceText. On a match, sets Piece,
    // moves Position past the characters used and returns their length in bytes; else 0.
    std::size_t applyCombinations(ConversionState& state, char32_t input,
                                  std::size_t following) const;

    // A letter combination: the rest of its group after the first character, how many
    // characters that is, and the piece for the whole group.
    struct Combination
    {
        std::string_view rest;
        std::int32_t extraCharacters;
        PieceSlot output;
    };

    // The first combination starting with `input` (< kTableSize) that `following`, the text
    // after it, goes on with; null if none.
    const Combination* matchCombination(char32_t input, std::string_view following) const
    {
        const Range range = ranges_[input];
        for (std::size_t i = range.first; i < std::size_t{range.first} + range.count; ++i) {
            if (startsWith(following, combinations_[i].rest))
                return &combinations_[i];
        }
        return nullptr;
    }

    // A letter combination's whole group as bytes, for a writer that finds the groups of a
    // block of text all at once. Its piece is in slot kEmptySlot + 1 + its index.
    struct GroupPattern
    {
        static constexpr std::size_t kMaxBytes = 4;
        std::array<char, kMaxBytes> bytes{};
        std::size_t size = 0;
    };
    // The combinations that can ever match, shortest first. One whose group starts with the
    // group of an earlier combination never does, since that one is tried first and matches
    // too; so where several patterns match at one place, the longest is the one taken. Empty
    // when some group is longer than kMaxBytes: such a rule set goes character by character.
    const std::vector<GroupPattern>& groupPatterns() const { return patterns_; }
    // Bytes of the longest pattern, 1 when there are none.
    std::size_t longestPattern() const { return longestPattern_; }

    // The steps for runs of ASCII 32 characters at a time, where the rule set and the core
    // allow them; else null.
    const detail::AsciiBlocks* asciiBlocks() const;
    // The same for runs of ASCII and two-byte characters, for rule sets without combinations.
    const detail::TwoByteBlocks* twoByteBlocks() const;

    std::size_t plainRuleCount() const { return plainRuleCount_; }
    std::size_t combinationRuleCount() const { return combinations_.size(); }

    // Most characters a combination uses beyond its first one.
    std::int32_t longestLookahead() const { return longestLookahead_; }
    // Upper bound of output bytes per input byte.
    std::size_t growthFactor() const { return growthFactor_; }

private:
    struct Range
    {
        std::uint8_t first = 0; // into combinations_
        std::uint8_t count = 0;
    };

    // The groups are a few bytes long: a plain loop beats a call to memcmp.
    static bool startsWith(std::string_view text, std::string_view prefix)
    {
        if (prefix.size() > text.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (text[i] != prefix[i])
                return false;
        }
        return true;
    }

    void addPlainRule(const PlainRule& rule);
    void addCombinations(std::span<const CombinationRule> rules);
    void addGroupPatterns(std::span<const CombinationRule> rules);
    void noteGrowth(std::size_t inputBytes, std::size_t outputBytes);

    void packUnits();

    std::vector<PieceSlot> slots_;
    std::vector<std::uint32_t> units_;
    std::vector<bool> named_;
    std::vector<Range> ranges_;             // each character's combinations
    std::vector<Combination> combinations_; // grouped by first character, in given order
    std::vector<std::uint8_t> triggers_;    // per character: its row of followers_, 0 for none
    std::vector<std::uint8_t> followers_;   // 256 a row: the bytes that may follow
    std::shared_ptr<const detail::AsciiBlocks> asciiBlocks_;
    std::shared_ptr<const detail::TwoByteBlocks> twoByteBlocks_;
    std::vector<GroupPattern> patterns_;
    std::size_t longestPattern_ = 1;
    std::size_t plainRuleCount_ = 0;
    std::int32_t longestLookahead_ = 0;
    std::size_t growthFactor_ = 1;
};

} // namespace viralon
