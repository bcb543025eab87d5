// Helpers for bench/window.
//   window_bench viralon | bare   start a window, quit at its first paint, print peak RSS (KiB)
//   window_bench conversion FILE  time a conversion of a 100,000-character field against one
//                                 setText of the converted text
//   window_bench bitmap FILE W H  write a W x H 24-bit Windows bitmap of a colour gradient
#include "window/Application.h"
#include "window/MainWindow.h"
#include "window/PictureButton.h"
#include "window/SelectingLineEdit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Quits at the first paint of the widget it watches.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

int firstPaint(bool viralon)
{
    FirstPaint watcher;
    std::unique_ptr<QWidget> window;
    if (viralon) {
        window = std::make_unique<MainWindow>();
    } else {
        window = std::make_unique<QWidget>();
        window->setFixedSize(712, 123);
        auto* edit = new QLineEdit(window.get());
        edit->setGeometry(8, 8, 697, 27);
        edit->setText(QStringLiteral("Съешь же ещё этих мягких французских булок"));
    }
    window->installEventFilter(&watcher);
    window->show();
    QApplication::exec();
    std::printf("%ld\n", peakKilobytes());
    return 0;
}

double bestMilliseconds(const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e300;
    for (int round = 0; round < 15; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

int conversion(const char* corpus)
{
    QFile file(QString::fromLocal8Bit(corpus));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "window_bench: cannot read %s\n", corpus);
        return 1;
    }
    const QString text = QString::fromUtf8(file.read(400'000)).left(100'000);
    MainWindow window;
    window.show();
    auto* field = window.findChild<SelectingLineEdit*>(QStringLiteral("Edit1"));
    auto* toLatin = window.findChild<PictureButton*>(QStringLiteral("SpeedButton1"));
    QString converted;
    const double pass = bestMilliseconds([&] { field->setText(text); },
                                         [&] {
                                             toLatin->click();
                                             converted = field->text();
                                         });
    const double setText =
        bestMilliseconds([&] { field->setText(text); }, [&] { field->setText(converted); });
    std::printf("conversion of a %lld-character field: %.2f ms; setText of its result: %.2f ms;"
                " ratio %.2f (goal <= 3)\n",
                static_cast<long long>(text.size()), pass, setText, pass / setText);
    return 0;
}

int bitmap(const char* path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 200 + 40));
    }
    return image.save(QString::fromLocal8Bit(path), "BMP") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench viralon|bare|conversion [FILE]\n");
        return 2;
    }
    Application application(argc, argv);
    if (std::strcmp(argv[1], "conversion") == 0 && argc > 2)
        return conversion(argv[2]);
    if (std::strcmp(argv[1], "bitmap") == 0 && argc > 4)
        return bitmap(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    return firstPaint(std::strcmp(argv[1], "viralon") == 0);
}
