// A plain window for the tests to put behind the program's: it covers the screen in one
// colour, so cut-out pixels show it, and prints "click X Y" (screen coordinates) for every
// press it receives, so a test can tell which window a click went to.
// Usage: viralon-click-recorder [#RRGGBB]; an X11 window, or one of VIRALON_RECORDER_PLATFORM.
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <cstdio>

class Recorder : public QWidget
{
protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->globalPosition().toPoint();
        std::printf("click %d %d\n", at.x(), at.y());
        std::fflush(stdout);
    }
};

int main(int argc, char** argv)
{
    // An X11 window unless told otherwise: the program under test may be told Wayland.
    if (!qEnvironmentVariableIsSet("VIRALON_RECORDER_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", qgetenv("VIRALON_RECORDER_PLATFORM"));
    QApplication application(argc, argv);
    Recorder recorder;
    recorder.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    recorder.setWindowTitle(QStringLiteral("click-recorder"));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(QString::fromLatin1(argc > 1 ? argv[1] : "#00c000")));
    recorder.setPalette(palette);
    recorder.setAutoFillBackground(true);
    recorder.setGeometry(QGuiApplication::primaryScreen()->geometry());
    // A Wayland client cannot place itself: it asks to cover the output instead.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        recorder.showFullScreen();
    else
        recorder.show();
    return QApplication::exec();
}
