#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace viralon {

// Where a key stands in a file: its opening quote, counted from 1, the column in characters.
struct TextPlace
{
    std::size_t line = 0;
    std::size_t column = 0;
};

// A key that names again what an earlier key of the same object named.
struct RepeatedKey
{
    std::string table; // the object's own key; empty for the file's top level
    std::string key;   // as decoded from the JSON text
    TextPlace place;
    std::string firstKey; // the earlier one; differs from `key` only in case
    TextPlace firstPlace;
};

// Finds the first repeated key in well-formed JSON, at the top level and in the objects the top
// level holds. In the tables named in `caseBlindTables` keys that differ only in case name the
// same thing too. A JSON parser keeps only one of two such keys without a word, so this reads
// the text once more on its own.
std::optional<RepeatedKey> findRepeatedKey(std::string_view json,
                                           std::span<const std::string_view> caseBlindTables);

} // namespace viralon
