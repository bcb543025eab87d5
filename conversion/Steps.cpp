#include "conversion/Steps.h"

#include "conversion/Letters.h"
#include "conversion/kernels/Kernel.h"

namespace viralon::detail {

namespace {

utf8::Character characterAt(const char* at, const char* end)
{
    return utf8::decode(at, end);
}

bool followsWord(const RuleSet& rules)
{
    return rules.casePolicy() == CasePolicy::FollowWord;
}

} // namespace

Steps::Steps(const RuleSet& rules, std::string_view text, char* out, char32_t before)
    : rules_(rules), text_(text.data()), end_(text.data() + text.size()), at_(text.data()),
      out_(out), before_(before), previous_(before)
{
}

void Steps::takeStep()
{
    const utf8::Character character = characterAt(at_, end_);         // 1
    const Outcome outcome = applyRules(surroundings(at_, character)); // 2, 3
    const std::size_t extraBytes =
        bytesOfCharacters(at_ + character.length, outcome.extraCharacters);
    const char* const behind = at_ + character.length + extraBytes;
    append(casedReplacement(outcome.replacement, character, at_, behind)); // 4
    at_ = behind;                                                          // 5
    // Only rule sets that look around look back; after a combination the last character it
    // took counts.
    if (rules_.looksAround())
        previous_ = extraBytes == 0 ? character.codePoint : characterBefore(at_);
}

void Steps::takeRun(const kernels::BlockRun& run)
{
    at_ = run.next;
    out_ = run.out;
    if (rules_.looksAround())
        previous_ = characterBefore(at_);
}

// The text as the rules read it. Where case does not choose the rule, that is the current
// character and as many after it as a rule may look at, in small letters.
Steps::Surroundings Steps::surroundings(const char* at, utf8::Character character)
{
    const std::string_view rest(at, static_cast<std::size_t>(end_ - at));
    const std::string_view written = rest.substr(0, character.length);
    if (!followsWord(rules_))
        return {written, character.codePoint, written, rest, true, previous_};
    const std::size_t windowBytes =
        character.length + bytesOfCharacters(at + character.length, rules_.longestLookahead());
    letters::smallLetters(rest.substr(0, windowBytes), smallWindow_);
    const std::string_view window = smallWindow_;
    const std::size_t currentBytes =
        characterAt(window.data(), window.data() + window.size()).length;
    return {written, letters::small(character.codePoint), window.substr(0, currentBytes),
            window,  windowBytes == rest.size(),          letters::small(previous_)};
}

// The replacement starts as the character itself; the character's plain rule replaces it,
// then a letter combination that starts with the character and matches the text after it,
// else a context rule.
Steps::Outcome Steps::applyRules(const Surroundings& around) const
{
    Outcome outcome{around.written};
    if (const std::string_view* replacement = rules_.plainRule(around.current))
        outcome.replacement = *replacement;
    if (rules_.hasCombinations()) {
        const std::string_view following = around.rest.substr(around.currentText.size());
        if (const RuleSet::Combination* match = rules_.matchCombination(around.current, following))
            return {match->output, match->extraCharacters};
    }
    if (rules_.hasContextRules())
        return applyContextRules(around, outcome);
    return outcome;
}

Steps::Outcome Steps::applyContextRules(const Surroundings& around, Outcome plain) const
{
    for (const ContextRule& rule : rules_.contextRules()) {
        if (rule.context == Context::EndOfWord && endsWord(rule.key, around)) {
            const std::string_view extra = rule.key.substr(around.currentText.size());
            return {rule.output, static_cast<std::int32_t>(utf8::countCharacters(extra))};
        }
    }
    for (const Context context : {Context::AfterCharacter, Context::StartOfWord,
                                  Context::BeforeCharacter, Context::LastOfWord}) {
        for (const ContextRule& rule : rules_.contextRules()) {
            if (rule.context == context && neighbourMatches(rule, around))
                return {rule.output};
        }
    }
    return plain;
}

// Whether the text from the current character on starts with the ending `key`, which follows
// a letter and which no letter follows.
bool Steps::endsWord(std::string_view key, const Surroundings& around) const
{
    if (!around.rest.starts_with(key) || !isWordCharacter(around.before))
        return false;
    const std::string_view behind = around.rest.substr(key.size());
    if (behind.empty())
        return around.restReachesEnd;
    return !isWordCharacter(characterAt(behind.data(), behind.data() + behind.size()).codePoint);
}

bool Steps::neighbourMatches(const ContextRule& rule, const Surroundings& around) const
{
    const std::string_view key = rule.key;
    switch (rule.context) {
    case Context::AfterCharacter: {
        const utf8::Character first = characterAt(key.data(), key.data() + key.size());
        return first.codePoint == around.before && key.substr(first.length) == around.currentText;
    }
    case Context::StartOfWord:
        return key == around.currentText && !isWordCharacter(around.before);
    case Context::BeforeCharacter:
        // `rest` starts with the current character: its key's first must be that one.
        return around.rest.starts_with(key);
    case Context::LastOfWord: {
        if (key != around.currentText)
            return false;
        const std::string_view after = around.rest.substr(key.size());
        return after.empty() ||
               !isWordCharacter(characterAt(after.data(), after.data() + after.size()).codePoint);
    }
    case Context::EndOfWord:
        break;
    }
    return false;
}

// The replacement as it is written for the character at `at`: as the rule gives it, or, where
// capitals follow the word, in capitals or with its first letter a capital.
std::string_view Steps::casedReplacement(std::string_view replacement, utf8::Character character,
                                         const char* at, const char* behind)
{
    // A character no rule names stays as it is.
    if (!followsWord(rules_) || replacement.empty() || replacement.data() == at)
        return replacement;
    const bool capital = letters::isCapital(character.codePoint);
    const bool caseless = letters::capital(character.codePoint) == character.codePoint && !capital;
    if (!capital && !caseless)
        return replacement;
    // A capital's neighbour is the character right after it; one without case looks past all
    // that its rule took.
    const char* const after = capital ? at + character.length : behind;
    const LetterCase next =
        after < end_ ? letterCase(characterAt(after, end_).codePoint) : LetterCase::None;
    const LetterCase before = letterCase(previous_);
    const bool inCapitals =
        capital ? capitalInCapitals(before, next) : caselessInCapitals(before, next);
    if (inCapitals)
        letters::capitals(replacement, casedReplacement_);
    else if (capital)
        letters::firstCapital(replacement, casedReplacement_);
    else
        return replacement;
    return casedReplacement_;
}

// The bytes of `count` characters from `from` on, or fewer where the text ends.
std::size_t Steps::bytesOfCharacters(const char* from, std::int32_t count) const
{
    const char* p = from;
    for (std::int32_t i = 0; i < count && p < end_; ++i)
        p += characterAt(p, end_).length;
    return static_cast<std::size_t>(p - from);
}

// The character that ends just before `p`: the one before the text where `p` is its start.
char32_t Steps::characterBefore(const char* p) const
{
    return p == text_ ? before_ : utf8::characterBefore(p, text_);
}

void Steps::append(std::string_view replacement)
{
    for (const char byte : replacement)
        *out_++ = byte;
}

} // namespace viralon::detail
