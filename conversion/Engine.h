#pragma once

#include "conversion/ConversionState.h"
#include "conversion/rules/RuleSet.h"

#include <cstddef>
#include <string_view>

namespace viralon::detail {

// Bytes of output the steps may write for `inputBytes` of text, slack included.
std::size_t outputBound(std::size_t inputBytes, const RuleSet& rules);

struct StepsEnd
{
    char* output;         // one past the last byte written
    std::size_t stopByte; // where in the text the steps stopped
    char32_t previous;    // the last character they took
};

// The per-character steps of a pass (see Steps.h) over `text`, which stands for SourceText
// and is left alone, from Position while Position <= SourceLength; wherever a kernel serves
// the rule set, it takes many steps at once. The pieces go to `out`, which has room for
// outputBound() bytes. The steps also stop at the first character that starts at or after
// byte `decidedBytes`, which lets a caller bound them by bytes without counting characters
// first, and so leave undecided what a rule would look past. `before` is the character before
// the text, for the rules that look back.
StepsEnd runCharacterSteps(ConversionState& state, const RuleSet& rules, char* out,
                           std::size_t decidedBytes, std::string_view text, char32_t before = 0);

} // namespace viralon::detail
