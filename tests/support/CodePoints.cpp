#include "tests/support/CodePoints.h"

#include "conversion/Utf8.h"

#include <cstdio>

namespace viralon::testing {

namespace {

std::string hex(unsigned value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

} // namespace

std::string showCodePoints(std::string_view text)
{
    constexpr std::size_t kShown = 64;
    std::string out = "\"" + std::string(text.substr(0, 4 * kShown)) + "\" [";
    const char* p = text.data();
    const char* const end = p + text.size();
    for (std::size_t n = 0; p < end; ++n) {
        if (n == kShown) {
            out += " ...";
            break;
        }
        const utf8::Character c = utf8::decode(p, end);
        if (n != 0)
            out += ' ';
        if (c.codePoint >= utf8::kMalformedBase)
            out += "<" + hex(c.codePoint - utf8::kMalformedBase, 2) + ">";
        else
            out += "U+" + hex(c.codePoint, 4);
        p += c.length;
    }
    return out + "] (" + std::to_string(text.size()) + " bytes)";
}

::testing::AssertionResult sameText(const char* expectedExpr, const char* actualExpr,
                                    std::string_view expected, std::string_view actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    std::size_t firstDifference = 0;
    while (firstDifference < expected.size() && firstDifference < actual.size() &&
           expected[firstDifference] == actual[firstDifference])
        ++firstDifference;
    return ::testing::AssertionFailure()
           << actualExpr << " differs from " << expectedExpr << " at byte " << firstDifference
           << "\n  expected: " << showCodePoints(expected)
           << "\n  actual:   " << showCodePoints(actual);
}

} // namespace viralon::testing
