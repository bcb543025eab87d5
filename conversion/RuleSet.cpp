#include "RuleSet.h"

#include "Utf8.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace viralon {

namespace {

std::runtime_error ruleError(const std::string& what)
{
    return std::runtime_error("rule table: " + what);
}

std::size_t utf8Length(char32_t c)
{
    std::string encoded;
    utf8::append(encoded, c);
    return encoded.size();
}

} // namespace

RuleSet::RuleSet(std::span<const PlainRule> plainRules,
                 std::span<const CombinationRule> combinationRules)
    : table_(kTableSize)
{
    for (const PlainRule& rule : plainRules)
        addPlainRule(rule);
    addCombinations(combinationRules);
}

void RuleSet::addPlainRule(const PlainRule& rule)
{
    if (rule.input >= kTableSize)
        throw ruleError("input character outside the lookup table");
    if (rule.output.empty() || rule.output.size() > kPieceSlot)
        throw ruleError("output piece of unsupported length");
    Entry& entry = table_[rule.input];
    if (entry.size != 0)
        throw ruleError("a character is named twice");
    std::copy(rule.output.begin(), rule.output.end(), entry.bytes.begin());
    entry.size = static_cast<std::uint8_t>(rule.output.size());
    ++plainRuleCount_;
    noteGrowth(utf8Length(rule.input), rule.output.size());
}

void RuleSet::addCombinations(std::span<const CombinationRule> rules)
{
    // Keep the given order, grouped by first character, so each character tries only its own.
    for (char32_t first = 0; first < kTableSize; ++first) {
        Entry& entry = table_[first];
        entry.firstCombination = static_cast<std::uint16_t>(combinations_.size());
        for (const CombinationRule& rule : rules) {
            const utf8::Character head = utf8::decode(rule.group.data(), rule.group.data() +
                                                                             rule.group.size());
            if (head.codePoint != first)
                continue;
            const std::string_view rest = rule.group.substr(head.length);
            const auto extra = static_cast<std::int32_t>(utf8::countCharacters(rest));
            if (extra == 0 || rule.output.empty() || rule.output.size() > kPieceSlot)
                throw ruleError("malformed letter combination");
            Combination& combination = combinations_.emplace_back();
            combination.rest = rest;
            combination.extraCharacters = extra;
            std::copy(rule.output.begin(), rule.output.end(), combination.output.begin());
            combination.outputSize = static_cast<std::uint8_t>(rule.output.size());
            ++entry.combinationCount;
            longestLookahead_ = std::max(longestLookahead_, extra);
            noteGrowth(rule.group.size(), rule.output.size());
        }
    }
    const auto placed = combinations_.size();
    if (placed != rules.size())
        throw ruleError("letter combination starting outside the lookup table");
}

void RuleSet::noteGrowth(std::size_t inputBytes, std::size_t outputBytes)
{
    growthFactor_ = std::max(growthFactor_, (outputBytes + inputBytes - 1) / inputBytes);
}

std::size_t RuleSet::applyCombinations(ConversionState& state, const Entry& entry,
                                       std::size_t following) const
{
    const std::string_view after = std::string_view(state.SourceText).substr(following);
    const auto begin = combinations_.begin() + entry.firstCombination;
    for (auto it = begin; it != begin + entry.combinationCount; ++it) {
        if (after.starts_with(it->rest)) {
            state.Piece = std::string_view(it->output.data(), it->outputSize);
            ConsumeFollowing(state, it->extraCharacters);
            return it->rest.size();
        }
    }
    return 0;
}

} // namespace viralon
