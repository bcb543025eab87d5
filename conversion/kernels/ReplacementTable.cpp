/*
 * Flattens a rule set into arrays that are indexed without going back to the rules. Slots are
 * appended strictly in index order, the code points first, then the empty slot, then one for each
 * group pattern, so a slot's position is its number and no step may be moved. A rule that doesn't
 * fit leaves its reason in unfit_ rather than throwing, so that must be checked before the arrays
 * are used.
 */
#include "conversion/kernels/ReplacementTable.h"

#include "conversion/Utf8.h"
#include "conversion/rules/RuleSet.h"

#include <algorithm>

namespace viralon::kernels {

ReplacementTable::ReplacementTable(const RuleSet& rules) : hasCombinations_(rules.hasCombinations())
{
    addPlainReplacements(rules);
    slots_.emplace_back(); // kEmptySlot
    addGroupPatterns(rules);
    packUnits();
}

ReplacementTable::ReplacementSlot ReplacementTable::slotFor(std::string_view replacement)
{
    ReplacementSlot slot;
    if (replacement.size() > slot.bytes.size()) {
        unfit_ = "a piece is longer than 15 bytes";
        // The empty slot still takes its place, so the slots after it keep their numbers.
        return slot;
    }
    std::copy(replacement.begin(), replacement.end(), slot.bytes.begin());
    slot.size = static_cast<std::uint8_t>(replacement.size());
    return slot;
}

void ReplacementTable::addPlainReplacements(const RuleSet& rules)
{
    slots_.reserve(kTableSize + 1 + rules.combinationRules().size());
    for (char32_t c = 0; c < kTableSize; ++c) {
        const std::string_view* replacement = rules.plainRule(c);
        std::string itself;
        utf8::append(itself, c);
        slots_.push_back(slotFor(replacement != nullptr ? *replacement : std::string_view(itself)));
    }
}

void ReplacementTable::addGroupPatterns(const RuleSet& rules)
{
    std::vector<CombinationRule> live;
    for (const CombinationRule& rule : rules.combinationRules()) {
        if (rule.group.size() > GroupPattern::kMaxBytes) {
            unfit_ = "a letter combination is longer than 4 bytes";
            return;
        }
        // Drops a repeated group too, as it starts with itself. With "s" before "sh" only "s"
        // stays; with "sh" first, both do.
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

void ReplacementTable::packUnits()
{
    for (const ReplacementSlot& slot : slots_) {
        // One long replacement drops the units of the whole table, so they cover all slots or
        // none.
        if (slot.size > kMaxUnitReplacement) {
            units_.clear();
            return;
        }
        // "ya" becomes 0x02006179: size 2 on top, 'y' in the lowest byte.
        std::uint32_t unit = std::uint32_t{slot.size} << 24;
        for (std::size_t i = 0; i < slot.size; ++i)
            unit |= std::uint32_t{static_cast<unsigned char>(slot.bytes[i])} << (8 * i);
        units_.push_back(unit);
    }
}

} // namespace viralon::kernels
