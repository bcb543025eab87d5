#include "BackgroundPicture.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kFileHeader = 14; // a bitmap file starts with a 14-byte header
// Far above what Qt's image reader agrees to decode (its allocation limit).
constexpr qsizetype kLargestFile = qsizetype{1} << 30;

QString openError(const QString& path, int error)
{
    return QStringLiteral("Cannot open file \"%1\". %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

BackgroundPicture::Outcome BackgroundPicture::decode(const QByteArray& contents)
{
    if (contents.isEmpty())
        return {};
    if (contents.size() < kFileHeader)
        return {{}, QStringLiteral("Stream read error")};
    if (!contents.startsWith("BM"))
        return {{}, QStringLiteral("Bitmap image is not valid")};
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
    while (contents.size() <= kLargestFile) {
        // Past the file header, a file that is no bitmap is known: stop there.
        if (contents.size() >= kFileHeader && !contents.startsWith("BM"))
            break;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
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
    if (contents.size() > kLargestFile)
        return {{}, QStringLiteral("Bitmap image is not valid")};
    return decode(contents);
}
