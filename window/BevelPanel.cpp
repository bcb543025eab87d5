#include "window/BevelPanel.h"

#include <QPainter>

BevelPanel::BevelPanel(QWidget* parent) : QFrame(parent)
{
    // A press a child does not take climbs to its parent; the window's own click must not
    // see presses on the panel.
    setAttribute(Qt::WA_NoMousePropagation);
}

void BevelPanel::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void BevelPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}
