#pragma once

#include "conversion/schemes/Scheme.h"

#include <string_view>
#include <vector>

namespace viralon {

// Viralon's own table, the one the window's buttons use.
inline constexpr std::string_view kDefaultScheme = "viralon";

struct SchemeListing
{
    std::string_view name;
    std::string_view description; // the standard's full title and year
    bool reversible;              // whether it also converts back to Cyrillic
};

// Every built-in scheme, the default first.
std::vector<SchemeListing> listSchemes();

// The built-in scheme of that name, read on first use and kept; null if there is none.
const Scheme* findScheme(std::string_view name);

// The names of the schemes that convert back to Cyrillic, the default first.
std::vector<std::string_view> reversibleSchemes();

} // namespace viralon
