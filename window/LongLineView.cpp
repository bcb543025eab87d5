#include "window/LongLineView.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstdlib>

namespace {

// Characters laid out on either side of the caret: far more than the field shows at once.
constexpr int kReach = 2048;
// Qt's line edit leaves this much room between its contents' edges and the text.
constexpr int kHorizontalMargin = 2;

// What a line edit shows for its text: control characters and line breaks as blanks, so no
// font draws them as boxes.
QString shownText(QStringView text)
{
    QString shown = text.toString();
    for (QChar& c : shown) {
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return shown;
}

} // namespace

LongLineView::LongLineView(const QLineEdit& edit) : edit_(edit) {}

LongLineView::~LongLineView() = default;

void LongLineView::textChanged()
{
    stretch_.reset();
}

// Where Qt's line edit puts its contents and its line of text, from the same style metrics.
LongLineView::Frame LongLineView::frame(const QStyleOptionFrame& panel) const
{
    QRect contents = edit_.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &edit_);
    contents = contents.marginsRemoved(edit_.textMargins());
    const int height = edit_.fontMetrics().height();
    const int top = contents.y() + (contents.height() - height + 1) / 2;
    return {contents, QRect(contents.x() + kHorizontalMargin, top,
                            contents.width() - 2 * kHorizontalMargin, height)};
}

bool LongLineView::covers(int position) const
{
    return stretch_ && stretch_->start <= position && position <= stretch_->end;
}

void LongLineView::layOutAround(int position)
{
    const QString text = edit_.text();
    int start = std::max(0, position - kReach);
    int end = std::min<int>(text.size(), position + kReach);
    // A stretch never splits a surrogate pair.
    if (start > 0 && text.at(start).isLowSurrogate())
        --start;
    if (end < text.size() && text.at(end).isLowSurrogate())
        ++end;

    stretch_ = std::make_unique<Stretch>();
    stretch_->start = start;
    stretch_->end = end;
    QTextLayout& layout = stretch_->layout;
    layout.setText(shownText(QStringView(text).mid(start, end - start)));
    layout.setFont(edit_.font());
    layout.setCacheEnabled(true);
    QTextOption option = layout.textOption();
    option.setTextDirection(edit_.layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    stretch_->line = layout.createLine();
    layout.endLayout();
}

int LongLineView::xOf(int position) const
{
    return qRound(stretch_->line.cursorToX(position - stretch_->start));
}

// Scrolls the view as Qt's line edit scrolls its own: see the class comment.
void LongLineView::arrange(const Frame& frame)
{
    const int length = static_cast<int>(edit_.text().size());
    const int caret = edit_.cursorPosition();
    const int width = frame.line.width();
    if (anchor_ < 0 || anchor_ > length || std::abs(caret - anchor_) > kReach) {
        // Nowhere yet, or too far to matter: the caret at the edge it left by.
        anchorX_ = caret >= anchor_ ? width - 1 : 0;
        anchor_ = caret;
    }
    if (!covers(caret) || !covers(anchor_))
        layOutAround(caret);

    const int caretX = anchorX_ + xOf(caret) - xOf(anchor_);
    if (caretX >= width || caretX < 0) {
        anchorX_ = caretX >= width ? width - 1 : 0;
        anchor_ = caret;
    }
    if (stretch_->end == length) {
        const int endX = anchorX_ + xOf(length) - xOf(anchor_);
        anchorX_ += std::max(0, width - 2 - endX);
    }
    if (stretch_->start == 0) {
        const int startX = anchorX_ - xOf(anchor_);
        anchorX_ -= std::max(0, startX);
    }
}

QPoint LongLineView::origin(const Frame& frame) const
{
    const int ascentShift = qRound(stretch_->line.ascent()) - edit_.fontMetrics().ascent();
    return {frame.line.x() + anchorX_ - xOf(anchor_), frame.line.y() - ascentShift};
}

void LongLineView::paint(QPainter& painter, const QStyleOptionFrame& panel)
{
    edit_.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &edit_);
    const Frame where = frame(panel);
    painter.setClipRect(where.contents);
    arrange(where);
    const QPoint at = origin(where);

    const QPalette& palette = edit_.palette();
    painter.setPen(palette.text().color());
    QList<QTextLayout::FormatRange> selections;
    if (edit_.hasSelectedText()) {
        const int from = std::max(edit_.selectionStart(), stretch_->start);
        const int to = std::min(edit_.selectionEnd(), stretch_->end);
        if (from < to) {
            QTextLayout::FormatRange selected;
            selected.start = from - stretch_->start;
            selected.length = to - from;
            selected.format.setBackground(palette.brush(QPalette::Highlight));
            selected.format.setForeground(palette.brush(QPalette::HighlightedText));
            selections.append(selected);
        }
    }
    stretch_->layout.draw(&painter, at, selections, where.contents);
}

int LongLineView::positionAt(int x, const QStyleOptionFrame& panel)
{
    const Frame where = frame(panel);
    arrange(where);
    const int inStretch = stretch_->line.xToCursor(x - origin(where).x());
    return stretch_->start + inStretch;
}

// As Qt's line edit selects a word on a double click: from the word's start to its end, the
// blanks after it left out.
std::pair<int, int> LongLineView::wordAt(int position, const QStyleOptionFrame& panel)
{
    arrange(frame(panel));
    const QString& text = stretch_->layout.text();
    const int at = position - stretch_->start;
    const int next = std::min<int>(at + 1, text.size());
    const int start = stretch_->layout.previousCursorPosition(next, QTextLayout::SkipWords);
    int end = stretch_->layout.nextCursorPosition(start, QTextLayout::SkipWords);
    while (end > at && text.at(end - 1).isSpace())
        --end;
    return {stretch_->start + start, end - start};
}

QRect LongLineView::caretRect(const QStyleOptionFrame& panel)
{
    const Frame where = frame(panel);
    arrange(where);
    const QPoint at = origin(where);
    return {at.x() + xOf(edit_.cursorPosition()) - 5, at.y(), 10,
            qRound(stretch_->line.height()) + 1};
}
