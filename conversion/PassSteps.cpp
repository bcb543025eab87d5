#include "PassSteps.h"

#include "Utf8.h"

#include <cstring>

namespace viralon::detail {

namespace {

// Pieces are at most a few bytes: copy a fixed 8 where the source has them (rule pieces live
// in fixed slots; text pieces are read in place) and let the next piece overwrite the rest.
constexpr std::size_t kFixedCopy = 8;
static_assert(RuleSet::kPieceSlot >= kFixedCopy);

char* appendPiece(char* out, std::string_view piece, bool pieceIsRuleOutput,
                  std::size_t bytesLeftInText)
{
    if (piece.size() <= kFixedCopy && (pieceIsRuleOutput || bytesLeftInText >= kFixedCopy))
        std::memcpy(out, piece.data(), kFixedCopy);
    else
        std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

} // namespace

std::size_t outputBound(const ConversionState& state, const RuleSet& rules)
{
    return state.SourceText.size() * rules.growthFactor() + kFixedCopy;
}

StepsEnd runCharacterSteps(ConversionState& state, const RuleSet& rules, char* out)
{
    const std::string_view text = state.SourceText;
    const char* const end = text.data() + text.size();
    std::size_t cursor = 0; // byte offset of Position
    while (state.Position <= state.SourceLength) {
        const std::size_t start = cursor;
        const utf8::Character c = utf8::decode(text.data() + start, end);
        state.CurrentChar = text.substr(start, c.length);
        state.Piece = state.CurrentChar;
        cursor += c.length;
        cursor += rules.apply(state, c.codePoint, cursor);
        const bool ruleOutput = state.Piece.data() != state.CurrentChar.data();
        out = appendPiece(out, state.Piece, ruleOutput, text.size() - start);
        ++state.Position;
    }
    return {out, cursor};
}

} // namespace viralon::detail
