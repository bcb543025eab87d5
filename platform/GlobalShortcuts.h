#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <vector>

// One thing a shortcut can run: `id` names it to the desktop ("fix-layout"), `description` is
// what the desktop's own settings show for it.
struct ShortcutAction
{
    QString id;
    QString description;
};

// Keys that act wherever the keyboard focus is. One backend per kind of desktop, made for the
// list of actions it serves, in their order; where none can grab keys, `unavailableReason`
// says why and every bind fails with it.
class GlobalShortcuts : public QObject
{
    Q_OBJECT

public:
    // Makes `keys` (the first chord counts) run the action with id `action`, in place of what
    // it had; empty keys unbind it. Returns why the keys could not be had (another program
    // holds them, ...), or empty once they are ours.
    virtual QString bind(const QString& action, const QKeySequence& keys) = 0;
    // Why `keys` could not be bound, or empty when they could (or are ours already).
    virtual QString check(const QKeySequence& keys) = 0;
    virtual QString unavailableReason() const { return {}; }
    // Whether unbinding gives the keys back to the focused program at once. Where the desktop
    // keeps them (a portal), each bind is a round trip to it and may ask the user again.
    virtual bool releasesKeys() const { return true; }

signals:
    void activated(const QString& action);
};
