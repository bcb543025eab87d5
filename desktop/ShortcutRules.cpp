/*
 * Judges whether a key sequence may become a system-wide shortcut and words the refusal. The first
 * combination goes through three tests in turn, and the first that objects supplies the message: a
 * modifier by itself, a key from the editing table, then a key without Ctrl, Alt or Super that
 * does not stand alone.
 */
#include "desktop/ShortcutRules.h"

#include "desktop/Settings.h"

#include <array>

namespace {

// Shift is left out because Shift+A still types a letter.
constexpr Qt::KeyboardModifiers kCommandModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// What people press to edit text almost everywhere; Ctrl+Shift+C and V copy and paste in
// terminals.
struct EditingKey
{
    QKeyCombination keys;
    const char* does;
};

const std::array<EditingKey, 15> kEditingKeys{{
    {Qt::CTRL | Qt::Key_A, "selects all"},
    {Qt::CTRL | Qt::Key_C, "copies"},
    {Qt::CTRL | Qt::Key_V, "pastes"},
    {Qt::CTRL | Qt::Key_X, "cuts"},
    {Qt::CTRL | Qt::Key_Y, "redoes"},
    {Qt::CTRL | Qt::Key_Z, "undoes"},
    {Qt::CTRL | Qt::Key_S, "saves"},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "redoes"},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_C, "copies in terminals"},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_V, "pastes in terminals"},
    {Qt::CTRL | Qt::Key_Insert, "copies"},
    {Qt::SHIFT | Qt::Key_Insert, "pastes"},
    {Qt::SHIFT | Qt::Key_Delete, "cuts"},
    {Qt::CTRL | Qt::Key_Backspace, "deletes the word before the cursor"},
    {Qt::CTRL | Qt::Key_Delete, "deletes the word after the cursor"},
}};

// Keys that neither type nor edit anywhere: fine without Ctrl, Alt or Super.
bool standsAlone(Qt::Key key)
{
    return key == Qt::Key_Pause || key == Qt::Key_ScrollLock ||
           (key >= Qt::Key_F13 && key <= Qt::Key_F24);
}

} // namespace

QString shortcutRefusal(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    // Only the first combination counts: "Ctrl+K, Ctrl+C" is judged as Ctrl+K.
    const QKeyCombination combination = keys[0];
    const QString shown = QKeySequence(combination).toString(QKeySequence::NativeText);
    if (isModifierKey(combination.key()))
        return QStringLiteral("%1 makes no shortcut alone; add another key").arg(shown);
    for (const EditingKey& editing : kEditingKeys) {
        // Modifiers must match exactly, so Ctrl+Alt+C gets past the Ctrl+C row.
        if (editing.keys == combination)
            return QStringLiteral("%1 %2 in every other program; choose other keys")
                .arg(shown, QLatin1String(editing.does));
    }
    // Shift+A is refused here while Shift+Pause passes. Shift+Insert would fail as well, but the
    // table has already given it a message of its own.
    if (!(combination.keyboardModifiers() & kCommandModifiers) && !standsAlone(combination.key()))
        return QStringLiteral("%1 would stop working in every other program; add Ctrl, Alt or "
                              "Super")
            .arg(shown);
    return {};
}
