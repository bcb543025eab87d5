#pragma once

#include "conversion/schemes/Scheme.h"

#include <cstddef>
#include <string_view>

namespace viralon {

// Reads a scheme from the text of a scheme file: a JSON object in the format of the iuliia
// project's schema files (conversion/schemes/FORMAT.md). `origin` names the file in errors.
// Throws SchemeError for malformed JSON (with its line and column), an unknown key, a value
// of the wrong type, or a rule whose key is empty or has the wrong number of characters.
Scheme readScheme(std::string_view json, std::string_view origin);

// Scheme files larger than this are refused before they are read.
inline constexpr std::size_t kLargestSchemeFile = 8u << 20;

} // namespace viralon
