#pragma once

#include <QKeySequence>
#include <QString>

// Why `keys` cannot be a system-wide shortcut, in a few words after their name ("Ctrl+C copies
// text in every other program; ..."), or empty when they can. A shortcut takes its keys from
// every other program: a modifier alone makes none, and the keys people edit text with, or
// a key without Ctrl, Alt or Super, would stop working everywhere else.
QString shortcutRefusal(const QKeySequence& keys);
