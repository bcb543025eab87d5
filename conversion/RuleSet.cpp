#include "RuleSet.h"

#include "AsciiBlocks.h"
#include "TwoByteBlocks.h"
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

RuleSet::PieceSlot slotFor(std::string_view piece)
{
    RuleSet::PieceSlot slot;
    if (piece.empty() || piece.size() > slot.bytes.size())
        throw ruleError("output piece of unsupported length");
    std::copy(piece.begin(), piece.end(), slot.bytes.begin());
    slot.size = static_cast<std::uint8_t>(piece.size());
    return slot;
}

} // namespace

RuleSet::RuleSet(std::span<const PlainRule> plainRules,
                 std::span<const CombinationRule> combinationRules)
    : slots_(kTableSize), named_(kTableSize), ranges_(kTableSize), triggers_(kTableSize),
      followers_(256)
{
    for (char32_t c = 0; c < kTableSize; ++c) {
        std::string itself;
        utf8::append(itself, c);
        slots_[c] = slotFor(itself);
    }
    for (const PlainRule& rule : plainRules)
        addPlainRule(rule);
    slots_.emplace_back(); // kEmptySlot
    addCombinations(combinationRules);
    addGroupPatterns(combinationRules);
    packUnits();
    auto asciiBlocks = std::make_shared<const detail::AsciiBlocks>(*this);
    if (asciiBlocks->usable())
        asciiBlocks_ = std::move(asciiBlocks);
    auto twoByteBlocks = std::make_shared<const detail::TwoByteBlocks>(*this);
    if (twoByteBlocks->usable())
        twoByteBlocks_ = std::move(twoByteBlocks);
}

const detail::TwoByteBlocks* RuleSet::twoByteBlocks() const
{
    return twoByteBlocks_.get();
}

const detail::AsciiBlocks* RuleSet::asciiBlocks() const
{
    return asciiBlocks_.get();
}

void RuleSet::packUnits()
{
    for (const PieceSlot& slot : slots_) {
        if (slot.size > kMaxUnitPiece) {
            units_.clear();
            return;
        }
        std::uint32_t unit = std::uint32_t{slot.size} << 24;
        for (std::size_t i = 0; i < slot.size; ++i)
            unit |= std::uint32_t{static_cast<unsigned char>(slot.bytes[i])} << (8 * i);
        units_.push_back(unit);
    }
}

void RuleSet::addPlainRule(const PlainRule& rule)
{
    if (rule.input >= kTableSize)
        throw ruleError("input character outside the lookup table");
    if (named_[rule.input])
        throw ruleError("a character is named twice");
    slots_[rule.input] = slotFor(rule.output);
    named_[rule.input] = true;
    ++plainRuleCount_;
    std::string input;
    utf8::append(input, rule.input);
    noteGrowth(input.size(), rule.output.size());
}

void RuleSet::addCombinations(std::span<const CombinationRule> rules)
{
    if (rules.size() > 255)
        throw ruleError("too many letter combinations");
    // Keep the given order, grouped by first character, so each character tries only its own.
    for (char32_t first = 0; first < kTableSize; ++first) {
        ranges_[first].first = static_cast<std::uint8_t>(combinations_.size());
        for (const CombinationRule& rule : rules) {
            const char* const group = rule.group.data();
            const utf8::Character head = utf8::decode(group, group + rule.group.size());
            if (head.codePoint != first)
                continue;
            const std::string_view rest = rule.group.substr(head.length);
            const auto extra = static_cast<std::int32_t>(utf8::countCharacters(rest));
            if (extra == 0)
                throw ruleError("a letter combination of one character");
            combinations_.push_back({rest, extra, slotFor(rule.output)});
            if (ranges_[first].count++ == 0) {
                triggers_[first] = static_cast<std::uint8_t>(followers_.size() / 256);
                followers_.resize(followers_.size() + 256);
            }
            followers_[triggers_[first] * 256u + static_cast<unsigned char>(rest[0])] = 1;
            longestLookahead_ = std::max(longestLookahead_, extra);
            noteGrowth(rule.group.size(), rule.output.size());
        }
    }
    if (combinations_.size() != rules.size())
        throw ruleError("letter combination starting outside the lookup table");
}

void RuleSet::addGroupPatterns(std::span<const CombinationRule> rules)
{
    std::vector<CombinationRule> live;
    for (const CombinationRule& rule : rules) {
        if (rule.group.size() > GroupPattern::kMaxBytes)
            return;
        const auto shadows = [&](const CombinationRule& earlier) {
            return rule.group.starts_with(earlier.group);
        };
        if (std::none_of(live.begin(), live.end(), shadows))
            live.push_back(rule);
    }
    std::stable_sort(live.begin(), live.end(),
                     [](const auto& a, const auto& b) { return a.group.size() < b.group.size(); });
    for (const CombinationRule& rule : live) {
        GroupPattern pattern;
        std::copy(rule.group.begin(), rule.group.end(), pattern.bytes.begin());
        pattern.size = rule.group.size();
        patterns_.push_back(pattern);
        slots_.push_back(slotFor(rule.output));
        longestPattern_ = std::max(longestPattern_, pattern.size);
    }
}

void RuleSet::noteGrowth(std::size_t inputBytes, std::size_t outputBytes)
{
    growthFactor_ = std::max(growthFactor_, (outputBytes + inputBytes - 1) / inputBytes);
}

std::size_t RuleSet::applyCombinations(ConversionState& state, char32_t input,
                                       std::size_t following) const
{
    const Combination* match =
        matchCombination(input, std::string_view(state.SourceText).substr(following));
    if (match == nullptr)
        return 0;
    state.Piece = match->output.piece();
    ConsumeFollowing(state, match->extraCharacters);
    return match->rest.size();
}

} // namespace viralon
