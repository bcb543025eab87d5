// How the word-scan kernel's tables are made from a rule set.
#include "conversion/kernels/WordScan.h"

#include "conversion/Letters.h"
#include "conversion/Utf8.h"
#include "conversion/rules/RuleSet.h"

#include <algorithm>
#include <map>

namespace viralon::kernels {

namespace {

constexpr char32_t kTableSize = WordScan::kTableSize;

std::vector<char32_t> smallCharacters(std::string_view text)
{
    std::vector<char32_t> characters;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const utf8::Character c = utf8::decode(p, text.data() + text.size());
        characters.push_back(letters::small(c.codePoint));
        p += c.length;
    }
    return characters;
}

// The character a context rule gives its replacement for, in small letters.
char32_t currentOf(const ContextRule& rule)
{
    return smallCharacters(rule.key)[rule.context == Context::AfterCharacter ? 1 : 0];
}

// Why the kernel cannot take these rules, or empty.
std::string unfit(const RuleSet& rules)
{
    if (rules.casePolicy() != CasePolicy::FollowWord)
        return "its capitals are as its rules write them";
    std::vector<std::string_view> replacements;
    for (const PlainRule& rule : rules.plainRules())
        replacements.push_back(rule.output);
    for (const CombinationRule& rule : rules.combinationRules())
        replacements.push_back(rule.output);
    for (const ContextRule& rule : rules.contextRules()) {
        if (currentOf(rule) >= kTableSize)
            return "a context rule is for a character from U+0800 on";
        replacements.push_back(rule.output);
    }
    for (const std::string_view replacement : replacements) {
        if (letters::capitals(replacement).size() > WordScan::kReplacementBytes ||
            letters::firstCapital(replacement).size() > WordScan::kReplacementBytes ||
            replacement.size() > WordScan::kReplacementBytes)
            return "a piece is longer than 16 bytes";
    }
    return {};
}

// The characters of the table whose small form is `small`: a letter's two cases, or a
// character without case alone; none for a character beyond the table. Found once for all.
const std::vector<char32_t>& withSmallForm(char32_t small)
{
    static const std::vector<std::vector<char32_t>> bySmall = [] {
        std::vector<std::vector<char32_t>> table(kTableSize);
        for (char32_t c = 0; c < kTableSize; ++c)
            table[letters::small(c)].push_back(c);
        return table;
    }();
    static const std::vector<char32_t> none;
    return small < kTableSize ? bySmall[small] : none;
}

// The characters of the table that are no word characters.
const std::vector<char32_t>& notWordCharacters()
{
    static const std::vector<char32_t> characters = [] {
        std::vector<char32_t> found;
        for (char32_t c = 0; c < kTableSize; ++c) {
            if (!isWordCharacter(c))
                found.push_back(c);
        }
        return found;
    }();
    return characters;
}

} // namespace

Compiled WordScan::compile(const RuleSet& rules)
{
    if (std::string reason = unfit(rules); !reason.empty())
        return declined(std::move(reason));
    std::unique_ptr<WordScan> kernel(new WordScan);
    // One more slot, for any character beyond the table as a neighbour: it may make any rule
    // hold.
    kernel->slots_.resize(kTableSize + 1);

    for (char32_t c = 0; c < kTableSize; ++c)
        kernel->slots_[c] = slotFor(c, rules.plainRule(letters::small(c)));
    // The few characters from U+0800 on that plain rules name, in both cases.
    for (const PlainRule& rule : rules.plainRules()) {
        for (const char32_t c : {rule.input, letters::capital(rule.input)}) {
            const bool known = std::any_of(kernel->beyond_.begin(), kernel->beyond_.end(),
                                           [c](const auto& entry) { return entry.first == c; });
            if (c >= kTableSize && !known)
                kernel->beyond_.emplace_back(c, slotFor(c, &rule.output));
        }
    }
    // The context rules, gathered under the character they give a replacement for.
    std::map<char32_t, ContextRules> byCharacter;
    for (const ContextRule& rule : rules.contextRules())
        byCharacter[currentOf(rule)];
    for (auto& [current, contextRules] : byCharacter) {
        if (std::string reason = indexNeighbours(rules, current, contextRules); !reason.empty())
            return declined(std::move(reason));
        const auto index = static_cast<std::uint16_t>(kernel->context_.size());
        kernel->context_.push_back(std::move(contextRules));
        for (const char32_t c : withSmallForm(current)) {
            kernel->slots_[c].flags |= kContextual;
            kernel->slots_[c].context = index;
        }
    }
    kernel->addGroups(rules);
    kernel->markNeeds(rules);
    return {std::move(kernel), {}};
}

