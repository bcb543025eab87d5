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

// What a built-in scheme file says of its place in the catalogue.
struct CataloguePlace
{
    bool reversible = false; // it also converts back to Cyrillic
    int listingRank = 0;     // --list-schemes orders the schemes by rank, then by name
};

// The same for a built-in file, which may also have the catalogue's keys "reversible" and
// "listing_rank"; they are read into `place`.
Scheme readBuiltInScheme(std::string_view json, std::string_view origin, CataloguePlace& place);

// Scheme files larger than this are refused before they are read.
inline constexpr std::size_t kLargestSchemeFile = 8u << 20;

} // namespace viralon
