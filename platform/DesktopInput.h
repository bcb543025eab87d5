#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// The application that has the keyboard focus, as far as an action needs to know it.
struct FocusedApplication
{
    std::uint64_t window = 0;   // the window with the input focus
    std::uint64_t topLevel = 0; // the application's window that holds it
    QString windowClass;        // e.g. "xterm", as the desktop knows the program

    bool sameWindow(const FocusedApplication& other) const
    {
        return window == other.window && topLevel == other.topLevel;
    }
};

// What the program behind the focused window is, as far as the keys it may be sent go.
struct FocusedProgram
{
    // A terminal emulator, or a program with a terminal inside it: Ctrl+C interrupts there.
    bool isTerminal = false;
    // Whether the object with the focus takes text; nothing where no accessibility bus tells.
    std::optional<bool> hasEditableFocus;
    // Whether a selection exists there: the program offers it as the primary selection.
    bool ownsPrimary = false;
};

// What the actions do to another program: find it, send it keys, and see when it fetches the
// text offered for its paste. One backend per window system.
class DesktopInput
{
public:
    virtual ~DesktopInput() = default;

    virtual std::optional<FocusedApplication> focused() = 0;
    // Whether any key is still down (the shortcut's own, its Shift or Ctrl).
    virtual bool keysHeld() = 0;
    // Lets go of the keys still down, for the synthetic keys that follow.
    virtual void releaseHeldKeys() = 0;

    virtual void copy() = 0;                                // Ctrl+C
    virtual void deleteSelection() = 0;                     // BackSpace
    virtual void paste() = 0;                               // Ctrl+V
    virtual void selectWordBefore() = 0;                    // Ctrl+Shift+Left
    virtual void selectBack(std::size_t characters) = 0;    // Shift+Left, so many times
    virtual void selectForward(std::size_t characters) = 0; // Shift+Right, so many times
    virtual void selectToStart() = 0;                       // to the start of the text
    virtual void moveRight() = 0;                           // Right

    // Asked once an action starts, before any key is sent.
    virtual FocusedProgram program(const FocusedApplication& application) = 0;
    // Whether `application` owns the clipboard: a copy of its own has landed.
    virtual bool ownsClipboard(const FocusedApplication& application) = 0;
    // Calls `fetched` when `application` asks our clipboard for its content (not just for the
    // list of its formats), until stopWatching.
    virtual void watchFetches(const FocusedApplication& application,
                              std::function<void()> fetched) = 0;
    virtual void stopWatching() = 0;
    // Returns once the window system has taken all that our clipboard sent, so that keys sent
    // after it reach the application after the text.
    virtual void flushClipboard() = 0;
};
