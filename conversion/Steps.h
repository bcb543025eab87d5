#pragma once

#include "conversion/ConversionState.h"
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

// The per-character steps of a conversion pass, one character at a time, over `text` (the
// state's SourceText, or a caller's buffer in its place) from Position on:
//   1. CurrentChar is the character at Position;
//   2. Piece starts as CurrentChar;
//   3. the rules are applied (applyRules below: the one place where they are);
//   4. Piece is appended to the output;
//   5. Position grows by one.
// The pieces go to `out`, which has room for outputBound() bytes. A kernel may take many steps
// at once in between (takeRun).
class Steps
{
public:
    // `before` is the character before `text`, for the rules that look back: kNoCharacter at
    // the start of a text.
    static constexpr char32_t kNoCharacter = 0;
    Steps(ConversionState& state, const RuleSet& rules, std::string_view text, char* out,
          char32_t before = kNoCharacter);

    // Whether a step is left: Position is within SourceLength and the next character starts
    // before `decidedEnd`.
    bool more(const char* decidedEnd) const
    {
        return state_.Position <= state_.SourceLength && at_ < decidedEnd;
    }

    void takeStep();

    // What a kernel did from here: it took `run.characters` steps, so Position has moved past
    // them; CurrentChar and Piece are those of its last step, since nothing reads them in
    // between.
    void takeRun(const kernels::BlockRun& run);

    const char* at() const { return at_; }
    // The last character the steps have taken, kept for rule sets that look around (the only
    // ones that look back); `before` until then, and for all others.
    char32_t previous() const { return previous_; }
    char* out() const { return out_; }
    const char* text() const { return text_; }
    const char* textEnd() const { return end_; }
    std::int64_t stepsLeft() const
    {
        return std::int64_t{state_.SourceLength} - state_.Position + 1;
    }

private:
    // What the rules see around the character at `at`: the character as they name it (its small
    // form where case does not choose the rule), the text from it on as they read it, and the
    // character before it.
    struct Surroundings
    {
        char32_t current;
        std::string_view currentText;
        std::string_view rest;
        bool restReachesEnd; // `rest` goes on to the end of the text
        char32_t before;
    };

    // What the rules make of the current character: its piece, and how many characters after
    // it a combination or an ending used.
    struct Outcome
    {
        std::string_view piece;
        std::int32_t extraCharacters = 0;
    };

    Surroundings surroundings(const char* at, utf8::Character character);
    Outcome applyRules(const Surroundings& around) const;
    Outcome applyContextRules(const Surroundings& around, Outcome plain) const;
    bool endsWord(std::string_view key, const Surroundings& around) const;
    bool neighbourMatches(const ContextRule& rule, const Surroundings& around) const;
    std::string_view casedPiece(std::string_view piece, utf8::Character character, const char* at,
                                const char* behind);
    std::size_t bytesOfCharacters(const char* from, std::int32_t count) const;
    char32_t characterBefore(const char* p) const;
    void append(std::string_view piece);

    ConversionState& state_;
    const RuleSet& rules_;
    const char* const text_;
    const char* const end_;
    const char* at_;
    char* out_;
    const char32_t before_;
    char32_t previous_;
    // Where case does not choose the rule: the text after the current character in small
    // letters, and the piece of a capital as written.
    std::string smallWindow_;
    std::string casedPiece_;
};

} // namespace viralon::detail
