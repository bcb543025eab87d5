#pragma once

#include <string_view>

namespace viralon {

// A text converted as it arrives in chunks, split anywhere, with exactly the result of
// converting it whole. What `feed` returns lasts until the next call.
class TextFilter
{
public:
    virtual ~TextFilter() = default;

    virtual std::string_view feed(std::string_view chunk) = 0;
    // The end of the text: what was held back, decided; the filter can then start anew.
    virtual std::string_view finish() = 0;
};

} // namespace viralon
