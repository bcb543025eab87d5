#pragma once

#include "bench/accuracy/Text.h"

#include <optional>
#include <string_view>

namespace accuracy {

// What the same key types on the other layout, Russian ЙЦУКЕН against US QWERTY: for a Russian
// letter the Latin letter or punctuation mark of its key, for such a Latin character the
// Russian letter; 0 where no letter of the other layout lies on the key.
char32_t onOtherLayout(char32_t c);

// The word as typed on the other layout, or nothing where one of its letters has no key there
// (ґ, é).
std::optional<Text> retyped(std::u32string_view word);

// The letter of the other script that looks the same (Cyrillic а and Latin a), or 0.
char32_t lookalike(char32_t c);

} // namespace accuracy
