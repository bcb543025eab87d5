#include "platform/wayland/KeyedTranslucency.h"

#include "platform/WindowShape.h"

#include <QPainter>

KeyedTranslucency::KeyedTranslucency(QObject* parent) : QGraphicsEffect(parent) {}

void KeyedTranslucency::setLook(qreal opacity, viralon::Colour key)
{
    const int alpha = qBound(0, qRound(opacity * 255), 255);
    if (alpha == alpha_ && key.rgb == key_.rgb)
        return;
    alpha_ = alpha;
    key_ = key;
    update();
}

void KeyedTranslucency::setKeyedArea(const QRect& area)
{
    keyedArea_ = area;
    update();
}

void KeyedTranslucency::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad);
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect keyed = keyedPixels(image.rect(), source.devicePixelRatio(), offset);
    // Taken before the pixels change: what is painted is opaque, so its colour is exact here.
    const QRegion kept =
        WindowShape::visibleRegion(image.copy(keyed), key_).translated(keyed.topLeft()) +
        (QRegion(image.rect()) - keyed);
    const QRgb key = key_.rgb & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Painted pixels are opaque here: their colour is exact, whatever the opacity.
            if (qAlpha(pixel) == 255 && (pixel & 0xFFFFFF) == key && keyed.contains(x, y))
                line[x] = 0;
            else if (alpha_ < 255)
                line[x] = qRgba(qRed(pixel) * alpha_ / 255, qGreen(pixel) * alpha_ / 255,
                                qBlue(pixel) * alpha_ / 255, qAlpha(pixel) * alpha_ / 255);
        }
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(offset, image);
    painter->restore();

    if (kept != kept_) {
        kept_ = kept;
        emit keptRegionChanged(kept);
    }
}

QRect KeyedTranslucency::keyedPixels(const QRect& image, qreal scale, QPoint offset) const
{
    if (keyedArea_.isNull())
        return image;
    const QRect scaled(keyedArea_.topLeft() * scale, keyedArea_.size() * scale);
    return scaled.translated(-offset) & image;
}
