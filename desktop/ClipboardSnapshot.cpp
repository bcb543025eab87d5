#include "desktop/ClipboardSnapshot.h"

#include "platform/Platform.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QTimer>

namespace {

// The file of a keeper: this layout, then a SHA-256 of it, so that a damaged byte anywhere
// makes the whole file count as nothing rather than as another clipboard.
constexpr quint32 kSerialVersion = 2;
constexpr qsizetype kDigestSize = 32;

QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

std::vector<char> bytesOf(QByteArray& bytes)
{
    std::vector<char> copy(bytes.begin(), bytes.end());
    bytes.fill('\0');
    return copy;
}

} // namespace

ClipboardSnapshot::ClipboardSnapshot(ClipboardSnapshot&& other) noexcept
    : content_(std::exchange(other.content_, {}))
{
}

ClipboardSnapshot& ClipboardSnapshot::operator=(ClipboardSnapshot&& other) noexcept
{
    if (this != &other) {
        content_.wipe();
        content_ = std::exchange(other.content_, {});
    }
    return *this;
}

ClipboardSnapshot::~ClipboardSnapshot()
{
    content_.wipe();
}

ClipboardSnapshot ClipboardSnapshot::take(std::chrono::milliseconds patience)
{
    const std::unique_ptr<ClipboardCopy> copy = Platform::current().copyClipboard();
    QElapsedTimer waited;
    waited.start();
    while (!copy->finished() && waited.elapsed() < patience.count()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return ClipboardSnapshot(copy->take());
}

bool ClipboardSnapshot::restore(std::function<void()> lost)
{
    return Platform::current().serveClipboard(std::exchange(content_, {}), std::move(lost));
}

QByteArray ClipboardSnapshot::serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kSerialVersion << content_.hadOwner << quint32(content_.formats.size());
    for (const ClipboardFormat& format : content_.formats) {
        out << QByteArray::fromStdString(format.target) << QByteArray::fromStdString(format.type)
            << qint32(format.unit)
            << QByteArray::fromRawData(format.bytes.data(),
                                       static_cast<qsizetype>(format.bytes.size()));
    }
    bytes += digestOf(bytes);
    return bytes;
}

ClipboardSnapshot ClipboardSnapshot::deserialize(const QByteArray& bytes)
{
    if (bytes.size() < kDigestSize ||
        digestOf(QByteArrayView(bytes).chopped(kDigestSize)) != bytes.right(kDigestSize))
        return {};
    QDataStream in(bytes); // the digest after the formats is never read as one
    quint32 version = 0;
    ClipboardContent content;
    quint32 count = 0;
    in >> version >> content.hadOwner >> count;
    // The formats one by one: a damaged count would otherwise reserve room for billions.
    if (version != kSerialVersion || count > static_cast<quint32>(bytes.size()))
        return {};
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray target, type, data;
        qint32 unit = 8;
        in >> target >> type >> unit >> data;
        if (unit != 8 && unit != 16 && unit != 32)
            in.setStatus(QDataStream::ReadCorruptData);
        content.formats.push_back({target.toStdString(), type.toStdString(), unit, bytesOf(data)});
    }
    ClipboardSnapshot snapshot(std::move(content));
    if (in.status() != QDataStream::Ok)
        return {};
    return snapshot;
}
