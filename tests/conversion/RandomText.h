#pragma once

#include <random>
#include <string>

namespace viralon::testing {

// Random text that exercises every path of the pass: Russian and Latin letters (so that
// combinations occur), the punctuation the layout swap names, characters no rule names, and
// malformed or cut-off UTF-8.
std::string randomText(std::mt19937& random, std::size_t characters);

} // namespace viralon::testing
