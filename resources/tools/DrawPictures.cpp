// Draws the button pictures and the program icon into a folder (normally resources/).
// Usage: viralon-draw-pictures OUTPUT_FOLDER
//
// Each button picture is a strip of three images, up, disabled and pressed. The pixels of an
// image's bottom-left colour are transparent on the button. No picture holds a pixel of exact
// black or of grey 0x808080: the window's colour key would cut it out.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace {

constexpr int kHeight = 25;

const QColor kGround(212, 208, 200); // the grey the lettering stands on
const QColor kFrame(160, 160, 164);  // the frame where the button's own frame shows through

struct Button
{
    int number;
    const char* label;
    int width;
    QColor up, disabled, pressed;
    bool framed; // grey frame as the transparent colour; else the ground itself
};

const QColor kBlue(0, 0, 255), kRed(255, 0, 0), kPurple(128, 0, 128);
const QColor kRedOrange(255, 69, 0), kOrange(255, 165, 0);

const Button kButtons[] = {
    {1, "Виралон", 125, kRedOrange, kRedOrange, kRedOrange, false},
    {5, "Русский", 129, kOrange, kOrange, kOrange, false},
    {3, "Раскладка La/Ru", 125, kBlue, kRed, kPurple, true},
    {7, "Запомнить", 125, kBlue, kRed, kPurple, true},
    {8, "Запомнить всё", 125, kBlue, kRed, kPurple, true},
    {2, "Очистить", 125, kBlue, kRed, kPurple, true},
    {4, "Вставить", 125, kBlue, kRed, kPurple, true},
    {6, "Восстановить", 125, kBlue, kRed, kPurple, true},
};

// The largest bold face up to 13 pixels in which the label fits inside the frame.
QFont labelFont(const Button& button)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    for (int size = 13; size > 8; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(QString::fromUtf8(button.label)) <=
            button.width - 10)
            break;
    }
    return font;
}

void drawImage(QPainter& painter, const Button& button, int left, const QColor& lettering)
{
    const QRect area(left, 0, button.width, kHeight);
    painter.fillRect(area, button.framed ? kFrame : kGround);
    if (button.framed)
        painter.fillRect(area.adjusted(2, 2, -2, -2), kGround);
    // Smooth edges only where they blend into an opaque ground; on a transparent ground they
    // would leave a grey halo.
    painter.setRenderHint(QPainter::TextAntialiasing, button.framed);
    QFont font = labelFont(button);
    if (!button.framed)
        font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(lettering);
    painter.drawText(area, Qt::AlignCenter, QString::fromUtf8(button.label));
}

QImage buttonStrip(const Button& button)
{
    QImage strip(button.width * 3, kHeight, QImage::Format_RGB32);
    QPainter painter(&strip);
    drawImage(painter, button, 0, button.up);
    drawImage(painter, button, button.width, button.disabled);
    drawImage(painter, button, 2 * button.width, button.pressed);
    return strip;
}

// 32 x 32 in the 16 colours of the classic palette: white ground, a red diagonal stroke, and
// blue letters L and R on either side with grey shadows.
QImage icon()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(QPen(QColor(255, 0, 0), 3));
    painter.drawLine(27, 3, 4, 28);
    const auto letter = [&](const QRect& box, const char* text) {
        painter.setPen(QColor(128, 128, 128));
        painter.drawText(box.translated(1, 1), Qt::AlignCenter, QString::fromLatin1(text));
        painter.setPen(QColor(0, 0, 255));
        painter.drawText(box, Qt::AlignCenter, QString::fromLatin1(text));
    };
    letter(QRect(0, 0, 16, 18), "L");
    letter(QRect(16, 14, 16, 18), "R");
    painter.end();
    QList<QRgb> classic = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return image.convertToFormat(QImage::Format_Indexed8, classic, Qt::ThresholdDither);
}

bool save(const QImage& image, const QString& path)
{
    if (image.save(path))
        return true;
    std::fprintf(stderr, "viralon-draw-pictures: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: viralon-draw-pictures OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("buttons"));
    bool ok = true;
    for (const Button& button : kButtons)
        ok = save(buttonStrip(button),
                  out.filePath(QStringLiteral("buttons/SpeedButton%1.png").arg(button.number))) &&
             ok;
    const QImage programIcon = icon();
    ok = save(programIcon, out.filePath(QStringLiteral("viralon.png"))) && ok;
    ok = save(programIcon, out.filePath(QStringLiteral("viralon.ico"))) && ok;
    return ok ? 0 : 1;
}
