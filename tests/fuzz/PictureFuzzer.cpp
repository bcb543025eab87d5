// The background picture's load path, from the checks on the file header through Qt's image
// reader: any file gives a picture or one of the three messages, and never a crash, a hang or
// an allocation beyond the reader's limit (libFuzzer's -malloc_limit_mb catches those).
#include "window/BackgroundPicture.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt warns about every broken file it reads; at thousands of files a second that is noise.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication application(*argc, *argv); // pictures need the GUI side of Qt
    return 0;
}

namespace {

// Qt's reader is a system library without the fuzzer's instrumentation. Branching here on what
// it made lets the fuzzer tell one kind of picture from another and keep an input of each
// kind (every bit depth, compression and orientation) to mutate further.
void noteKind(const QPixmap& picture)
{
    static volatile int sink = 0;
    const QImage image = picture.toImage();
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        if (image.depth() == depth)
            sink = sink + depth;
    }
    for (int format = 0; format < QImage::NImageFormats; ++format) {
        if (image.format() == format)
            sink = sink + format;
    }
    if (image.hasAlphaChannel())
        sink = sink + 1;
    if (image.width() > image.height())
        sink = sink + 2;
    if (image.colorCount() > 0)
        sink = sink + 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const BackgroundPicture::Outcome outcome = BackgroundPicture::decode(contents);
    const bool picture = !outcome.picture.isNull();
    const bool known = outcome.error.isEmpty() || outcome.error == "Stream read error" ||
                       outcome.error == "Bitmap image is not valid";
    if (!known || (picture && !outcome.error.isEmpty()) || (size == 0 && picture))
        std::abort();
    noteKind(outcome.picture);
    return 0;
}
