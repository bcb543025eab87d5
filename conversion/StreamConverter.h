#pragma once

#include "conversion/rules/RuleSet.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace viralon {

// Converts a text that arrives in chunks, split anywhere (inside a UTF-8 sequence, between the
// letters of a combination), with exactly the result of converting it whole. It holds back the
// last few bytes of each chunk until what follows them is known. Memory stays bounded by the
// largest chunk fed.
class StreamConverter
{
public:
    explicit StreamConverter(const RuleSet& rules);

    // Converts what `chunk` decides and returns it; the view lasts until the next call.
    std::string_view feed(std::string_view chunk);
    // Converts what was held back as the end of the text; the converter can then start anew.
    std::string_view finish();

private:
    void convertSlice(std::string_view slice, bool atEnd);
    // The steps over `text` up to byte `decided`; returns where they stopped.
    std::size_t runSteps(std::string_view text, std::size_t decided);
    void reserveOutput(std::size_t inputBytes);

    const RuleSet& rules_;
    std::string held_;
    std::string joinedText_; // what was held back, followed by the start of the next slice
    std::string output_;
    std::size_t written_ = 0;
    char32_t previous_ = 0; // the character before held_, for the rules that look back
};

} // namespace viralon
