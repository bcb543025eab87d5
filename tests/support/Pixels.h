#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include <string>

// What a screenshot shows, for the tests that look at the real window on a real display.
namespace viralon::testing {

// "(r, g, b)" and "w x h at x, y", for failure messages.
std::string shown(QColor colour);
std::string shown(const QRect& rect);

// Whether each of red, green and blue differs by at most `tolerance`; alpha is not looked at.
bool near(QColor a, QColor b, int tolerance = 2);

// How many pixels of `image` are near `colour`.
int pixelsNear(const QImage& image, QColor colour, int tolerance = 1);

// Passes when `actual` is near `expected`; says both colours when it is not.
::testing::AssertionResult looksLike(QColor actual, QColor expected, int tolerance = 2);

// Passes when no pixel of `image` is near `colour`; says how many are and where the first few
// are, with their colours.
::testing::AssertionResult noPixelNear(const QImage& image, QColor colour, int tolerance = 1);

} // namespace viralon::testing
