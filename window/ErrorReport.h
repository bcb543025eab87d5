#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The application's report of an error that left an event handler: a box captioned with the
// application's title, with an error icon, the message and an OK button. The box opens from
// the event loop, never inside the handler (a paint, say) that failed. The application holds
// the one report (Application::errorReport()).
class ErrorReport
{
public:
    // The message as the box shows it: a full stop is added when the last character comes
    // after the full stop in the Windows-1251 code page, as letters and digits do.
    static QString withFullStop(const QString& message);

    // Queues the box; returns at once. At most one box is open at a time: a message that comes
    // while one is open waits, a newer one replacing it, and its box opens once that one
    // closes.
    void show(const QString& message);

    // Whether a box is open, or about to open.
    bool boxOpen() const { return boxOpen_; }

    // Runs `action` once no box is open: at once where none is.
    void afterBox(std::function<void()> action);

private:
    void openSoon(const QString& text);
    void openBox(const QString& text);
    void boxClosed();

    bool boxOpen_ = false;           // the one open, or about to open
    std::optional<QString> waiting_; // what opens once it closes
    std::vector<std::function<void()>> afterBox_;
};
