/*
 * Copies and serves the clipboard through QClipboard. A copy reads all formats into a
 * ClipboardContent when it is made, so it is finished from the start. Serving goes the other way:
 * the content becomes a QMimeData that Qt owns, and a watcher on the clipboard's change signal
 * reports when another program takes over.
 */
#include "platform/QtClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

namespace {

// Qt keeps a picture as an image, not as bytes: it travels as PNG under Qt's own name.
const QString kImage = QStringLiteral("application/x-qt-image");

bool isImageFormat(const QString& format)
{
    return format.startsWith(QLatin1String("image/")) || format == kImage;
}

std::vector<char> bytesOf(const QByteArray& bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::vector<char> pngOf(const QImage& image)
{
    // A null image writes nothing, so the result is then empty.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytesOf(png);
}

ClipboardContent contentOf(const QMimeData* data)
{
    ClipboardContent content;
    if (data == nullptr)
        return content;
    const QStringList formats = data->formats();
    // A clipboard without formats counts as having no owner; serve answers such content by
    // clearing the clipboard.
    content.hadOwner = !formats.isEmpty();
    bool imageTaken = false;
    for (const QString& format : formats) {
        ClipboardFormat kept;
        if (isImageFormat(format)) {
            // Image formats are views of one picture, so the first stands for all: image/png,
            // image/bmp and Qt's own name give one PNG entry. The mark is set before the cap is
            // tested, so a picture too large is counted once.
            if (std::exchange(imageTaken, true))
                continue;
            kept = {kImage.toStdString(), {}, 8, pngOf(qvariant_cast<QImage>(data->imageData()))};
        } else {
            kept = {format.toStdString(), {}, 8, bytesOf(data->data(format))};
        }
        // A format over the cap is left out whole, and a smaller one after it may still fit.
        if (content.size() + kept.bytes.size() > kClipboardCopyCap) {
            ++content.overCap;
            continue;
        }
        content.formats.push_back(std::move(kept));
    }
    return content;
}

class ImmediateCopy : public ClipboardCopy
{
public:
    ImmediateCopy()
        : content_(contentOf(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)))
    {
    }
    // Wipes a copy nobody took; after take there is only empty content here.
    ~ImmediateCopy() override { content_.wipe(); }
    bool finished() const override { return true; }
    ClipboardContent take() override { return std::exchange(content_, {}); }

private:
    ClipboardContent content_;
};

} // namespace

std::unique_ptr<ClipboardCopy> QtClipboard::copy()
{
    return std::make_unique<ImmediateCopy>();
}

bool QtClipboard::serve(ClipboardContent content, std::function<void()> lost)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!content.hadOwner) {
        clipboard->clear(QClipboard::Clipboard);
        return true;
    }
    auto* data = new QMimeData;
    for (const ClipboardFormat& format : content.formats) {
        const QByteArray bytes(format.bytes.data(), static_cast<qsizetype>(format.bytes.size()));
        // The PNG is decoded again so that Qt has an image to offer, not just bytes under its
        // name.
        if (QString::fromStdString(format.target) == kImage)
            data->setImageData(QImage::fromData(bytes, "PNG"));
        else
            data->setData(QString::fromStdString(format.target), bytes);
    }
    // The QByteArrays hold copies of their own, so the source can be wiped before Qt gets the
    // data.
    content.wipe();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    if (lost) {
        // The watch is the connection's context: deleting it ends the connection.
        auto* watch = new QObject(clipboard);
        QObject::connect(clipboard, &QClipboard::dataChanged, watch, [watch, lost] {
            // The signal also comes when this process sets the clipboard; that is no loss.
            if (QGuiApplication::clipboard()->ownsClipboard())
                return;
            // Deletion waits for the event loop, because this handler runs on the watch's own
            // connection.
            watch->deleteLater();
            lost();
        });
    }
    return true;
}
