#include "window/ClipboardText.h"

#include "window/X11Selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

std::optional<QString> qtClipboardText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return data->text();
}

// Qt's X11 clipboard drops a leading byte-order mark and a trailing NUL of the owner's text,
// and waits 5 s for each of its several requests to an owner that does not answer: there we
// ask the owner ourselves. Not where this process owns the clipboard, though: Qt holds our
// text exactly as it was set, and a request over another connection would wait for this very
// thread to answer it. Elsewhere (Wayland, offscreen) Qt's text is the one there is. The
// platform is told by its name: the offscreen one answers to QX11Application too (for its
// GLX), with a clipboard of its own inside the process.
bool asksTheX11OwnerItself()
{
    return QGuiApplication::platformName() == QLatin1StringView("xcb") &&
           !QGuiApplication::clipboard()->ownsClipboard();
}

} // namespace

namespace ClipboardText {

std::optional<QString> read(std::chrono::milliseconds patience)
{
    if (asksTheX11OwnerItself())
        return X11Selection::clipboardText(std::chrono::steady_clock::now() + patience);
    return qtClipboardText();
}

} // namespace ClipboardText
