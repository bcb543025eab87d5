#pragma once

#include "conversion/TextFilter.h"

#include <string>
#include <string_view>

namespace viralon::repair {

// A whole text through a filter.
inline std::string throughWhole(TextFilter& filter, std::string_view text)
{
    std::string result(filter.feed(text));
    result += filter.finish();
    return result;
}

} // namespace viralon::repair
