#include "ErrorReport.h"

#include "Cp1251.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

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

void show(const QString& message)
{
    const QString text = withFullStop(message);
    QMetaObject::invokeMethod(
        qApp,
        [text] {
            QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text,
                            QMessageBox::Ok);
            box.exec();
        },
        Qt::QueuedConnection);
}

} // namespace ErrorReport
