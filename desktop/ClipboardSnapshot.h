#pragma once

#include "platform/ClipboardContent.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

// What the clipboard held, every format as its owner served it, taken before an action borrows
// the clipboard and given back after. Its bytes are overwritten once it is given back or
// dropped.
class ClipboardSnapshot
{
public:
    ClipboardSnapshot() = default;
    explicit ClipboardSnapshot(ClipboardContent content) : content_(std::move(content)) {}
    ClipboardSnapshot(ClipboardSnapshot&& other) noexcept;
    ClipboardSnapshot& operator=(ClipboardSnapshot&& other) noexcept;
    ~ClipboardSnapshot();

    // Copies the clipboard now, the event loop running meanwhile; what has not come within
    // `patience` is left out.
    static ClipboardSnapshot take(std::chrono::milliseconds patience);

    // Puts the content back (a clipboard that was empty is emptied) and lets go of it; `lost`
    // is called once another program has taken the clipboard. False where it could not.
    bool restore(std::function<void()> lost = nullptr);

    bool empty() const { return !content_.hadOwner; }
    const ClipboardContent& content() const { return content_; }
    // What was left out, for the action's message; empty where all came.
    QString shortfall() const { return QString::fromStdString(content_.shortfall()); }

    QByteArray serialize() const;
    static ClipboardSnapshot deserialize(const QByteArray& bytes);

private:
    ClipboardContent content_;
};
