#include "window/LineEditField.h"

#include <QLineEdit>
#include <QPalette>

std::string LineEditField::text() const
{
    const QByteArray utf8 = edit_.text().toUtf8();
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

void LineEditField::setText(std::string_view text)
{
    edit_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void LineEditField::clear()
{
    edit_.clear();
}

void LineEditField::setFontColour(viralon::Colour colour)
{
    QPalette palette = edit_.palette();
    palette.setColor(QPalette::Text, QColor(colour.red(), colour.green(), colour.blue()));
    edit_.setPalette(palette);
}
