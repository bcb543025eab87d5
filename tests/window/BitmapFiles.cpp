#include "tests/window/BitmapFiles.h"

#include <QDataStream>
#include <QIODevice>

QByteArray bitmapFile(int width, int height, const std::function<QColor(int x, int y)>& colourAt)
{
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const int pixelBytes = rowBytes * height;
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(14 + 40 + pixelBytes) << quint16(0) << quint16(0) << quint32(14 + 40);
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(24) << quint32(0)
        << quint32(pixelBytes) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            const QColor c = colourAt(x, y);
            row[3 * x] = static_cast<char>(c.blue());
            row[3 * x + 1] = static_cast<char>(c.green());
            row[3 * x + 2] = static_cast<char>(c.red());
        }
        out.writeRawData(row.constData(), row.size());
    }
    return file;
}

QByteArray bitmapFile(int width, int height, QColor colour)
{
    return bitmapFile(width, height, [colour](int, int) { return colour; });
}
