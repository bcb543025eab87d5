#pragma once

#include "platform/Platform.h"

// Qt on an X server: the window cut out by SHAPE, the clipboard asked of its owner ourselves,
// keys sent through XTEST and grabbed on the root window.
class X11Platform : public Platform
{
public:
    // Told by the platform's name: the offscreen platform answers to QX11Application too (for
    // its GLX), with a clipboard of its own inside the process.
    static bool runsHere();

    std::unique_ptr<WindowShape> windowShape() override;
    std::optional<QString> clipboardText(std::chrono::milliseconds patience) override;
    std::unique_ptr<ClipboardCopy> copyClipboard() override;
    bool serveClipboard(ClipboardContent content, std::function<void()> lost) override;
    bool holdsClipboard() override;
    const ClipboardContent* servedClipboard() override;
    std::unique_ptr<DesktopInput> desktopInput() override;
    std::unique_ptr<GlobalShortcuts>
    globalShortcuts(const std::vector<ShortcutAction>& actions) override;
};
