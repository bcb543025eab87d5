#pragma once

#include "conversion/Utf8.h"
#include "conversion/rules/RuleSet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace viralon::kernels {
struct BlockRun;
}

namespace viralon::detail {

// The per-character steps of a conversion pass over `text`, one character at a time:
//   1. take the next character;
//   2. its replacement starts as the character itself;
//   3. the rules are applied (applyRules below: the one place where they are);
//   4. the replacement is appended to the output;
//   5. move past the character, and past those after it that a combination or an ending used.
// The replacements go to `out`, which has room for outputBound() bytes. A kernel may take many
// steps at once in between (takeRun).
class Steps
{
public:
    // `before` is the character before `text`, for the rules that look back: kNoCharacter at
    // the start of a text.
    static constexpr char32_t kNoCharacter = 0;
    Steps(const RuleSet& rules, std::string_view text, char* out, char32_t before = kNoCharacter);

    // Whether a step is left: the next character starts before `decidedEnd`.
    bool more(const char* decidedEnd) const { return at_ < decidedEnd; }

    void takeStep();

    // Carries on from where a kernel's run of steps ended.
    void takeRun(const kernels::BlockRun& run);

    const char* at() const { return at_; }
    // The last character the steps have taken, kept for rule sets that look around (the only
    // ones that look back); `before` until then, and for all others.
    char32_t previous() const { return previous_; }
    char* out() const { return out_; }
    const char* text() const { return text_; }
    const char* textEnd() const { return end_; }

private:
    // What the rules see around the character at `at`: the character as written, as they name it
    // (its small form where case does not choose the rule), the text from it on as they read
    // it, and the character before it.
    struct Surroundings
    {
        std::string_view written;
        char32_t current;
        std::string_view currentText;
        std::string_view rest;
        bool restReachesEnd; // `rest` goes on to the end of the text
        char32_t before;
    };

    // What the rules make of the current character: its replacement, and how many characters
    // after it a combination or an ending used.
    struct Outcome
    {
        std::string_view replacement;
        std::int32_t extraCharacters = 0;
    };

    Surroundings surroundings(const char* at, utf8::Character character);
    Outcome applyRules(const Surroundings& around) const;
    Outcome applyContextRules(const Surroundings& around, Outcome plain) const;
    bool endsWord(std::string_view key, const Surroundings& around) const;
    bool neighbourMatches(const ContextRule& rule, const Surroundings& around) const;
    std::string_view casedReplacement(std::string_view replacement, utf8::Character character,
                                      const char* at, const char* behind);
    std::size_t bytesOfCharacters(const char* from, std::int32_t count) const;
    char32_t characterBefore(const char* p) const;
    void append(std::string_view replacement);

    const RuleSet& rules_;
    const char* const text_;
    const char* const end_;
    const char* at_;
    char* out_;
    const char32_t before_;
    char32_t previous_;
    // Where case does not choose the rule: the text after the current character in small
    // letters, and the replacement of a capital as written.
    std::string smallWindow_;
    std::string casedReplacement_;
};

} // namespace viralon::detail