// The letter combinations, under the character each starts with, in their given order.
void WordScan::addGroups(const RuleSet& rules)
{
    groups_.emplace_back(); // 0: none
    std::map<char32_t, std::vector<Group>> byHead;
    for (const CombinationRule& rule : rules.combinationRules()) {
        const std::vector<char32_t> group = smallCharacters(rule.group);
        byHead[group.front()].push_back({{group.begin() + 1, group.end()}, formsOf(rule.output)});
    }
    for (auto& [head, groups] : byHead) {
        const auto index = static_cast<std::uint16_t>(groups_.size());
        groups_.push_back(std::move(groups));
        for (const char32_t c : withSmallForm(head)) {
            slots_[c].flags |= kHeadsGroup;
            slots_[c].groups = index;
            // A group is looked for wherever its first character stands.
            slots_[c].needsBefore |= kFormedNeed;
        }
    }
}

void WordScan::markNeeds(const RuleSet& rules)
{
    // A bit for each character that has rules by a neighbour, in its direction.
    std::map<char32_t, std::uint16_t> bitsBefore;
    std::map<char32_t, std::uint16_t> bitsAfter;
    const auto bitOf = [](std::map<char32_t, std::uint16_t>& bits, char32_t current) {
        const auto [found, added] = bits.emplace(current, 0);
        if (added)
            found->second = static_cast<std::uint16_t>(1u << ((bits.size() - 1) % kNeedBits));
        return found->second;
    };
    const auto markCharacter = [this](char32_t named, std::uint16_t Slot::*field,
                                      std::uint16_t bit) {
        for (const char32_t c : withSmallForm(named))
            slots_[c].*field |= bit;
    };
    const auto markNotWords = [this](std::uint16_t Slot::*field, std::uint16_t bit) {
        for (const char32_t c : notWordCharacters())
            slots_[c].*field |= bit;
        slots_[kTableSize].*field |= bit;
    };
    for (const ContextRule& rule : rules.contextRules()) {
        const std::vector<char32_t> key = smallCharacters(rule.key);
        const char32_t current = currentOf(rule);
        const bool byBefore =
            rule.context == Context::AfterCharacter || rule.context == Context::StartOfWord;
        const std::uint16_t bit = bitOf(byBefore ? bitsBefore : bitsAfter, current);
        markCharacter(current, byBefore ? &Slot::needsBefore : &Slot::needsAfter, bit);
        // The neighbours that may make it hold; any character beyond the table may.
        slots_[kTableSize].*(byBefore ? &Slot::triggersBefore : &Slot::triggersAfter) |= bit;
        slots_[0].*(byBefore ? &Slot::triggersBefore : &Slot::triggersAfter) |= bit;
        switch (rule.context) {
        case Context::AfterCharacter:
            markCharacter(key[0], &Slot::triggersBefore, bit);
            break;
        case Context::StartOfWord:
            markNotWords(&Slot::triggersBefore, bit);
            break;
        case Context::BeforeCharacter:
            markCharacter(key[1], &Slot::triggersAfter, bit);
            break;
        case Context::EndOfWord:
            if (key.size() > 1) {
                markCharacter(key[1], &Slot::triggersAfter, bit);
                break;
            }
            [[fallthrough]];
        case Context::LastOfWord:
            markNotWords(&Slot::triggersAfter, bit);
            break;
        }
    }
    for (char32_t c = 0; c < kTableSize; ++c) {
        if ((slots_[c].flags & kFormed) != 0)
            slots_[c].needsBefore |= kFormedNeed;
    }
}

WordScan::Slot WordScan::slotFor(char32_t c, const std::string_view* replacement)
{
    Slot slot;
    const bool capital = letters::small(c) != c;
    const bool caseless = !capital && letters::capital(c) == c;
    slot.flags = static_cast<std::uint8_t>((isWordCharacter(c) ? kWord : 0) |
                                           (capital ? kCapital : 0) | (caseless ? kCaseless : 0));
    slot.plain = slotForms(c, replacement, capital, caseless);
    if (slot.plain.bytes[kSmall] != slot.plain.bytes[kCapitals])
        slot.flags |= kFormed;
    return slot;
}

