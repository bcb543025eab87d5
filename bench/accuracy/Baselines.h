#pragma once

#include "bench/accuracy/Lexicon.h"
#include "bench/accuracy/Text.h"

#include <string_view>

namespace accuracy {

// Two simple ways to repair the layout, to measure the real repair against. Both see a word
// as a switcher does: a run of what one layout types, so on the Latin layout the punctuation
// keys of Russian letters (',' for б, ';' for ж) belong to it.
struct Lexicons
{
    const Lexicon& russian;
    const Lexicon& english;
};

// Swaps a word that its own language does not know and whose swap the other one knows, with
// or without the punctuation at its ends.
Text swapByDictionary(std::u32string_view text, const Lexicons& lexicons);

// Swaps a word holding a pair of neighbouring characters that no word of its language holds,
// as older switchers do.
Text swapByForbiddenPairs(std::u32string_view text, const Lexicons& lexicons);

} // namespace accuracy
