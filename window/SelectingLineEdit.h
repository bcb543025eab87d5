#pragma once

#include "window/LongLineView.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

class QPainter;
class QStyleOptionFrame;

// A one-line field that selects its whole text whenever it receives the focus other than by
// a mouse click: by Tab, when its window is activated, at start.
//
// A long text is drawn and pointed at through a view that lays out only what can be seen
// (LongLineView): Qt's own line edit shapes the whole text on every paint. Editing, keys, the
// clipboard and the context menu stay Qt's. The caret is the field's own, in the text's colour.
class SelectingLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    // Longer texts are drawn through the view; at this length Qt's own paint costs about a
    // millisecond.
    static constexpr qsizetype kLongText = 10'000;

    explicit SelectingLineEdit(QWidget* parent = nullptr);

    // Around the caret, as Qt's line edit has it: the caret is at 5 from the left, as high as
    // this less one. Whether or not it shows at the moment.
    QRect caretRect();

    // Whether the text is drawn through the view.
    bool isLong() const { return text().size() > kLongText; }

signals:
    // Something that changes what the field looks like, other than the caret's blink: its text,
    // its selection, where it is scrolled, its focus frame, its palette or its size.
    void lookChanged();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QStyleOptionFrame panelOption() const;
    void paintCaret(QPainter& painter);
    void restartBlink();
    void blink();
    bool isTripleClick(const QMouseEvent& event) const;

    LongLineView view_{*this};
    QTimer blinkTimer_;
    bool caretOn_ = true;
    int dragAnchor_ = -1; // where a selection by dragging began; -1: no drag
    QElapsedTimer sinceDoubleClick_;
    QPointF doubleClickAt_;
};
