#include "conversion/Cp1251Converter.h"

#include "conversion/Cp1251.h"

#include <algorithm>
#include <cstring>

namespace viralon {

namespace {

constexpr std::size_t kMaxUnitBytes = 7;

// The Windows-1251 form of a UTF-8 text, if the code page holds every character of it.
std::optional<std::string> encoded(std::string_view utf8)
{
    std::string bytes;
    if (cp1251::encode(utf8, bytes) != cp1251::kAllEncoded)
        return std::nullopt;
    return bytes;
}

} // namespace

std::unique_ptr<Cp1251Converter> Cp1251Converter::compile(const RuleSet& rules)
{
    if (rules.looksAround())
        return nullptr;
    std::unique_ptr<Cp1251Converter> converter(new Cp1251Converter);
    if (!converter->addReplacements(rules))
        return nullptr;
    if (!converter->addCombinations(rules))
        return nullptr;
    return converter;
}

bool Cp1251Converter::addReplacements(const RuleSet& rules)
{
    for (unsigned value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        const std::string_view* rule = rules.plainRule(cp1251::codePointOf(byte));
        const std::optional<std::string> replacement =
            rule != nullptr ? encoded(*rule) : std::string(1, static_cast<char>(byte));
        if (!replacement || replacement->size() > kMaxUnitBytes)
            return false;
        replacements_[value] = unitOf(*replacement);
        longestReplacement_ = std::max(longestReplacement_, replacement->size());
    }
    return true;
}

// A combination whose group the code page cannot hold never matches its text; one whose
// replacement it cannot hold makes the whole rule set unfit, like a plain replacement.
bool Cp1251Converter::addCombinations(const RuleSet& rules)
{
    for (const CombinationRule& rule : rules.combinationRules()) {
        const std::optional<std::string> group = encoded(rule.group);
        const std::optional<std::string> output = encoded(rule.output);
        if (!group || group->size() < 2)
            continue;
        if (!output || output->size() > kMaxUnitBytes)
            return false;
        Combination combination{group->substr(1), unitOf(*output)};
        const auto first = static_cast<unsigned char>((*group)[0]);
        longestRest_ = std::max(longestRest_, combination.rest.size());
        longestReplacement_ = std::max(longestReplacement_, output->size());
        combinations_[first].push_back(std::move(combination));
        startsCombination_[first] = true;
    }
    return true;
}

std::string_view Cp1251Converter::feed(std::string_view chunk)
{
    // Without combinations nothing is ever held back, and the chunk needs no copy.
    std::string_view text = chunk;
    if (!held_.empty()) {
        joined_.assign(held_).append(chunk);
        text = joined_;
    }
    convert(text, text.size() - std::min(longestRest_, text.size()));
    return {output_.data(), written_};
}

std::string_view Cp1251Converter::finish()
{
    joined_.swap(held_);
    convert(joined_, joined_.size());
    held_.clear();
    return {output_.data(), written_};
}

Cp1251Converter::Unit Cp1251Converter::unitOf(std::string_view replacement)
{
    Unit unit = Unit{replacement.size()} << 56;
    for (std::size_t i = 0; i < replacement.size(); ++i)
        unit |= Unit{static_cast<unsigned char>(replacement[i])} << (8 * i);
    return unit;
}

void Cp1251Converter::convert(std::string_view text, std::size_t decided)
{
    // No byte gives more than longestReplacement_ bytes, nor does a combination.
    const std::size_t bound = text.size() * longestReplacement_ + sizeof(Unit);
    if (output_.size() < bound)
        output_.resize(bound);
    const std::size_t at =
        longestRest_ > 0 ? convertBytes<true>(text, decided) : convertBytes<false>(text, decided);
    held_.assign(text.substr(std::min(at, text.size())));
}

// The steps over the bytes before `decided`; returns where they stopped.
template <bool kCombinations>
std::size_t Cp1251Converter::convertBytes(std::string_view text, std::size_t decided)
{
    char* out = output_.data();
    std::size_t at = 0;
    while (at < decided) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if constexpr (kCombinations) {
            if (startsCombination_[byte]) [[unlikely]] {
                if (const std::size_t match = combine(text, at); match != 0) {
                    const Combination& combination = combinations_[byte][match - 1];
                    std::memcpy(out, &combination.output, sizeof(Unit));
                    out += sizeOf(combination.output);
                    at += 1 + combination.rest.size();
                    continue;
                }
            }
        }
        const Unit unit = replacements_[byte];
        std::memcpy(out, &unit, sizeof unit);
        out += sizeOf(unit);
        ++at;
    }
    written_ = static_cast<std::size_t>(out - output_.data());
    return at;
}

// 1 + the index of the first combination of the byte at `at` that the text goes on with, or 0.
std::size_t Cp1251Converter::combine(std::string_view text, std::size_t at)
{
    const auto& candidates = combinations_[static_cast<unsigned char>(text[at])];
    const std::string_view following = text.substr(at + 1);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (following.starts_with(candidates[i].rest))
            return i + 1;
    }
    return 0;
}

} // namespace viralon
