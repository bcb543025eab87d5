#pragma once

#include "conversion/rules/RuleSet.h"

namespace viralon {

// Russian Cyrillic to Latin letters: every capital and small Russian letter.
const RuleSet& CyrillicToLatin();

// Latin letters back to Cyrillic, with the letter combinations SCH, YU, TS, CH, SH, YA.
const RuleSet& LatinToCyrillic();

// Text typed on the wrong keyboard layout: QWERTY keys and the Russian letters on the same
// keys, both ways.
const RuleSet& LayoutSwap();

} // namespace viralon
