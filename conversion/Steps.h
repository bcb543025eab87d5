#pragma once

#include "ConversionState.h"
#include "RuleSet.h"

#include <cstddef>
#include <cstdint>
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
    // The last character the steps have taken, kept for rule sets with context rules (the
    // only ones that look back); `before` until then, and for all others.
    char32_t previous() const { return previous_; }
    char* out() const { return out_; }
    const char* text() const { return text_; }
    const char* textEnd() const { return end_; }
    std::int64_t stepsLeft() const
    {
        return std::int64_t{state_.SourceLength} - state_.Position + 1;
    }

private:
    // What the rules make of the character `input` at `c`: its piece, and how many
    // characters (and bytes) after it a combination or an ending used.
    struct Outcome
    {
        std::string_view piece;
        std::int32_t extraCharacters = 0;
        std::size_t extraBytes = 0;
    };
    Outcome applyRules(char32_t input, std::string_view currentChar) const;
    Outcome applyContextRules(std::string_view currentChar, Outcome plain) const;
    bool endsWord(std::string_view key, std::string_view rest) const;
    bool neighbourMatches(const ContextRule& rule, std::string_view currentChar,
                          std::string_view rest) const;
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
};

} // namespace viralon::detail
