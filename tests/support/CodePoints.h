#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace viralon::testing {

// "Сок" -> "Сок [U+0421 U+043E U+043A]": Latin c and Cyrillic с look the same in a log, their
// code points do not. Malformed bytes show as <XX>.
std::string showCodePoints(std::string_view utf8);

// EXPECT_PRED_FORMAT2 formatter that compares two UTF-8 texts and prints code points on failure.
::testing::AssertionResult sameText(const char* expectedExpr, const char* actualExpr,
                                    std::string_view expected, std::string_view actual);

} // namespace viralon::testing

#define EXPECT_TEXT_EQ(expected, actual)                                                           \
    EXPECT_PRED_FORMAT2(::viralon::testing::sameText, expected, actual)
#define ASSERT_TEXT_EQ(expected, actual)                                                           \
    ASSERT_PRED_FORMAT2(::viralon::testing::sameText, expected, actual)
