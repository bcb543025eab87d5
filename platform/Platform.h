#pragma once

#include "platform/ClipboardContent.h"
#include "platform/DesktopInput.h"
#include "platform/GlobalShortcuts.h"
#include "platform/WindowShape.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Long enough for a slow owner of the clipboard; Qt waits as long for each of its requests.
inline constexpr std::chrono::milliseconds kClipboardPatience{5000};

// What the program needs of the window system, from the backend of the platform Qt runs on.
// Code above it asks it, never the platform's name. What a backend does not override is what a
// platform without a backend (offscreen) has: nothing cut out, Qt's own clipboard, no way to
// another program's selection, no system-wide shortcuts.
class Platform
{
public:
    // The backend for the platform Qt runs on, chosen at the first call, once the
    // QGuiApplication exists, and kept.
    static Platform& current();
    virtual ~Platform() = default;

    virtual std::unique_ptr<WindowShape> windowShape();
    // The system clipboard's text, exactly as its owner gives it: a leading byte-order mark, a
    // NUL character, a line break stay as they are. An owner that does not answer costs one
    // wait of at most `patience` for the whole read, and then counts as no text; the window
    // keeps repainting meanwhile, but takes no input. Nothing where the clipboard holds no
    // text (nothing, an image).
    virtual std::optional<QString> clipboardText(std::chrono::milliseconds patience);
    // Starts a copy of every format of the clipboard; the event loop brings the answers in, so
    // a wait for them is the caller's, and bounded by it.
    virtual std::unique_ptr<ClipboardCopy> copyClipboard();
    // Owns the clipboard with `content` until another program takes it, then wipes it and
    // calls `lost`. False where the clipboard could not be taken.
    virtual bool serveClipboard(ClipboardContent content, std::function<void()> lost);
    // Whether this process holds the clipboard, served or set through Qt.
    virtual bool holdsClipboard();
    // What serveClipboard serves now, where the platform keeps it itself; else null.
    virtual const ClipboardContent* servedClipboard();
    // Null where no program may reach another's selection.
    virtual std::unique_ptr<DesktopInput> desktopInput();
    virtual std::unique_ptr<GlobalShortcuts>
    globalShortcuts(const std::vector<ShortcutAction>& actions);
};
