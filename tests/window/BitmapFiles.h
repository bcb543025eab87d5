#pragma once

#include <QByteArray>
#include <QColor>
#include <functional>

// Windows bitmap files made for the tests: 24 bits a pixel, bottom-up, as most files are.
QByteArray bitmapFile(int width, int height, const std::function<QColor(int x, int y)>& colourAt);
QByteArray bitmapFile(int width, int height, QColor colour);
