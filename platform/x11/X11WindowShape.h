#pragma once

#include "platform/WindowShape.h"

// The X11 backend: the kept pixels as the window's SHAPE region, the opacity as its
// _NET_WM_WINDOW_OPACITY property.
class X11WindowShape : public WindowShape
{
public:
    // Whether Qt runs on X11 and the server has the SHAPE extension.
    static bool available();

    bool cutsOut() const override { return true; }
    void setLook(QWidget& window, qreal opacity, viralon::Colour key) override;
    void refresh(QWidget& window, const std::function<QImage()>& pixels) override;

private:
    viralon::Colour key_ = viralon::clBlack;
};
