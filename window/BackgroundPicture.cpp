#include "window/BackgroundPicture.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kFileHeader = 14; // a bitmap file starts with a 14-byte header
// Far above what Qt's image reader agrees to decode (its allocation limit).
constexpr qsizetype kLargestFile = qsizetype{1} << 30;

std::uint32_t littleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

QString openError(const QString& path, int error)
{
    return QStringLiteral("Cannot open file \"%1\". %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// How much longer a file changed this recently may still be being written; 0 once it has
// settled (a change in the future, a clock set back, counts as settled). Only an ordinary
// file is written in pieces.
std::chrono::milliseconds settling(const struct stat& status)
{
    if (!S_ISREG(status.st_mode))
        return std::chrono::milliseconds(0); // a folder, a pipe, a device: nothing to settle
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (now.tv_sec - status.st_mtim.tv_sec) * 1000LL +
                          (now.tv_nsec - status.st_mtim.tv_nsec) / 1'000'000LL;
    const long long settle = BackgroundPicture::kSettle.count();
    return std::chrono::milliseconds(age >= 0 && age < settle ? settle - age : 0);
}

} // namespace

// The file header's offset of the pixels, then the info header: its size, and the width,
// height, bits per pixel, compression and (for compressed pixels) their size. Uncompressed
// rows are padded to four bytes. 0 where the headers are not all there or say no size.
qsizetype BackgroundPicture::declaredSize(const QByteArray& contents)
{
    constexpr qsizetype kCoreHeader = 12; // the OS/2 header: 16-bit width and height
    constexpr qsizetype kInfoHeader = 40;
    if (contents.size() < kFileHeader + 4 || !contents.startsWith("BM"))
        return 0;
    const qint64 pixelsAt = littleEndian(contents, 10, 4);
    const qint64 infoSize = littleEndian(contents, kFileHeader, 4);
    qint64 width = 0, height = 0, bits = 0, compression = 0, compressedSize = 0;
    if (infoSize == kCoreHeader && contents.size() >= kFileHeader + kCoreHeader) {
        width = littleEndian(contents, 18, 2);
        height = littleEndian(contents, 20, 2);
        bits = littleEndian(contents, 24, 2);
    } else if (infoSize >= kInfoHeader && contents.size() >= kFileHeader + kInfoHeader) {
        width = static_cast<std::int32_t>(littleEndian(contents, 18, 4));
        height = static_cast<std::int32_t>(littleEndian(contents, 22, 4));
        bits = littleEndian(contents, 28, 2);
        compression = littleEndian(contents, 30, 4);
        compressedSize = littleEndian(contents, 34, 4);
    } else {
        return 0;
    }
    constexpr qint64 kRgb = 0, kBitFields = 3;
    if (compression != kRgb && compression != kBitFields)
        return compressedSize == 0 ? 0 : pixelsAt + compressedSize;
    if (width <= 0 || width > kLargestFile || bits == 0 || bits > 32)
        return 0;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const qint64 rows = height < 0 ? -height : height;
    if (rows > kLargestFile / rowBytes)
        return kLargestFile + 1;
    return std::min<qint64>(pixelsAt + rowBytes * rows, kLargestFile + 1);
}

BackgroundPicture::Outcome BackgroundPicture::decode(const QByteArray& contents)
{
    if (contents.isEmpty())
        return {};
    if (contents.size() < kFileHeader)
        return {{}, QStringLiteral("Stream read error")};
    if (!contents.startsWith("BM"))
        return {{}, QStringLiteral("Bitmap image is not valid")};
    // Qt's reader paints rows that are not there black, the key colour: a hole in the window.
    if (contents.size() < declaredSize(contents))
        return {{}, QStringLiteral("Stream read error")};
    QBuffer buffer;
    buffer.setData(contents);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    const QImage image = reader.read();
    if (image.isNull())
        return {{}, QStringLiteral("Bitmap image is not valid")};
    return {QPixmap::fromImage(image), {}};
}

BackgroundPicture::Outcome BackgroundPicture::load()
{
    const QString path = QDir::current().absoluteFilePath(fileName_);
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        haveLast_ = false;
        return {{}, openError(path, errno)};
    }
    const Stamp stamp{status.st_dev, status.st_ino, status.st_size,
                      status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec,
                      status.st_ctim.tv_sec * 1'000'000'000LL + status.st_ctim.tv_nsec};
    if (!haveLast_ || stamp != lastStamp_ || path != lastPath_) {
        if (const std::chrono::milliseconds wait = settling(status); wait.count() > 0) {
            Outcome meanwhile{haveLast_ ? last_.picture : QPixmap(), {}, wait};
            return meanwhile;
        }
        last_ = read(path);
        lastStamp_ = stamp;
        lastPath_ = path;
        haveLast_ = true;
    }
    return last_;
}

// Reads no more than a picture can be: the name may stand for a pipe (never block the window
// on it) or a device such as /dev/zero (never read it for ever).
BackgroundPicture::Outcome BackgroundPicture::read(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {{}, openError(path, errno)};
    QByteArray contents;
    char chunk[65536];
    int error = 0;
    // Once the headers are in, what the picture needs is known: a huge file with a small
    // picture costs what the small picture costs.
    qsizetype wanted = kLargestFile + 1;
    constexpr qsizetype kHeaders = kFileHeader + 40;
    while (contents.size() < wanted) {
        // Past the file header, a file that is no bitmap is known: stop there.
        if (contents.size() >= kFileHeader && !contents.startsWith("BM"))
            break;
        if (contents.size() >= kHeaders) {
            const qsizetype declared = declaredSize(contents);
            if (declared > kLargestFile)
                break; // more than any picture can be: not valid, whatever follows
            if (declared > 0)
                wanted = std::min(declared, wanted);
            if (contents.size() >= wanted)
                break;
        }
        const std::size_t room = std::min<qsizetype>(sizeof chunk, contents.size() < kHeaders
                                                                       ? kHeaders - contents.size()
                                                                       : wanted - contents.size());
        const ssize_t got = ::read(fd, chunk, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        contents.append(chunk, got);
    }
    ::close(fd);
    if (error != 0)
        return {{}, openError(path, error)};
    if (contents.size() > kLargestFile || declaredSize(contents) > kLargestFile)
        return {{}, QStringLiteral("Bitmap image is not valid")};
    if (contents.size() > wanted)
        contents.truncate(wanted);
    return decode(contents);
}
