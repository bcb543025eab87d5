#pragma once

#include "conversion/rules/RuleSet.h"

#include <cstddef>
#include <string_view>

namespace viralon::detail {

// Bytes of output the steps may write for `inputBytes` of text, slack included.
std::size_t outputBound(std::size_t inputBytes, const RuleSet& rules);

struct StepsEnd
{
    char* output;          // one past the last byte written
    std::size_t stoppedAt; // where in the text the steps stopped, in bytes from its start
    char32_t previous;     // the last character they took
};

// The per-character steps of a pass (see Steps.h) over `text`, from its start; wherever a
// kernel serves the rule set, it takes many steps at once. The replacements go to `out`, which
// has room for outputBound() bytes. The steps stop at the end of the text, or at the first
// character that starts at or after byte `decidedBytes`, which lets a caller leave undecided
// what a rule would look past. `before` is the character before the text, for the rules that
// look back.
StepsEnd runSteps(const RuleSet& rules, std::string_view text, char* out, std::size_t decidedBytes,
                  char32_t before = 0);

} // namespace viralon::detail
