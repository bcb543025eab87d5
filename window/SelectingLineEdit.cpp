#include "window/SelectingLineEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

namespace {

// The application's style, but for a caret of no width: Qt's line edit then draws none, and
// the field draws its own.
class CaretlessStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

SelectingLineEdit::SelectingLineEdit(QWidget* parent) : QLineEdit(parent)
{
    // Qt draws the caret by inverting what is under it: black on the field's white, grey on a
    // grey of 127, the two key colours. The window's cut-out would then take the caret in or
    // out at every blink; drawn in the text's colour, it is never cut and never changes the
    // cut-out.
    auto* style = new CaretlessStyle;
    style->setParent(this);
    setStyle(style);
    connect(&blinkTimer_, &QTimer::timeout, this, &SelectingLineEdit::blink);
    const auto changed = [this] {
        restartBlink();
        emit lookChanged();
    };
    connect(this, &QLineEdit::textChanged, this, [this, changed] {
        view_.textChanged();
        changed();
    });
    connect(this, &QLineEdit::selectionChanged, this, changed);
    connect(this, &QLineEdit::cursorPositionChanged, this, changed);
}

QStyleOptionFrame SelectingLineEdit::panelOption() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return panel;
}

QRect SelectingLineEdit::caretRect()
{
    return isLong() ? view_.caretRect(panelOption()) : cursorRect();
}

bool SelectingLineEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        view_.textChanged();
        [[fallthrough]];
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
        emit lookChanged();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void SelectingLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason)
        selectAll();
    restartBlink();
    emit lookChanged();
}

void SelectingLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    blinkTimer_.stop();
    emit lookChanged();
}

void SelectingLineEdit::paintEvent(QPaintEvent* event)
{
    if (isLong()) {
        QPainter painter(this);
        view_.paint(painter, panelOption());
    } else {
        QLineEdit::paintEvent(event);
    }
    if (hasFocus() && caretOn_ && !isReadOnly()) {
        QPainter painter(this);
        paintCaret(painter);
    }
}

void SelectingLineEdit::paintCaret(QPainter& painter)
{
    const QStyleOptionFrame panel = panelOption();
    const int width = QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this);
    const QRect around = caretRect();
    painter.fillRect(QRect(around.x() + 5, around.y(), width, around.height() - 1),
                     palette().text());
}

// The caret shows at once after any change and then blinks as the system's setting says (a
// flash time of 0: it never blinks).
void SelectingLineEdit::restartBlink()
{
    caretOn_ = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flashTime > 0)
        blinkTimer_.start(flashTime / 2);
    else
        blinkTimer_.stop();
}

void SelectingLineEdit::blink()
{
    caretOn_ = !caretOn_;
    update(caretRect());
}

bool SelectingLineEdit::isTripleClick(const QMouseEvent& event) const
{
    return sinceDoubleClick_.isValid() &&
           sinceDoubleClick_.elapsed() <
               QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
           (event.position() - doubleClickAt_).manhattanLength() <
               QGuiApplication::styleHints()->startDragDistance();
}

// Over a long text Qt's line edit would find the clicked character from a scroll position
// only its own paint keeps: the view finds it instead, and the click does what Qt's does.
void SelectingLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (!isLong() || event->button() == Qt::RightButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && isTripleClick(*event)) {
        sinceDoubleClick_.invalidate();
        selectAll();
        return;
    }
    const int position = view_.positionAt(qRound(event->position().x()), panelOption());
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier)) {
        const int from = !hasSelectedText()                     ? cursorPosition()
                         : cursorPosition() == selectionStart() ? selectionEnd()
                                                                : selectionStart();
        setSelection(from, position - from);
        dragAnchor_ = from;
        return;
    }
    setCursorPosition(position);
    dragAnchor_ = event->button() == Qt::LeftButton ? position : -1;
}

void SelectingLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!isLong() || dragAnchor_ < 0 || !(event->buttons() & Qt::LeftButton)) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    const int position = view_.positionAt(qRound(event->position().x()), panelOption());
    setSelection(dragAnchor_, position - dragAnchor_);
}

void SelectingLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    dragAnchor_ = -1;
    QLineEdit::mouseReleaseEvent(event); // the X11 selection and a middle-button paste
}

void SelectingLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!isLong() || event->button() != Qt::LeftButton) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    const QStyleOptionFrame panel = panelOption();
    const int position = view_.positionAt(qRound(event->position().x()), panel);
    const auto [start, length] = view_.wordAt(position, panel);
    setSelection(start, length);
    dragAnchor_ = -1;
    sinceDoubleClick_.start();
    doubleClickAt_ = event->position();
}
