#pragma once

#include <string>
#include <string_view>

namespace viralon::testing {

// The text in NFC as far as the schemes' Latin letters go: each Latin letter followed by a
// combining mark that has a precomposed form (e + U+0308) becomes that form (ë). Enough to
// compare two transliterations that may write a letter either way; not a general NFC.
std::string composeLatin(std::string_view text);

} // namespace viralon::testing
