#pragma once

#include "desktop/SelectionAction.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>

// Keys that act wherever the keyboard focus is. One backend per kind of desktop; where none
// can grab keys, `unavailableReason` says why and every bind fails with it.
class GlobalShortcuts : public QObject
{
    Q_OBJECT

public:
    // Makes `keys` (the first chord counts) run `action`, in place of what it had; empty keys
    // unbind it. Returns why the keys could not be had (another program holds them, ...), or
    // empty once they are ours.
    virtual QString bind(SelectionAction action, const QKeySequence& keys) = 0;
    // Why `keys` could not be bound, or empty when they could (or are ours already).
    virtual QString check(const QKeySequence& keys) = 0;
    virtual QString unavailableReason() const { return {}; }

signals:
    void activated(SelectionAction action);
};

// The backend for the platform Qt runs on.
std::unique_ptr<GlobalShortcuts> makeGlobalShortcuts();
