#pragma once

#include "conversion/ConversionPass.h"
#include "conversion/Kernels.h"
#include "conversion/StreamConverter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace viralon::fuzzing {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Converts `text` whole with every kernel, one character at a time, and in chunks whose
// lengths `random` chooses; aborts unless all three agree. Returns the text converted.
inline std::string convertedEveryWay(std::string_view text, const RuleSet& rules,
                                     std::uint32_t random)
{
    const std::string whole = convertText(text, rules);
    detail::allowOnlyKernels({});
    const std::string stepByStep = convertText(text, rules);
    detail::allowAllKernels();
    check(stepByStep == whole);

    StreamConverter converter(rules);
    std::string chunked;
    for (std::size_t at = 0; at < text.size();) {
        random = random * 1103515245u + 12345u;
        // Short chunks, and now and then one long enough to be converted in place.
        const std::size_t longest = (random >> 30) == 0 ? 400 : 40;
        const std::size_t length =
            std::min<std::size_t>(1 + (random >> 16) % longest, text.size() - at);
        chunked += converter.feed(text.substr(at, length));
        at += length;
    }
    chunked += converter.finish();
    check(chunked == whole);
    return whole;
}

} // namespace viralon::fuzzing
