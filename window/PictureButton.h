#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A push button that shows a picture instead of text: the style's raised button face and
// frame, drawn sunken while held down with the picture moved one pixel right and down. The
// picture is a strip of three images of equal width (up, disabled, pressed), centred and
// clipped; the pixels of each image's bottom-left colour are transparent. It never takes the
// keyboard focus, so a click leaves the text field's focus and selection as they were.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QPixmap glyph READ glyph WRITE setGlyph)

public:
    explicit PictureButton(QWidget* parent = nullptr);

    QPixmap glyph() const { return glyph_; }
    void setGlyph(const QPixmap& strip);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kStates = 3; // up, disabled, pressed

    QPixmap glyph_;
    QPixmap images_[kStates];
};
