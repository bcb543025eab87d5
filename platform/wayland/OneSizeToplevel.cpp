#include "platform/wayland/OneSizeToplevel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>

namespace {

// set_max_size, the eighth request of xdg_toplevel in xdg-shell.xml (numbered from 0).
constexpr uint32_t kSetMaxSize = 7;

} // namespace

OneSizeToplevel::OneSizeToplevel(QWidget& window, QSize size)
    : QObject(&window), window_(window), size_(size)
{
    window.resize(size);
    window.setMinimumSize(size);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.installEventFilter(this);
}

bool OneSizeToplevel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_)
        return false;
    // The toplevel is made, with Qt's own announcement, right after the show event: announce
    // after it, from the event loop.
    if (event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &OneSizeToplevel::announceSize);
    if (event->type() == QEvent::WindowStateChange &&
        (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        QTimer::singleShot(0, &window_, &QWidget::showNormal);
    return false;
}

void OneSizeToplevel::announceSize()
{
    QWindow* handle = window_.windowHandle();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (handle == nullptr || native == nullptr)
        return;
    auto* toplevel =
        static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", handle));
    if (toplevel == nullptr)
        return;
    wl_proxy_marshal_flags(toplevel, kSetMaxSize, nullptr, wl_proxy_get_version(toplevel), 0,
                           size_.width(), size_.height());
    // Double-buffered: in force with the surface's next commit.
    handle->requestUpdate();
}
