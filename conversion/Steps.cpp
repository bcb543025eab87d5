#include "Steps.h"

#include "Utf8.h"
#include "kernels/Kernel.h"

namespace viralon::detail {

namespace {

utf8::Character characterAt(const char* at, const char* end)
{
    return utf8::decode(at, end);
}

} // namespace

Steps::Steps(ConversionState& state, const RuleSet& rules, std::string_view text, char* out,
             char32_t before)
    : state_(state), rules_(rules), text_(text.data()), end_(text.data() + text.size()),
      at_(text.data()), out_(out), before_(before), previous_(before)
{
}

void Steps::takeStep()
{
    const utf8::Character character = characterAt(at_, end_);
    state_.CurrentChar = {at_, character.length};                                // 1
    state_.Piece = state_.CurrentChar;                                           // 2
    const Outcome outcome = applyRules(character.codePoint, state_.CurrentChar); // 3
    state_.Piece = outcome.piece;
    ConsumeFollowing(state_, outcome.extraCharacters);
    append(state_.Piece); // 4
    ++state_.Position;    // 5
    at_ += character.length + outcome.extraBytes;
    // Only context rules look back; after a combination the last character it took counts.
    if (rules_.hasContextRules())
        previous_ = outcome.extraBytes == 0 ? character.codePoint : characterBefore(at_);
}

void Steps::takeRun(const kernels::BlockRun& run)
{
    state_.Position += static_cast<std::int32_t>(run.characters);
    const utf8::Character last = characterAt(run.lastStep, end_);
    state_.CurrentChar = {run.lastStep, last.length};
    // No kernel takes a rule set with context rules, so the character before does not count.
    state_.Piece = applyRules(last.codePoint, state_.CurrentChar).piece;
    at_ = run.next;
    out_ = run.out;
}

// Piece starts as CurrentChar; the character's plain rule replaces it, then a letter
// combination that starts with the character and matches the text after it, else a context
// rule.
Steps::Outcome Steps::applyRules(char32_t input, std::string_view currentChar) const
{
    Outcome outcome{currentChar};
    if (const std::string_view* piece = rules_.plainRule(input))
        outcome.piece = *piece;
    const std::string_view following(currentChar.data() + currentChar.size(),
                                     static_cast<std::size_t>(end_ - currentChar.data()) -
                                         currentChar.size());
    if (rules_.hasCombinations()) {
        if (const RuleSet::Combination* match = rules_.matchCombination(input, following))
            return {match->output, match->extraCharacters, match->rest.size()};
    }
    if (rules_.hasContextRules())
        return applyContextRules(currentChar, outcome);
    return outcome;
}

Steps::Outcome Steps::applyContextRules(std::string_view currentChar, Outcome plain) const
{
    const std::string_view rest(currentChar.data(),
                                static_cast<std::size_t>(end_ - currentChar.data()));
    for (const ContextRule& rule : rules_.contextRules()) {
        if (rule.context == Context::EndOfWord && endsWord(rule.key, rest)) {
            const std::string_view extra =
                rest.substr(currentChar.size(), rule.key.size() - currentChar.size());
            return {rule.output, static_cast<std::int32_t>(utf8::countCharacters(extra)),
                    extra.size()};
        }
    }
    for (const Context context : {Context::AfterCharacter, Context::BeforeCharacter}) {
        for (const ContextRule& rule : rules_.contextRules()) {
            if (rule.context == context && neighbourMatches(rule, currentChar, rest))
                return {rule.output};
        }
    }
    return plain;
}

// Whether `rest`, the text from the current character on, starts with the ending `key`, which
// follows a letter and which no letter follows.
bool Steps::endsWord(std::string_view key, std::string_view rest) const
{
    if (!rest.starts_with(key) || !isWordCharacter(previous_))
        return false;
    const char* const behind = rest.data() + key.size();
    return behind == end_ || !isWordCharacter(characterAt(behind, end_).codePoint);
}

bool Steps::neighbourMatches(const ContextRule& rule, std::string_view currentChar,
                             std::string_view rest) const
{
    const std::string_view key = rule.key;
    const utf8::Character first = characterAt(key.data(), key.data() + key.size());
    if (rule.context == Context::AfterCharacter)
        return first.codePoint == previous_ && key.substr(first.length) == currentChar;
    // `rest` starts with the current character: its key's first must be that one.
    return rest.starts_with(key);
}

// The character that ends just before `p`: the one before the text where `p` is its start.
char32_t Steps::characterBefore(const char* p) const
{
    if (p == text_)
        return before_;
    const char* start = p - 1;
    while (start > text_ && p - start < 4 &&
           utf8::detail::isContinuation(static_cast<unsigned char>(*start)))
        --start;
    const utf8::Character character = characterAt(start, p);
    return start + character.length == p ? character.codePoint : utf8::kMalformedBase;
}

void Steps::append(std::string_view piece)
{
    for (const char byte : piece)
        *out_++ = byte;
}

} // namespace viralon::detail
