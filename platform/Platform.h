#pragma once

#include "platform/DesktopInput.h"
#include "platform/GlobalShortcuts.h"
#include "platform/WindowShape.h"

#include <QString>

#include <chrono>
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
    // Null where no program may reach another's selection.
    virtual std::unique_ptr<DesktopInput> desktopInput();
    virtual std::unique_ptr<GlobalShortcuts>
    globalShortcuts(const std::vector<ShortcutAction>& actions);
};
