#include "platform/wayland/WaylandWindowShape.h"

#include "platform/wayland/KeyedTranslucency.h"

#include <QTransform>
#include <QWidget>
#include <QWindow>

void WaylandWindowShape::prepare(QWidget& window)
{
    // Qt's own decorations offer to maximise even a window of fixed size, and the compositor
    // then wants a surface of the whole screen, which a window of fixed size cannot give: the
    // connection would end in a protocol error. Maximised, the window keeps its content where it
    // is on a bigger surface.
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Only a surface that is translucent from its first frame can show what is behind it.
    window.setAttribute(Qt::WA_TranslucentBackground);
    auto* effect = new KeyedTranslucency(&window);
    window.setGraphicsEffect(effect);
    effect_ = effect;
    // The region is set from the event loop: setting it from inside a paint would paint again.
    QObject::connect(
        effect, &KeyedTranslucency::keptRegionChanged, &window,
        [this, target = &window](const QRegion& kept) { setInputRegion(*target, kept); },
        Qt::QueuedConnection);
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
