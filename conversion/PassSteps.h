#pragma once

#include "ConversionState.h"
#include "RuleSet.h"

#include <cstddef>
#include <string_view>

namespace viralon::detail {

// The vector paths the steps may take: by default the best the core has. Each gives exactly
// the result of the steps taken one character at a time; tests take each in turn.
enum class VectorPaths
{
    None, // one character at a time
    Sse2, // 16-byte blocks
    Avx2, // and runs of 32 bytes
};
void limitVectorPaths(VectorPaths highest);

// Bytes of output the steps may write for the current SourceText, slack included.
std::size_t outputBound(const ConversionState& state, const RuleSet& rules);

struct StepsEnd
{
    char* output;         // one past the last byte written
    std::size_t stopByte; // where in SourceText the steps stopped
};

// The per-character steps of a pass, from Position while Position <= SourceLength: take
// CurrentChar, start Piece as CurrentChar, apply the rules, append Piece, advance. The pieces
// go to `out`, which has room for outputBound() bytes, instead of into the field one by one.
// The steps also stop at the first character that starts at or after byte `decidedBytes`,
// which lets a caller bound them by bytes without counting characters first.
StepsEnd runCharacterSteps(ConversionState& state, const RuleSet& rules, char* out,
                           std::size_t decidedBytes = static_cast<std::size_t>(-1));

// The same over `text` in place of SourceText, which is left alone: for a caller that has the
// text in a buffer of its own and would otherwise copy it. The steps read a byte past a
// character that ends the text, so unless `text` is followed by a readable byte,
// `decidedBytes` must leave the last few bytes (those a combination may look at) undecided.
StepsEnd runCharacterSteps(ConversionState& state, const RuleSet& rules, char* out,
                           std::size_t decidedBytes, std::string_view text);

} // namespace viralon::detail
