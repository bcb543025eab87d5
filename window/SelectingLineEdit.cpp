#include "SelectingLineEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QStyleHints>
#include <QStyleOptionFrame>

SelectingLineEdit::SelectingLineEdit(QWidget* parent) : QLineEdit(parent)
{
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
    if (!isLong()) {
        blinkTimer_.stop();
        QLineEdit::paintEvent(event);
        return;
    }
    if (hasFocus() && !blinkTimer_.isActive())
        restartBlink();
    QPainter painter(this);
    view_.paint(painter, hasFocus() && caretOn_ && !isReadOnly());
}

// The caret shows at once after any change and then blinks as the system's setting says (a
// flash time of 0: it never blinks). Qt's own blink goes on too, but its repaints of a long
// text no longer reach the caret where the view shows it.
void SelectingLineEdit::restartBlink()
{
    caretOn_ = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (isLong() && hasFocus() && flashTime > 0)
        blinkTimer_.start(flashTime / 2);
    else
        blinkTimer_.stop();
}

void SelectingLineEdit::blink()
{
    caretOn_ = !caretOn_;
    update(view_.caretRect());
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
    const int position = view_.positionAt(qRound(event->position().x()));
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
    const int position = view_.positionAt(qRound(event->position().x()));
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
    const auto [start, length] = view_.wordAt(view_.positionAt(qRound(event->position().x())));
    setSelection(start, length);
    dragAnchor_ = -1;
    sinceDoubleClick_.start();
    doubleClickAt_ = event->position();
}
