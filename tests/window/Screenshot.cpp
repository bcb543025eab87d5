// Saves a picture of the whole X screen (or of one window, by id) as PNG, as the X server
// has it. Usage: viralon-screenshot OUTPUT.png [WINDOW_ID]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: viralon-screenshot OUTPUT.png [WINDOW_ID]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    const WId window = argc > 2 ? std::strtoul(argv[2], nullptr, 0) : 0;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window);
    return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
