#include "desktop/OwnField.h"

#include <QApplication>
#include <QLineEdit>

bool convertInOwnField(SelectionAction action, const std::string& scheme)
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (field == nullptr)
        return false;
    if (!field->hasSelectedText())
        field->cursorWordBackward(true);
    const QString selected = field->selectedText();
    if (selected.isEmpty())
        return true;
    const QString result = convertText(action, selected, scheme);
    const int start = field->selectionStart();
    field->insert(result);
    field->setSelection(start + static_cast<int>(result.size()), -static_cast<int>(result.size()));
    return true;
}
