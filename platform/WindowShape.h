#pragma once

#include "conversion/Colour.h"

#include <QImage>
#include <QRegion>

#include <functional>

class QWidget;

// The window's translucency and colour key, made from the window's own pixels: every pixel of
// exactly the key colour is cut out (not drawn, and clicks there go to the window behind), the
// rest is drawn at the window's opacity. How depends on the window system, so one backend per
// kind, made by Platform:
// - X11: the SHAPE region of the kept pixels, and the opacity as the window's property, which
//   a compositing manager shows;
// - Wayland: a translucent surface the window paints itself, key pixels clear and the rest at
//   the opacity, and the kept region as the surface's input region;
// - none (the offscreen platform, an X server without SHAPE): nothing is cut, nothing said.
class WindowShape
{
public:
    virtual ~WindowShape() = default;

    // Whether key pixels are cut out at all.
    virtual bool cutsOut() const = 0;
    // Called once, before the window is first shown.
    virtual void prepare(QWidget& window) { (void)window; }
    virtual void setLook(QWidget& window, qreal opacity, viralon::Colour key) = 0;
    // After the window's pixels may have changed: `pixels` renders them as drawn now.
    virtual void refresh(QWidget& window, const std::function<QImage()>& pixels) = 0;

    // The region of `image` whose pixels are not exactly `key`.
    static QRegion visibleRegion(const QImage& image, viralon::Colour key);
};
