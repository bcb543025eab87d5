#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QMimeData;

// What the clipboard held, every format of it, taken before an action borrows the clipboard
// and given back after.
class ClipboardSnapshot
{
public:
    static ClipboardSnapshot take();
    // Puts the content back; a clipboard that was empty is emptied.
    void restore() const;

    bool empty() const { return !hadOwner_; }
    // A copy of the content, for a program that goes on serving it once we are gone.
    std::unique_ptr<QMimeData> content() const;

    QByteArray serialize() const;
    static ClipboardSnapshot deserialize(const QByteArray& bytes);

private:
    bool hadOwner_ = false;
    // An image is kept once, as a picture: the clipboard offers it again in every image format.
    QImage image_;
    QList<QPair<QString, QByteArray>> formats_;
};
