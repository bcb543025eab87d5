#include "window/ErrorReport.h"

#include "conversion/Cp1251.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

#include <utility>

namespace {

// The character's place in the code page, or its code point when the page lacks it.
unsigned codePageOrder(char32_t character)
{
    const std::optional<unsigned char> byte = viralon::cp1251::byteOf(character);
    return byte ? *byte : static_cast<unsigned>(character);
}

} // namespace

QString ErrorReport::withFullStop(const QString& message)
{
    if (message.isEmpty())
        return message;
    const QList<uint> characters = message.toUcs4();
    if (codePageOrder(characters.back()) > static_cast<unsigned>('.'))
        return message + QLatin1Char('.');
    return message;
}

void ErrorReport::show(const QString& message)
{
    const QString text = withFullStop(message);
    if (boxOpen_) {
        waiting_ = text; // a newer message replaces one that waits: nothing stacks
        return;
    }
    openSoon(text);
}

void ErrorReport::afterBox(std::function<void()> action)
{
    if (boxOpen_)
        afterBox_.push_back(std::move(action));
    else
        action();
}

void ErrorReport::openSoon(const QString& text)
{
    boxOpen_ = true;
    QMetaObject::invokeMethod(
        qApp, [this, text] { openBox(text); }, Qt::QueuedConnection);
}

void ErrorReport::openBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
    boxClosed();
}

void ErrorReport::boxClosed()
{
    boxOpen_ = false;
    if (waiting_) {
        openSoon(*std::exchange(waiting_, std::nullopt));
        return;
    }
    for (const std::function<void()>& action : std::exchange(afterBox_, {}))
        action();
}
