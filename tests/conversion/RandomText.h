#pragma once

#include <random>
#include <string>

namespace viralon::testing {

// Random text that exercises every path of the pass: Russian and Latin letters (so that
// combinations occur), the punctuation the layout swap names, characters no rule names, and
// malformed or cut-off UTF-8.
std::string randomText(std::mt19937& random, std::size_t characters);

// Prose-like text: long runs of Cyrillic and Latin words, so that whole blocks of one- and
// two-byte characters occur, broken by longer characters and malformed bytes at any offset.
std::string randomProse(std::mt19937& random, std::size_t words);

// Latin prose as the Latin-to-Cyrillic rules meet it: long runs of ASCII, full of letter
// combinations, some of them overlapping, of mixed case or cut short, and now and then a
// character that is not ASCII.
std::string randomLatinProse(std::mt19937& random, std::size_t words);

} // namespace viralon::testing
