/*
 * Compares colours channel by channel within a tolerance, for single colours and for whole images,
 * and words the failures. Everything rests on the same inclusive comparison, so the counting and
 * the assertions agree on what counts as a match.
 */
#include "tests/support/Pixels.h"

#include <cstdlib>

namespace viralon::testing {

std::string shown(QColor colour)
{
    return "(" + std::to_string(colour.red()) + ", " + std::to_string(colour.green()) + ", " +
           std::to_string(colour.blue()) + ")";
}

std::string shown(const QRect& rect)
{
    return std::to_string(rect.width()) + " x " + std::to_string(rect.height()) + " at " +
           std::to_string(rect.x()) + ", " + std::to_string(rect.y());
}

bool near(QColor a, QColor b, int tolerance)
{
    // The bound is inclusive and applies to each channel alone: with a tolerance of 2, (10, 200,
    // 30) matches (12, 198, 30) but not (13, 200, 30).
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int pixelsNear(const QImage& image, QColor colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += near(image.pixelColor(x, y), colour, tolerance);
    }
    return count;
}

::testing::AssertionResult looksLike(QColor actual, QColor expected, int tolerance)
{
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "shows " << shown(actual) << " where " << shown(expected) << " was expected";
}

::testing::AssertionResult noPixelNear(const QImage& image, QColor colour, int tolerance)
{
    int count = 0;
    std::string where;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The pixel's own colour is kept for the message, as it may differ from the one
            // searched for by up to the tolerance.
            if (!near(pixel, colour, tolerance))
                continue;
            // Counting goes on past the fifth match, so the total is exact while the message stays
            // short.
            if (++count <= 5)
                where += " " + shown(pixel) + " at " + std::to_string(x) + ", " + std::to_string(y);
        }
    }
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << count << " pixels like " << shown(colour) << ":" << where;
}

} // namespace viralon::testing
