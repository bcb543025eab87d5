#include "platform/wayland/WaylandWindowShape.h"

#include "platform/wayland/KeyedTranslucency.h"
#include "platform/wayland/OneSizeToplevel.h"
#include "platform/wayland/TitleStrip.h"

#include <QTransform>
#include <QWidget>
#include <QWindow>

void WaylandWindowShape::prepare(QWidget& window)
{
    addTitleStrip(window);
    // Only a surface that is translucent from its first frame can show what is behind it.
    window.setAttribute(Qt::WA_TranslucentBackground);
    auto* effect = new KeyedTranslucency(&window);
    window.setGraphicsEffect(effect);
    effect->setKeyedArea(window.contentsRect());
    effect_ = effect;
    // The region is set from the event loop: setting it from inside a paint would paint again.
    QObject::connect(
        effect, &KeyedTranslucency::keptRegionChanged, &window,
        [this, target = &window](const QRegion& kept) { setInputRegion(*target, kept); },
        Qt::QueuedConnection);
}

// Qt's own decorations offer to maximise even a window of fixed size, whatever its flags say.
// The window goes undecorated instead, under a title strip of its own above the client area,
// which keeps its size and its controls their places in it; the surface, strip and client
// area together, has one size, which it announces as both its least and its largest.
void WaylandWindowShape::addTitleStrip(QWidget& window)
{
    const QSize client = window.size();
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->move(child->pos() + QPoint(0, TitleStrip::kHeight));
    // (Qt keeps a frame for a window that names any button of one.)
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setContentsMargins(0, TitleStrip::kHeight, 0, 0);
    new OneSizeToplevel(window, client.grownBy(QMargins(0, TitleStrip::kHeight, 0, 0)));
    new TitleStrip(window);
}

void WaylandWindowShape::setLook(QWidget& window, qreal opacity, viralon::Colour key)
{
    if (!effect_)
        return;
    effect_->setLook(opacity, key);
    // The children under the effect repaint only when told to.
    window.update();
    for (QWidget* child : window.findChildren<QWidget*>())
        child->update();
}

QRegion WaylandWindowShape::inputRegion(const QRegion& visible, QSize size, QMargins margins)
{
    const QRect frame(0, 0, size.width() + margins.left() + margins.right(),
                      size.height() + margins.top() + margins.bottom());
    const QRect content(margins.left(), margins.top(), size.width(), size.height());
    return visible.translated(margins.left(), margins.top()) + (QRegion(frame) - content);
}

// Qt 6.4 hands the region to the compositor as it is, though with its own decorations the
// surface starts at the decorations' corner: shift it by their margins, and keep the
// decorations, or every click would land behind the window.
void WaylandWindowShape::setInputRegion(QWidget& window, const QRegion& kept)
{
    QWindow* handle = window.windowHandle();
    if (handle == nullptr)
        return;
    const qreal scale = handle->devicePixelRatio();
    const QRegion visible =
        scale == 1.0 ? kept : QTransform::fromScale(1 / scale, 1 / scale).map(kept);
    const QRegion region = inputRegion(visible, window.size(), handle->frameMargins());
    if (region == inputRegion_)
        return;
    inputRegion_ = region;
    handle->setMask(region);
}
