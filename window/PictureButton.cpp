#include "window/PictureButton.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

// The image with every pixel of its bottom-left colour made transparent.
QPixmap withTransparentKey(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = argb.pixel(0, argb.height() - 1);
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(argb);
}

} // namespace

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setGlyph(const QPixmap& strip)
{
    glyph_ = strip;
    const QImage image = strip.toImage();
    const int width = image.width() / kStates;
    for (int state = 0; state < kStates; ++state)
        images_[state] = withTransparentKey(image.copy(state * width, 0, width, image.height()));
    update();
}

QSize PictureButton::sizeHint() const
{
    return images_[0].isNull() ? QSize(75, 25) : images_[0].size();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    const int state = !isEnabled() ? 1 : isDown() ? 2 : 0;
    const QPixmap& image = images_[state];
    if (image.isNull())
        return;
    QPoint topLeft((width() - image.width()) / 2, (height() - image.height()) / 2);
    if (isDown())
        topLeft += QPoint(1, 1);
    painter.setClipRect(rect());
    painter.drawPixmap(topLeft, image);
}
