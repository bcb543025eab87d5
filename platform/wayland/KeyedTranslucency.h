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

signals:
    // In the widget's own pixels; only when it differs from the last one said.
    void keptRegionChanged(const QRegion& kept);

protected:
    void draw(QPainter* painter) override;

private:
    int alpha_ = 255;
    viralon::Colour key_ = viralon::clBlack;
    QRegion kept_;
};
