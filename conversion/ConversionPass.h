#pragma once

// The conversion library: one pass that runs a rule set over a text field, the three rule
// sets, a converter for texts that arrive in pieces, and the Windows-1251 codec.

#include "conversion/Colour.h"
#include "conversion/ConversionState.h"
#include "conversion/StreamConverter.h"
#include "conversion/TextField.h"
#include "conversion/rules/RuleSet.h"
#include "conversion/rules/RuleSets.h"

#include <string>
#include <string_view>

namespace viralon {

// Converts the whole text of `field`: sets the marking colour (if any) first, even on an empty
// field; takes the text into `state`, clears the field, converts character by character and
// writes the result into the field once, at the end. Throws std::length_error for a text of
// more than 2^31 - 1 characters, which the state's 32-bit positions cannot count.
void ConversionPass(TextField& field, const RuleSet& ruleSet, MarkingColour markingColour,
                    ConversionState& state);

// The same conversion of a plain text of any length.
std::string convertText(std::string_view text, const RuleSet& ruleSet);

} // namespace viralon
