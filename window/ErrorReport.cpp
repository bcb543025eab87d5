#include "window/ErrorReport.h"

#include "conversion/Cp1251.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ErrorReport {

namespace {

// The character's place in the code page, or its code point when the page lacks it.
unsigned codePageOrder(char32_t character)
{
    const std::optional<unsigned char> byte = viralon::cp1251::byteOf(character);
    return byte ? *byte : static_cast<unsigned>(character);
}

} // namespace

QString withFullStop(const QString& message)
{
    if (message.isEmpty())
        return message;
    const QList<uint> characters = message.toUcs4();
    if (codePageOrder(characters.back()) > static_cast<unsigned>('.'))
        return message + QLatin1Char('.');
    return message;
}

namespace {

// At most one box at a time: the one open (or about to open), the message that waits for it
// to close, and what is to run once no box is open.
bool gBoxOpen = false;
std::optional<QString> gWaiting;
std::vector<std::function<void()>> gAfterBox;

void openBox(const QString& text);

void boxClosed()
{
    gBoxOpen = false;
    if (gWaiting) {
        const QString next = *std::exchange(gWaiting, std::nullopt);
        gBoxOpen = true;
        QMetaObject::invokeMethod(
            qApp, [next] { openBox(next); }, Qt::QueuedConnection);
        return;
    }
    for (const std::function<void()>& action : std::exchange(gAfterBox, {}))
        action();
}

void openBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
    boxClosed();
}

} // namespace

void show(const QString& message)
{
    const QString text = withFullStop(message);
    if (gBoxOpen) {
        gWaiting = text; // a newer message replaces one that waits: nothing stacks
        return;
    }
    gBoxOpen = true;
    QMetaObject::invokeMethod(
        qApp, [text] { openBox(text); }, Qt::QueuedConnection);
}

bool boxOpen()
{
    return gBoxOpen;
}

void afterBox(std::function<void()> action)
{
    if (gBoxOpen)
        gAfterBox.push_back(std::move(action));
    else
        action();
}

} // namespace ErrorReport
