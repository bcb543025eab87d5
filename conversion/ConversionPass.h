#pragma once

// The conversion library: one pass that runs a rule set over a text, the three rule sets, a
// converter for texts that arrive in chunks, and the Windows-1251 codec.

#include "conversion/Colour.h"
#include "conversion/StreamConverter.h"
#include "conversion/TextField.h"
#include "conversion/rules/RuleSet.h"
#include "conversion/rules/RuleSets.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace viralon {

struct PassResult
{
    std::string output;
    std::size_t stoppedAt = 0; // in bytes from the text's start: its size once it is all done
};

// Converts `text` with `rules` one character at a time, as the steps in Steps.h say (a kernel
// takes many at once wherever it serves the rules), up to the end of the text or to the first
// character that starts at or after byte `decidedBytes`: a caller that does not know yet what
// follows leaves undecided what a rule would look past.
PassResult runPass(std::string_view text, const RuleSet& rules,
                   std::size_t decidedBytes = std::string_view::npos);

// The pass over a text field: sets the marking colour (if any) first, even on an empty field;
// reads the text, clears the field, converts it and writes the result into the field once, at
// the end.
void ConversionPass(TextField& field, const RuleSet& ruleSet, MarkingColour markingColour);

// The output of a pass over the whole of `text`.
std::string convertText(std::string_view text, const RuleSet& ruleSet);

} // namespace viralon
