#pragma once

#include "platform/WindowShape.h"

#include <QPointer>

class KeyedTranslucency;

// The Wayland backend. A compositor shows neither a window's opacity property nor a shape:
// the window draws itself on a translucent surface, key pixels clear and the rest at the
// opacity, and its input region is the region of kept pixels, so clicks in the cut-out reach
// the window behind. The window draws its own title strip, which is never cut out.
class WaylandWindowShape : public WindowShape
{
public:
    bool cutsOut() const override { return true; }
    void prepare(QWidget& window) override;
    void setLook(QWidget& window, qreal opacity, viralon::Colour key) override;
    // The effect sees every frame's pixels itself and sets the input region from them.
    void refresh(QWidget&, const std::function<QImage()>&) override {}

    // The input region for a window of `size` with decorations of `margins` drawn by the
    // client: the kept pixels, moved by the margins, and the decorations all around.
    static QRegion inputRegion(const QRegion& visible, QSize size, QMargins margins);

private:
    static void addTitleStrip(QWidget& window);
    void setInputRegion(QWidget& window, const QRegion& visible);

    QPointer<KeyedTranslucency> effect_;
    QRegion inputRegion_;
};
