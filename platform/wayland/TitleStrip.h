#pragma once

#include <QWidget>

class QToolButton;

// The title bar of a window the compositor leaves undecorated: the window's caption, a
// minimise and a close button, and a press anywhere else on it moves the window. There is no
// maximise button: the window has one size.
class TitleStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 26;

    explicit TitleStrip(QWidget& window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* addButton(const QString& name, const QString& glyph, const QString& tip);
    void placeButtons();

    QToolButton* minimise_;
    QToolButton* close_;
};
