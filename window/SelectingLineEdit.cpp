#include "SelectingLineEdit.h"

#include <QFocusEvent>

SelectingLineEdit::SelectingLineEdit(QWidget* parent) : QLineEdit(parent) {}

void SelectingLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason)
        selectAll();
}
