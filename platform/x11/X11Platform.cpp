#include "platform/x11/X11Platform.h"

#include "platform/atspi/AtspiFocus.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11DesktopInput.h"
#include "platform/x11/X11GlobalShortcuts.h"
#include "platform/x11/X11Selection.h"
#include "platform/x11/X11WindowShape.h"

#include <QClipboard>
#include <QGuiApplication>

bool X11Platform::runsHere()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

std::unique_ptr<WindowShape> X11Platform::windowShape()
{
    if (X11WindowShape::available())
        return std::make_unique<X11WindowShape>();
    return Platform::windowShape();
}

// Qt's X11 clipboard drops a leading byte-order mark and a trailing NUL of the owner's text,
// and waits 5 s for each of its several requests to an owner that does not answer: here we ask
// the owner ourselves. Not where this process owns the clipboard, though: Qt holds our text
// exactly as it was set, and a request over another connection would wait for this very thread
// to answer it.
std::optional<QString> X11Platform::clipboardText(std::chrono::milliseconds patience)
{
    if (QGuiApplication::clipboard()->ownsClipboard())
        return Platform::clipboardText(patience);
    return X11Selection::clipboardText(std::chrono::steady_clock::now() + patience);
}

// Qt's X11 clipboard re-encodes pictures and waits 5 s for each format of an owner that does
// not answer: a copy asks the owner for the raw bytes, all formats at once.
std::unique_ptr<ClipboardCopy> X11Platform::copyClipboard()
{
    if (std::unique_ptr<ClipboardCopy> copy = X11Clipboard::copy())
        return copy;
    return Platform::copyClipboard();
}

bool X11Platform::serveClipboard(ClipboardContent content, std::function<void()> lost)
{
    return X11Clipboard::serve(std::move(content), std::move(lost));
}

bool X11Platform::holdsClipboard()
{
    return X11Clipboard::served() != nullptr || Platform::holdsClipboard();
}

const ClipboardContent* X11Platform::servedClipboard()
{
    return X11Clipboard::served();
}

std::unique_ptr<DesktopInput> X11Platform::desktopInput()
{
    if (std::shared_ptr<X11Desktop> desktop = X11Desktop::shared())
        return std::make_unique<X11DesktopInput>(std::move(desktop),
                                                 std::make_unique<AtspiFocus>());
    return Platform::desktopInput();
}

std::unique_ptr<GlobalShortcuts>
X11Platform::globalShortcuts(const std::vector<ShortcutAction>& actions)
{
    if (std::shared_ptr<X11Desktop> desktop = X11Desktop::shared())
        return std::make_unique<X11GlobalShortcuts>(std::move(desktop), actions);
    return Platform::globalShortcuts(actions);
}
