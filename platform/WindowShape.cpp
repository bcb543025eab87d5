#include "platform/WindowShape.h"

#include <vector>

QRegion WindowShape::visibleRegion(const QImage& source, viralon::Colour key)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRgb keyPixel = key.rgb; // compared without the alpha byte
    // Runs of visible pixels per row; rows with the same runs as the row above grow its
    // rectangles instead of adding new ones. The result is y-x banded, as QRegion wants.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs, previousRuns;
    std::size_t previousStart = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        runs.clear();
        for (int x = 0; x < image.width();) {
            while (x < image.width() && (line[x] & 0xFFFFFF) == keyPixel)
                ++x;
            const int start = x;
            while (x < image.width() && (line[x] & 0xFFFFFF) != keyPixel)
                ++x;
            if (x > start)
                runs.emplace_back(start, x);
        }
        if (y > 0 && runs == previousRuns) {
            for (std::size_t i = previousStart; i < rects.size(); ++i)
                rects[i].setBottom(y);
            continue;
        }
        previousStart = rects.size();
        for (const auto& [from, to] : runs)
            rects.emplace_back(from, y, to - from, 1);
        previousRuns = runs;
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}
