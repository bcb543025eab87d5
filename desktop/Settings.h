#pragma once

#include "desktop/SelectionAction.h"

#include <QKeySequence>
#include <QString>

#include <array>

// What the user chose for the program's life beyond its window.
struct DesktopSettings
{
    // By action; an empty sequence means the action has no shortcut. One key combination each:
    // a system-wide shortcut has no second chord.
    std::array<QKeySequence, kSelectionActions.size()> shortcuts;
    QString scheme; // a built-in scheme's name, for the two transliterations
    bool startAtLogin = false;
    bool keepRunningWhenClosed = false; // off: closing the window ends the program

    QKeySequence shortcut(SelectionAction action) const;
    // Keeps the first chord of `keys`.
    void setShortcut(SelectionAction action, const QKeySequence& keys);

    bool operator==(const DesktopSettings&) const = default;
};

// The first key combination of `keys`, or empty keys.
QKeySequence firstChord(const QKeySequence& keys);

// Shift, Ctrl, Alt, Super and their like: keys that make no shortcut alone.
bool isModifierKey(Qt::Key key);

// Each action's shortcut as the catalogue of modes gives it (Pause fixes the layout,
// Shift+Pause swaps it, Ctrl+Pause and Ctrl+Shift+Pause transliterate to Latin and back); the
// default scheme; neither starting at login nor staying in the background.
DesktopSettings defaultSettings();

// $XDG_CONFIG_HOME/viralon/viralon.conf, an INI file, where QSettings keeps the user's file.
QString settingsFilePath();

struct LoadedSettings
{
    DesktopSettings settings;
    QString warning; // empty, or one line for the user
};

// The settings in the file. A missing file or key gives the default. A file that cannot be
// read, or a value that is no use (a key sequence that does not parse, an unknown scheme, a
// flag that is not true or false, a shortcut another action already has), gives the default
// for what is wrong (for a repeated shortcut, none where its default is taken too), keeps
// what is sound, and says so in the warning, naming the file. An empty shortcut in the file
// is kept: the user took the action's shortcut away.
LoadedSettings loadSettings();

// Writes the settings to the file; returns why they could not be written, in one line, or
// empty. A file that could not be read as a whole is kept beside it as viralon.conf.damaged
// (or .damaged-2, ...) first.
QString saveSettings(const DesktopSettings& settings);