// A character's own output: outside a word in capitals (kSmall) and inside one (kCapitals).
// A character no rule names is itself in both.
WordScan::Forms WordScan::slotForms(char32_t c, const std::string_view* replacement, bool capital,
                                    bool caseless)
{
    std::string written[2];
    if (replacement == nullptr) {
        utf8::append(written[0], c);
        written[1] = written[0];
    } else if (capital) {
        written[0] = letters::firstCapital(*replacement);
        written[1] = letters::capitals(*replacement);
    } else {
        written[0] = std::string(*replacement);
        written[1] = caseless ? letters::capitals(*replacement) : written[0];
    }
    Forms forms;
    for (const Form form : {kSmall, kCapitals}) {
        const std::string& text = written[form == kSmall ? 0 : 1];
        std::copy(text.begin(), text.end(), forms.bytes[form].begin());
        forms.size[form] = static_cast<std::uint8_t>(text.size());
    }
    return forms;
}

// The rules that give `current` its replacement, in the steps' order: endings as they are; then, by
// the character before, its rule or the start of a word; by the character after, its rule or
// the end of a word.
std::string WordScan::indexNeighbours(const RuleSet& rules, char32_t current, ContextRules& indexed)
{
    indexed.byCharacterBefore.assign(kBeyondTable + 1, 0);
    indexed.byCharacterAfter.assign(kEndOfText + 1, 0);
    indexed.endingMayFollow.assign(kEndOfText + 1, 0);
    std::uint8_t replacement = 0; // the rule's, in `replacements`
    const auto add = [&](std::vector<std::uint8_t>& table, std::size_t at) {
        if (table[at] == 0)
            table[at] = replacement;
    };
    const auto addNotWords = [&](std::vector<std::uint8_t>& table) {
        for (const char32_t c : notWordCharacters())
            add(table, c);
        add(table, kBeyondTable);
    };
    for (const Context context : {Context::EndOfWord, Context::AfterCharacter, Context::StartOfWord,
                                  Context::BeforeCharacter, Context::LastOfWord}) {
        for (const ContextRule& rule : rules.contextRules()) {
            if (rule.context != context || currentOf(rule) != current)
                continue;
            const std::vector<char32_t> key = smallCharacters(rule.key);
            if (indexed.replacements.size() >= 250)
                return "more than 250 rules look at one character's neighbours";
            indexed.replacements.push_back(formsOf(rule.output));
            replacement = static_cast<std::uint8_t>(indexed.replacements.size());
            switch (context) {
            case Context::EndOfWord:
                indexed.endings.push_back(
                    {{key.begin() + 1, key.end()}, indexed.replacements.back()});
                // An ending of one letter needs no letter after it; a longer one, its own.
                if (key.size() == 1) {
                    for (const char32_t c : notWordCharacters())
                        indexed.endingMayFollow[c] = 1;
                    indexed.endingMayFollow[kBeyondTable] = 1;
                    indexed.endingMayFollow[kEndOfText] = 1;
                } else {
                    for (const char32_t c : withSmallForm(key[1]))
                        indexed.endingMayFollow[c] = 1;
                    if (key[1] >= kTableSize)
                        indexed.endingMayFollow[kBeyondTable] = 1;
                }
                break;
            case Context::AfterCharacter:
                if (key.front() >= kTableSize)
                    indexed.beyondBefore.emplace_back(key.front(), replacement);
                for (const char32_t c : withSmallForm(key.front()))
                    add(indexed.byCharacterBefore, c);
                break;
            case Context::StartOfWord:
                addNotWords(indexed.byCharacterBefore);
                break;
            case Context::BeforeCharacter:
                if (key.back() >= kTableSize)
                    indexed.beyondAfter.emplace_back(key.back(), replacement);
                for (const char32_t c : withSmallForm(key.back()))
                    add(indexed.byCharacterAfter, c);
                break;
            case Context::LastOfWord:
                addNotWords(indexed.byCharacterAfter);
                add(indexed.byCharacterAfter, kEndOfText);
                break;
            }
        }
    }
    if (const std::string_view* replacement = rules.plainRule(current)) {
        indexed.replacements.push_back(formsOf(*replacement));
        indexed.plain = static_cast<std::uint8_t>(indexed.replacements.size());
    }
    return {};
}

WordScan::Forms WordScan::formsOf(std::string_view replacement)
{
    Forms forms;
    const std::string written[3] = {std::string(replacement), letters::firstCapital(replacement),
                                    letters::capitals(replacement)};
    for (std::size_t form = 0; form < 3; ++form) {
        std::copy(written[form].begin(), written[form].end(), forms.bytes[form].begin());
        forms.size[form] = static_cast<std::uint8_t>(written[form].size());
    }
    return forms;
}

} // namespace viralon::kernels
