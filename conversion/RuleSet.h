#pragma once

#include "ConversionState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace viralon {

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

    // Step 3 of a character: sets state.Piece for state.CurrentChar (whose code point is
    // `input`) and, when a combination matches, moves Position past what it used. `following`
    // is the byte offset in SourceText just after CurrentChar. Returns the number of bytes the
    // combination used beyond CurrentChar (0 if none).
    std::size_t apply(ConversionState& state, char32_t input, std::size_t following) const
    {
        if (input >= kTableSize)
            return 0;
        const Entry& entry = table_[input];
        if (entry.size != 0)
            state.Piece = std::string_view(entry.bytes.data(), entry.size);
        if (entry.combinationCount == 0)
            return 0;
        return applyCombinations(state, entry, following);
    }

    std::size_t plainRuleCount() const { return plainRuleCount_; }
    std::size_t combinationRuleCount() const { return combinations_.size(); }

    // Most characters a combination uses beyond its first one.
    std::int32_t longestLookahead() const { return longestLookahead_; }
    // Upper bound of output bytes per input byte.
    std::size_t growthFactor() const { return growthFactor_; }
    // Pieces are stored in fixed slots; a writer may copy a whole slot at a time.
    static constexpr std::size_t kPieceSlot = 14;

private:
    // Code points below this are looked up directly; the rule sets name nothing above Cyrillic.
    static constexpr char32_t kTableSize = 0x500;

    struct Entry
    {
        std::array<char, kPieceSlot> bytes{};
        std::uint8_t size = 0;
        std::uint8_t combinationCount = 0;
        std::uint16_t firstCombination = 0;
    };

    struct Combination
    {
        std::string_view rest; // the group after its first character
        std::int32_t extraCharacters;
        std::array<char, kPieceSlot> output{};
        std::uint8_t outputSize = 0;
    };

    std::size_t applyCombinations(ConversionState& state, const Entry& entry,
                                  std::size_t following) const;
    void addPlainRule(const PlainRule& rule);
    void addCombinations(std::span<const CombinationRule> rules);
    void noteGrowth(std::size_t inputBytes, std::size_t outputBytes);

    std::vector<Entry> table_;
    std::vector<Combination> combinations_; // grouped by first character, in given order
    std::size_t plainRuleCount_ = 0;
    std::int32_t longestLookahead_ = 0;
    std::size_t growthFactor_ = 1;
};

} // namespace viralon
