#include "desktop/ClipboardSnapshot.h"

#include <QBuffer>
#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QMimeData>

namespace {

bool isImageFormat(const QString& format)
{
    return format.startsWith(QLatin1String("image/")) ||
           format == QLatin1String("application/x-qt-image");
}

// What an owner answers about the selection itself, not a format of its content.
bool isProtocolTarget(const QString& format)
{
    static const QStringList kTargets{QStringLiteral("TARGETS"),   QStringLiteral("MULTIPLE"),
                                      QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"),
                                      QStringLiteral("DELETE"),    QStringLiteral("INCR")};
    return kTargets.contains(format);
}

constexpr quint32 kSerialVersion = 1;

} // namespace

ClipboardSnapshot ClipboardSnapshot::take()
{
    ClipboardSnapshot snapshot;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr)
        return snapshot;
    const QStringList formats = data->formats();
    snapshot.hadOwner_ = !formats.isEmpty();
    bool imageTaken = false;
    for (const QString& format : formats) {
        if (isProtocolTarget(format))
            continue;
        if (isImageFormat(format)) {
            if (!imageTaken)
                snapshot.image_ = qvariant_cast<QImage>(data->imageData());
            imageTaken = true;
            continue;
        }
        snapshot.formats_.append({format, data->data(format)});
    }
    return snapshot;
}

std::unique_ptr<QMimeData> ClipboardSnapshot::content() const
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : formats_)
        data->setData(format, bytes);
    if (!image_.isNull())
        data->setImageData(image_);
    return data;
}

void ClipboardSnapshot::restore() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!hadOwner_) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    clipboard->setMimeData(content().release(), QClipboard::Clipboard);
}

QByteArray ClipboardSnapshot::serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kSerialVersion << hadOwner_ << image_ << formats_;
    return bytes;
}

ClipboardSnapshot ClipboardSnapshot::deserialize(const QByteArray& bytes)
{
    ClipboardSnapshot snapshot;
    QDataStream in(bytes);
    quint32 version = 0;
    in >> version;
    if (version != kSerialVersion)
        return snapshot;
    in >> snapshot.hadOwner_ >> snapshot.image_;
    // The formats one by one: a damaged count would otherwise reserve room for billions.
    quint32 count = 0;
    in >> count;
    if (count > static_cast<quint32>(bytes.size()))
        return {};
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QPair<QString, QByteArray> format;
        in >> format.first >> format.second;
        snapshot.formats_.append(format);
    }
    if (in.status() != QDataStream::Ok)
        return {};
    return snapshot;
}
