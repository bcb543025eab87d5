// The window's appearance in-process (offscreen platform): the background picture and its
// errors, the key colour toggle, and the region a key leaves.

#include "platform/WindowShape.h"
#include "tests/window/BitmapFiles.h"
#include "window/Application.h"
#include "window/BackgroundPicture.h"
#include "window/MainWindow.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Writes a file as it stood a while ago: settled, so that the window reads it at once.
void writeFile(const QString& path, const QByteArray& contents)
{
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    const timespec aWhileAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), aWhileAgo, 0), 0);
}

// Writes a file as an editor saving it does, that very moment.
void writeFileNow(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

} // namespace

class AppearanceTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString previousDir_;
    QStringList boxes_; // messages of the error boxes shown, each closed at once
    QTimer closer_;

    QString picturePath() const { return dir_.filePath(QStringLiteral("Prezent.bmp")); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("ВИРАЛОН"));
        previousDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        QObject::connect(&closer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes_ << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        closer_.start(10);
    }

    void cleanupTestCase() { QDir::setCurrent(previousDir_); }

    void init()
    {
        boxes_.clear();
        QFile::remove(picturePath());
        QDir(dir_.path()).rmdir(QStringLiteral("Prezent.bmp"));
    }

    void decodesAsTheBitmapLoaderDoes_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QSize>("size");
        QTest::newRow("empty file: empty picture") << QByteArray() << "" << QSize();
        QTest::newRow("shorter than the header")
            << QByteArray("BM\1\2\3") << "Stream read error" << QSize();
        QTest::newRow("thirteen bytes") << QByteArray(13, 'B') << "Stream read error" << QSize();
        QTest::newRow("no signature")
            << QByteArray("PNG not a bitmap at all") << "Bitmap image is not valid" << QSize();
        QTest::newRow("signature, broken body")
            << QByteArray("BM") + QByteArray(40, '\xFF') << "Bitmap image is not valid" << QSize();
        QTest::newRow("a real bitmap") << bitmapFile(30, 20, Qt::magenta) << "" << QSize(30, 20);
        // Qt's reader would paint the missing rows black, the key colour: a hole.
        QTest::newRow("pixels cut short")
            << bitmapFile(30, 20, Qt::magenta).chopped(100) << "Stream read error" << QSize();
        QTest::newRow("one byte of pixels missing")
            << bitmapFile(30, 20, Qt::magenta).chopped(1) << "Stream read error" << QSize();
        QTest::newRow("more after the pixels")
            << bitmapFile(30, 20, Qt::magenta) + QByteArray(5000, 'x') << "" << QSize(30, 20);
    }

    void decodesAsTheBitmapLoaderDoes()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
        QFETCH(QSize, size);
        const BackgroundPicture::Outcome outcome = BackgroundPicture::decode(contents);
        QCOMPARE(outcome.error, error);
        QCOMPARE(outcome.picture.size(), size.isValid() ? size : QSize(0, 0));
    }

    void aMissingFileGivesTheOpenErrorWithItsFullPath()
    {
        BackgroundPicture picture(QStringLiteral("Prezent.bmp"));
        QCOMPARE(picture.load().error,
                 QStringLiteral("Cannot open file \"%1\". No such file or directory")
                     .arg(picturePath()));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("Prezent.bmp")));
        QCOMPARE(picture.load().error,
                 QStringLiteral("Cannot open file \"%1\". Is a directory").arg(picturePath()));
    }

    // A name that stands for a device or a pipe must neither hang the window nor fill memory.
    void neitherADeviceNorAPipeHangsTheWindow()
    {
        BackgroundPicture picture(QStringLiteral("Prezent.bmp"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), picturePath()));
        QCOMPARE(picture.load().error, QStringLiteral("Bitmap image is not valid"));
        QVERIFY(QFile::remove(picturePath()));
        QCOMPARE(::mkfifo(QFile::encodeName(picturePath()).constData(), 0600), 0);
        const BackgroundPicture::Outcome outcome = picture.load(); // must return at all
        QVERIFY(outcome.picture.isNull());
        QVERIFY(QFile::remove(picturePath()));
    }

    // What the headers say the picture needs is read, not the rest: a huge file with a small
    // picture is that picture; headers that declare more than any picture can be are not valid.
    void readsWhatTheHeadersDeclare()
    {
        BackgroundPicture picture(QStringLiteral("Prezent.bmp"));
        QByteArray contents = bitmapFile(16, 8, Qt::green);
        contents += QByteArray(64 << 20, '\0');
        writeFile(picturePath(), contents);
        const BackgroundPicture::Outcome small = picture.load();
        QCOMPARE(small.error, QString());
        QCOMPARE(small.picture.size(), QSize(16, 8));

        QByteArray huge = bitmapFile(16, 8, Qt::green);
        huge[20] = '\x10'; // a width of 1,048,592 pixels...
        huge[22] = '\xFF'; // ...and a height of 65,535 rows: far beyond what can be read
        huge[23] = '\xFF';
        writeFile(picturePath(), huge);
        QCOMPARE(picture.load().error, QStringLiteral("Bitmap image is not valid"));
    }

    // A file changed a moment ago may still be being written: it is read once it has
    // settled, and meanwhile the last picture stays, with no error.
    void aFileBeingWrittenIsReadOnceSettled()
    {
        BackgroundPicture picture(QStringLiteral("Prezent.bmp"));
        writeFile(picturePath(), bitmapFile(10, 10, Qt::red));
        QCOMPARE(picture.load().picture.toImage().pixelColor(0, 0), QColor(Qt::red));
        const QByteArray blue = bitmapFile(12, 10, Qt::blue);
        writeFileNow(picturePath(), blue.left(40)); // the first piece of a save
        const BackgroundPicture::Outcome meanwhile = picture.load();
        QCOMPARE(meanwhile.error, QString());
        QVERIFY(meanwhile.settlingFor.count() > 0);
        QCOMPARE(meanwhile.picture.toImage().pixelColor(0, 0), QColor(Qt::red));
        writeFileNow(picturePath(), blue); // the rest
        QTRY_VERIFY(picture.load().settlingFor.count() == 0);
        const BackgroundPicture::Outcome settled = picture.load();
        QCOMPARE(settled.error, QString());
        QCOMPARE(settled.picture.toImage().pixelColor(0, 0), QColor(Qt::blue));
    }

    void aChangedFileIsReadAnew()
    {
        BackgroundPicture picture(QStringLiteral("Prezent.bmp"));
        writeFile(picturePath(), bitmapFile(10, 10, Qt::red));
        QCOMPARE(picture.load().picture.toImage().pixelColor(0, 0), QColor(Qt::red));
        writeFile(picturePath(), bitmapFile(12, 10, Qt::blue));
        QCOMPARE(picture.load().picture.toImage().pixelColor(0, 0), QColor(Qt::blue));
        writeFile(picturePath(), "junk");
        QCOMPARE(picture.load().error, QStringLiteral("Stream read error"));
    }

    // Painting draws the picture at 0, 0 at its own size; an error is reported once, not on
    // every paint, and again after the picture loaded in between.
    void paintsThePictureAndReportsAnErrorOnce()
    {
        MainWindow form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0], QStringLiteral("Cannot open file \"%1\". No such file or directory.")
                                .arg(picturePath()));
        for (int i = 0; i < 5; ++i) {
            form.repaint();
            QTest::qWait(20);
        }
        QCOMPARE(boxes_.size(), 1);

        writeFile(picturePath(), bitmapFile(100, 45, QColor(10, 200, 30)));
        form.repaint();
        QImage shown = form.grab().toImage();
        QCOMPARE(shown.pixelColor(2, 2), QColor(10, 200, 30));
        QCOMPARE(shown.pixelColor(99, 40), QColor(10, 200, 30));
        QCOMPARE(shown.pixelColor(101, 40), form.palette().color(QPalette::Window));

        writeFile(picturePath(), "BMshort");
        form.repaint();
        QTRY_COMPARE(boxes_.size(), 2);
        QCOMPARE(boxes_[1], QStringLiteral("Stream read error."));
        writeFile(picturePath(), "not a bitmap file at all");
        form.repaint();
        QTRY_COMPARE(boxes_.size(), 3);
        QCOMPARE(boxes_[2], QStringLiteral("Bitmap image is not valid."));
        shown = form.grab().toImage();
        QVERIFY(shown.pixelColor(2, 2) != QColor(10, 200, 30)); // nothing drawn on an error

        writeFile(picturePath(), QByteArray());
        form.repaint();
        QTest::qWait(50);
        QCOMPARE(boxes_.size(), 3); // an empty file is an empty picture
    }

    void theWindowClickTogglesTheKey()
    {
        MainWindow form;
        QCOMPARE(form.colourKey(), viralon::clBlack);
        QCOMPARE(form.windowOpacity(), 240 / 255.0);
        emit form.Click();
        QCOMPARE(form.colourKey(), viralon::Colour{0x808080});
        emit form.Click();
        QCOMPARE(form.colourKey(), viralon::clBlack);
    }

    // The right button asks for the settings; only the left one's click switches the key.
    void aRightClickOnTheSurfaceAsksForTheSettings()
    {
        MainWindow form;
        form.show();
        QSignalSpy settings(&form, &MainWindow::SettingsRequested);
        QSignalSpy clicks(&form, &MainWindow::Click);
        const QPoint surface(2, 2);
        QTest::mouseClick(&form, Qt::RightButton, {}, surface);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, surface, form.mapToGlobal(surface));
        QApplication::sendEvent(&form, &menu);
        QCOMPARE(settings.size(), 1);
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(form.colourKey(), viralon::clBlack);
    }

    void theKeyCutsExactlyItsColour_data()
    {
        QTest::addColumn<QColor>("key");
        QTest::newRow("black") << QColor(0, 0, 0);
        QTest::newRow("grey") << QColor(128, 128, 128);
    }

    void theKeyCutsExactlyItsColour()
    {
        QFETCH(QColor, key);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 10, 10));
        const QColor near(key.red() + 1, key.green(), key.blue());
        for (int y = 5; y < 20; ++y) {
            for (int x = 3; x < 30; ++x)
                image.setPixelColor(x, y, (x + y) % 3 == 0 ? near : key);
        }
        const QRegion visible = WindowShape::visibleRegion(
            image, viralon::Colour{static_cast<std::uint32_t>(key.rgb() & 0xFFFFFF)});
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool isKey = image.pixelColor(x, y) == key;
                QVERIFY2(visible.contains(QPoint(x, y)) != isKey,
                         qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            }
        }
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    AppearanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppearanceTest.moc"
