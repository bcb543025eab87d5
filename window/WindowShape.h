#pragma once

#include "Colour.h"

#include <QImage>
#include <QRegion>

class QWidget;

// The colour key of a window, made from the window's own pixels: every pixel of exactly the
// key colour is cut out (not drawn, and clicks there go to the window behind). On X11 the rest
// becomes the window's SHAPE region. Where the system has no window shapes (Wayland, no SHAPE
// extension, the offscreen platform), nothing is cut and nothing is reported.
namespace WindowShape {

bool available();

// The region of `image` whose pixels are not exactly `key`.
QRegion visibleRegion(const QImage& image, viralon::Colour key);

// Gives the window this shape (if it differs from the one it has) and sends it to the
// display at once, so an idle program never sits with a stale cut-out.
void apply(QWidget& window, const QRegion& visible);

} // namespace WindowShape
