#pragma once

// This project's three rule tables written out a second time as expected values, in a form of
// their own (rows of characters), so tests never check the rule sets against themselves.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace viralon::testing {

using Expected = std::map<std::string, std::string>; // input character -> replacement

Expected cyrillicToLatinTable();
Expected latinToCyrillicTable(); // single letters and the grave accent
Expected layoutSwapTable();

// The letter combinations of the Latin-to-Cyrillic table, in the order they are tried.
std::vector<std::pair<std::string, std::string>> latinToCyrillicCombinations();

// Splits UTF-8 text into its characters, each well-formed sequence or malformed byte alone.
std::vector<std::string> characters(std::string_view text);

} // namespace viralon::testing
