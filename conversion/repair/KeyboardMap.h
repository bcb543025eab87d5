#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace viralon::repair {

// The keys of a real keyboard, the standard Russian ЙЦУКЕН layout against US QWERTY, Shift
// included: what a key gives on the one layout, and on the other. (The window's layout swap
// keeps a table of its own, whose few pairs differ from the keyboard's.)
std::optional<char32_t> russianOnTheSameKey(char32_t latin);
std::optional<char32_t> latinOnTheSameKey(char32_t russian);

// Whether a Latin-layout key that is no letter gives a Russian letter: [ ] ; ' , . ` and their
// shifted { } : " < > ~.
bool carriesARussianLetter(char32_t latin);

} // namespace viralon::repair
