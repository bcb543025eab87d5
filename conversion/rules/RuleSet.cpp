#include "conversion/rules/RuleSet.h"

#include "conversion/Letters.h"
#include "conversion/Utf8.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace viralon {

namespace {

std::runtime_error ruleError(const std::string& what)
{
    return std::runtime_error("rule table: " + what);
}

std::uint64_t newIdentity()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

utf8::Character firstCharacter(std::string_view text)
{
    return utf8::decode(text.data(), text.data() + text.size());
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // The groups are a few bytes long: a plain loop beats a call to memcmp.
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] != prefix[i])
            return false;
    }
    return true;
}

// The bytes of the input that a context rule's replacement stands for: the current character, or
// for an ending all of its characters.
std::size_t inputBytesOf(const ContextRule& rule)
{
    const std::size_t first = firstCharacter(rule.key).length;
    switch (rule.context) {
    case Context::AfterCharacter:
        return rule.key.size() - first;
    case Context::BeforeCharacter:
    case Context::StartOfWord:
    case Context::LastOfWord:
        return first;
    case Context::EndOfWord:
        break;
    }
    return rule.key.size();
}

// How many characters a context's key has; endings have as many as they are given.
std::size_t keyCharacters(Context context, std::size_t given)
{
    switch (context) {
    case Context::AfterCharacter:
    case Context::BeforeCharacter:
        return 2;
    case Context::StartOfWord:
    case Context::LastOfWord:
        return 1;
    case Context::EndOfWord:
        break;
    }
    return given;
}

// How many characters after the current one a context rule looks at. The end of a word is
// seen only from the character after it.
std::int32_t lookahead(Context context, std::size_t keyLength)
{
    switch (context) {
    case Context::AfterCharacter:
    case Context::StartOfWord:
        return 0;
    case Context::BeforeCharacter:
    case Context::LastOfWord:
        return 1;
    case Context::EndOfWord:
        break;
    }
    return static_cast<std::int32_t>(keyLength);
}

} // namespace

RuleSet::RuleSet(std::span<const PlainRule> plainRules,
                 std::span<const CombinationRule> combinationRules)
    : RuleSet(RuleTables{plainRules, combinationRules, {}, CasePolicy::AsWritten})
{
}

RuleSet::RuleSet(const RuleTables& tables) : identity_(newIdentity())
{
    keep(tables);
    index();
}

RuleSet::RuleSet(const RuleSet& other)
    : RuleSet(RuleTables{other.plain_, other.combinationRules_, other.context_, other.casePolicy_})
{
}

void RuleSet::keep(const RuleTables& tables)
{
    casePolicy_ = tables.casePolicy;
    // Where case does not choose the rule, the keys are kept in small letters, as the pass
    // looks them up.
    const bool smallKeys = casePolicy_ == CasePolicy::FollowWord;
    const auto copy = [this](std::string_view text) {
        return std::string_view(texts_.emplace_back(text));
    };
    const auto copyKey = [&](std::string_view key) {
        return smallKeys ? copy(letters::smallLetters(key)) : copy(key);
    };
    for (const PlainRule& rule : tables.plain)
        plain_.push_back({smallKeys ? letters::small(rule.input) : rule.input, copy(rule.output)});
    for (const CombinationRule& rule : tables.combinations)
        combinationRules_.push_back({copyKey(rule.group), copy(rule.output)});
    for (const ContextRule& rule : tables.context)
        context_.push_back({rule.context, copyKey(rule.key), copy(rule.output)});
}

void RuleSet::index()
{
    indexed_.assign(kIndexed, nullptr);
    for (const PlainRule& rule : plain_) {
        const bool named =
            rule.input < kIndexed ? indexed_[rule.input] != nullptr : others_.contains(rule.input);
        if (named)
            throw ruleError("a character is named twice");
        if (rule.input < kIndexed)
            indexed_[rule.input] = &rule.output;
        else
            others_.emplace(rule.input, rule.output);
        std::string input;
        utf8::append(input, rule.input);
        noteGrowth(input.size(), rule.output.size());
    }
    indexCombinations();
    for (const ContextRule& rule : context_) {
        const std::size_t characters = utf8::countCharacters(rule.key);
        if (characters == 0 || characters != keyCharacters(rule.context, characters))
            throw ruleError("a context rule whose key has the wrong number of characters");
        longestLookahead_ = std::max(longestLookahead_, lookahead(rule.context, characters));
        noteGrowth(inputBytesOf(rule), rule.output.size());
    }
    // The case of a capital's replacement is decided by the character after it.
    if (casePolicy_ == CasePolicy::FollowWord)
        longestLookahead_ = std::max(longestLookahead_, 1);
}

void RuleSet::indexCombinations()
{
    if (combinationRules_.size() > 0xFFFF)
        throw ruleError("too many letter combinations");
    struct Headed
    {
        char32_t first;
        Combination combination;
    };
    std::vector<Headed> headed;
    for (const CombinationRule& rule : combinationRules_) {
        const utf8::Character head =
            rule.group.empty() ? utf8::Character{0, 0} : firstCharacter(rule.group);
        const std::string_view rest = rule.group.substr(head.length);
        const auto extra = static_cast<std::int32_t>(utf8::countCharacters(rest));
        if (extra == 0)
            throw ruleError("a letter combination of fewer than two characters");
        if (head.codePoint >= kIndexed)
            throw ruleError("letter combination starting outside the lookup table");
        headed.push_back({head.codePoint, {rest, extra, rule.output}});
        longestLookahead_ = std::max(longestLookahead_, extra);
        noteGrowth(rule.group.size(), rule.output.size());
    }
    // Grouped by first character, in the given order within each, so that each character
    // tries only its own.
    std::stable_sort(headed.begin(), headed.end(),
                     [](const Headed& a, const Headed& b) { return a.first < b.first; });
    firstCombination_.assign(kIndexed, 0);
    combinationCount_.assign(kIndexed, 0);
    for (const Headed& entry : headed) {
        if (combinationCount_[entry.first]++ == 0)
            firstCombination_[entry.first] = static_cast<std::uint16_t>(combinations_.size());
        combinations_.push_back(entry.combination);
    }
}

void RuleSet::noteGrowth(std::size_t inputBytes, std::size_t outputBytes)
{
    growthFactor_ = std::max(growthFactor_, (outputBytes + inputBytes - 1) / inputBytes);
}

const RuleSet::Combination* RuleSet::matchCombination(char32_t input,
                                                      std::string_view following) const
{
    if (input >= kIndexed)
        return nullptr;
    const std::size_t first = firstCombination_[input];
    for (std::size_t i = first; i < first + combinationCount_[input]; ++i) {
        if (startsWith(following, combinations_[i].rest))
            return &combinations_[i];
    }
    return nullptr;
}

} // namespace viralon
