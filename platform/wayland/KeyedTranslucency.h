#pragma once

#include "conversion/Colour.h"

#include <QGraphicsEffect>
#include <QRegion>

// Draws a widget, with all its children, at an opacity, every pixel of exactly the key colour
// left fully transparent. Each frame it also says which region kept its pixels.
class KeyedTranslucency : public QGraphicsEffect
{
    Q_OBJECT

public:
    explicit KeyedTranslucency(QObject* parent = nullptr);

    void setLook(qreal opacity, viralon::Colour key);
    // Only pixels inside `area` (in the widget's coordinates) are ever cut out; the rest is
    // drawn at the opacity whatever its colour. Everything, unless set.
    void setKeyedArea(const QRect& area);

signals:
    // In the widget's own pixels; only when it differs from the last one said.
    void keptRegionChanged(const QRegion& kept);

protected:
    void draw(QPainter* painter) override;

private:
    // The keyed area in the pixels of a frame drawn at `offset` on the device.
    QRect keyedPixels(const QRect& image, qreal scale, QPoint offset) const;

    int alpha_ = 255;
    viralon::Colour key_ = viralon::clBlack;
    QRegion kept_;
    QRect keyedArea_;
};
