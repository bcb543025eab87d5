#pragma once

#include <span>

// The window's layout swap is the keyboard (conversion/KeyboardMap.h) with a few pairs of its
// own: a character of the US layout gives the Russian character on its key, any other
// character of the Russian layout the US character on its key, but for these.
namespace viralon::layoutswap {

// A character the swap gives otherwise than its key on the other layout.
struct Unlike
{
    char32_t input;
    char32_t swap;     // what the swap gives
    char32_t keyboard; // what the same key types on the other layout
};

std::span<const Unlike> unlikeTheKeyboard();

// Characters of the keyboard that the swap leaves as they are.
std::span<const char32_t> leftAsTheyAre();

} // namespace viralon::layoutswap
