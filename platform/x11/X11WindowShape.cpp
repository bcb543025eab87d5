#include "platform/x11/X11WindowShape.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool hasShapeExtension(xcb_connection_t* connection)
{
    const char name[] = "SHAPE";
    const auto cookie = xcb_query_extension(connection, sizeof name - 1, name);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
    const bool present = reply != nullptr && reply->present;
    std::free(reply);
    return present;
}

} // namespace

bool X11WindowShape::available()
{
    static const bool shapes = [] {
        xcb_connection_t* connection = x11Connection();
        return connection != nullptr && hasShapeExtension(connection);
    }();
    return shapes;
}

void X11WindowShape::setLook(QWidget& window, qreal opacity, viralon::Colour key)
{
    key_ = key;
    if (!qFuzzyCompare(window.windowOpacity(), opacity))
        window.setWindowOpacity(opacity);
}

// Only a shape that differs is set, and it is sent to the display at once, so an idle program
// never sits with a stale cut-out.
void X11WindowShape::refresh(QWidget& window, const std::function<QImage()>& pixels)
{
    if (!window.isVisible())
        return;
    const QRegion visible = visibleRegion(pixels(), key_);
    if (window.mask() == visible)
        return;
    window.setMask(visible);
    if (xcb_connection_t* connection = x11Connection())
        xcb_flush(connection);
}
