#pragma once

#include <QPoint>
#include <QRect>
#include <QTextLayout>

#include <memory>
#include <utility>

class QLineEdit;
class QPainter;
class QStyleOptionFrame;

// How a line edit holding a long text is drawn: only a stretch of the text around the part
// that can be seen is laid out, and that layout is kept until the text or the stretch
// changes. Qt's own line edit shapes its whole text again on every paint, a caret blink
// included (a fifth of a second for a million characters).
//
// The view scrolls as Qt's does: it stays where it is while the caret is in sight, follows the
// caret to the edge it leaves by, never shows room before the text's start, and keeps the
// text's end at the right edge once that end is in sight.
//
// The view reads the line edit only through its public surface; what only the line edit can
// give (the style option of its panel) comes with each call, as it is at that moment.
class LongLineView
{
public:
    explicit LongLineView(const QLineEdit& edit);
    ~LongLineView();

    // The text changed: nothing laid out is still good. The view keeps its place, as Qt's
    // does, and follows the caret from there.
    void textChanged();

    // Draws the field's panel, the text in sight and the selection.
    void paint(QPainter& painter, const QStyleOptionFrame& panel);

    // The text position nearest to `x` in the field's coordinates.
    int positionAt(int x, const QStyleOptionFrame& panel);

    // The word around `position`, as a double click selects it: start and length.
    std::pair<int, int> wordAt(int position, const QStyleOptionFrame& panel);

    // Around the caret, in the field's coordinates, as Qt's line edit has it.
    QRect caretRect(const QStyleOptionFrame& panel);

private:
    // The laid-out stretch of the text, [start, end).
    struct Stretch
    {
        int start = 0;
        int end = 0;
        QTextLayout layout;
        QTextLine line;
    };
    // Where the field draws: the contents (the clip) and the line of text within them.
    struct Frame
    {
        QRect contents;
        QRect line;
    };

    Frame frame(const QStyleOptionFrame& panel) const;
    void arrange(const Frame& frame);
    void layOutAround(int position);
    bool covers(int position) const;
    int xOf(int position) const;
    QPoint origin(const Frame& frame) const;

    const QLineEdit& edit_;
    std::unique_ptr<Stretch> stretch_;
    int anchor_ = -1; // a text position the view is pinned to; -1: none yet
    int anchorX_ = 0; // where that position is drawn, from the line's left edge
};
