#pragma once

#include "conversion/Script.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace viralon {

// One input character (a Unicode code point) and the replacement it gives. The replacement may be
// empty: the character is then dropped.
struct PlainRule
{
    char32_t input;
    std::string_view output;
};

// A group of characters that, when the current character is its first and the following
// characters of the text are the rest, gives one replacement for the whole group.
struct CombinationRule
{
    std::string_view group; // UTF-8, at least two characters
    std::string_view output;
};

// Where a context rule looks besides the current character.
enum class Context : std::uint8_t
{
    AfterCharacter,  // key: the character before, then the current one
    BeforeCharacter, // key: the current character, then the one after
    EndOfWord,       // key: characters that end a word, the current one first
    StartOfWord,     // key: the current character, where it starts a word
    LastOfWord,      // key: the current character, where it ends a word
};

// A replacement that holds only in a context: beside a given neighbour, at the start or the end of
// a word. An EndOfWord rule gives one replacement for all of its key's characters, as a combination
// does, where they follow a letter and no letter follows them (see isWordCharacter); the other
// contexts give the replacement of the current character alone. Context rules are tried after the
// letter combinations: endings first, then the character before (AfterCharacter, then
// StartOfWord), then the one after (BeforeCharacter, then LastOfWord). Keys match exactly,
// case included, unless the case policy says otherwise.
struct ContextRule
{
    Context context;
    std::string_view key; // UTF-8
    std::string_view output;
};

// How capitals are treated.
enum class CasePolicy : std::uint8_t
{
    // Every rule names the exact characters it takes, capitals apart, and gives its replacement
    // exactly as written.
    AsWritten,
    // Rules are written in small letters and match a text's characters whatever their case.
    // The replacement of a capital is written in capitals where its word is (the character after it
    // is a capital letter, or no letter follows and the one before is a capital letter), else
    // with its first letter a capital: "ЩУКА" gives "SHCHUKA", "Щука" "Shchuka", "Я" "Ya". A
    // character without case takes capitals where no small letter is beside it and a capital
    // is (a hard sign written "ʺ" reads back as a capital in "OBʺEKT" and "Dʺ", as a small
    // letter in "Sʺel"); its neighbour after is the character after all that its rule took.
    FollowWord,
};

// A neighbour counts for the capitals of FollowWord by its letterCase (conversion/Script.h).

// Whether the replacement of a capital is written in capitals, between neighbours of these cases.
inline bool capitalInCapitals(LetterCase before, LetterCase after)
{
    return after != LetterCase::None ? after == LetterCase::Capital : before == LetterCase::Capital;
}

// Whether the replacement of a character without case is.
inline bool caselessInCapitals(LetterCase before, LetterCase after)
{
    return (before == LetterCase::Capital || after == LetterCase::Capital) &&
           before != LetterCase::Small && after != LetterCase::Small;
}

// All the rules of one conversion, as tables.
struct RuleTables
{
    std::span<const PlainRule> plain;
    std::span<const CombinationRule> combinations;
    std::span<const ContextRule> context;
    CasePolicy casePolicy = CasePolicy::AsWritten;
};

// The rules of one conversion: plain rules from one character to a replacement, letter-combination
// rules tried in their given order after the plain rule of their first character, and context
// rules. It is data only: it copies the tables it is given and indexes them by character, for
// the pass to look up. How fast a pass runs it is the kernels' business, not the rule set's.
class RuleSet
{
public:
    explicit RuleSet(std::span<const PlainRule> plainRules,
                     std::span<const CombinationRule> combinationRules = {});
    explicit RuleSet(const RuleTables& tables);

    // The copy is a rule set of its own (see identity()).
    RuleSet(const RuleSet& other);
    RuleSet& operator=(const RuleSet&) = delete;

    // The replacement of the plain rule for `input`, or null when no plain rule names it.
    const std::string_view* plainRule(char32_t input) const
    {
        if (input < kIndexed)
            return indexed_[input];
        const auto found = others_.find(input);
        return found == others_.end() ? nullptr : &found->second;
    }

    // A letter combination: the rest of its group after the first character, how many
    // characters that is, and the replacement for the whole group.
    struct Combination
    {
        std::string_view rest;
        std::int32_t extraCharacters;
        std::string_view output;
    };

    // The first combination starting with `input` that `following`, the text after it, goes
    // on with; null if none.
    const Combination* matchCombination(char32_t input, std::string_view following) const;

    bool hasCombinations() const { return !combinations_.empty(); }
    bool hasContextRules() const { return !context_.empty(); }
    CasePolicy casePolicy() const { return casePolicy_; }
    // Whether a character's replacement may depend on the characters around it (context rules, or
    // capitals that follow the word): such rule sets are run one step at a time.
    bool looksAround() const { return hasContextRules() || casePolicy_ == CasePolicy::FollowWord; }

    // The rules as given, for whoever compiles them into tables of their own.
    const std::vector<PlainRule>& plainRules() const { return plain_; }
    const std::vector<CombinationRule>& combinationRules() const { return combinationRules_; }
    const std::vector<ContextRule>& contextRules() const { return context_; }

    // Most characters a rule looks at beyond the current one.
    std::int32_t longestLookahead() const { return longestLookahead_; }
    // Upper bound of output bytes per input byte.
    std::size_t growthFactor() const { return growthFactor_; }

    // Tells rule sets apart for as long as they live, also two at the same address one after
    // the other: for caches of what is compiled from a rule set.
    std::uint64_t identity() const { return identity_; }

private:
    // Characters below this (all of ASCII and Cyrillic) are looked up directly.
    static constexpr char32_t kIndexed = 0x800;

    void keep(const RuleTables& tables);
    void index();
    void indexCombinations();
    void noteGrowth(std::size_t inputBytes, std::size_t outputBytes);

    // Every key and replacement, copied: the tables given may not outlive the rule set.
    std::deque<std::string> texts_;
    std::vector<PlainRule> plain_;
    std::vector<CombinationRule> combinationRules_;
    std::vector<ContextRule> context_;
    CasePolicy casePolicy_ = CasePolicy::AsWritten;

    std::vector<const std::string_view*> indexed_;
    std::unordered_map<char32_t, std::string_view> others_;
    std::vector<std::uint16_t> firstCombination_; // per indexed character, into combinations_
    std::vector<std::uint16_t> combinationCount_;
    std::vector<Combination> combinations_; // grouped by first character, in given order
    std::int32_t longestLookahead_ = 0;
    std::size_t growthFactor_ = 1;
    std::uint64_t identity_;
};

} // namespace viralon
