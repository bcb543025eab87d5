#include "desktop/InstanceConnection.h"

#include "desktop/ActionOutcome.h"

#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace {

// Qt stops reading from the socket once this much waits unread: the peer's writes then wait
// in the kernel, not in our memory.
constexpr qint64 kReadBuffer = 4 * InstanceConnection::kLongestRequest;
// A peer that asks and never reads its answers.
constexpr qint64 kMostUnsent = 64 * 1024;

} // namespace

InstanceConnection::InstanceConnection(int connected, Handler handler, QObject* parent)
    : QObject(parent), socket_(new QLocalSocket(this)), handler_(std::move(handler))
{
    if (!socket_->setSocketDescriptor(connected)) {
        ::close(connected);
        deleteLater();
        return;
    }
    socket_->setReadBufferSize(kReadBuffer);
    connect(socket_, &QLocalSocket::readyRead, this, &InstanceConnection::handleRequests);
    connect(socket_, &QLocalSocket::bytesWritten, this, &InstanceConnection::handleRequests);
    connect(socket_, &QLocalSocket::disconnected, this, &QObject::deleteLater);
    handleRequests();
}

void InstanceConnection::handleRequests()
{
    while (!answering_ && socket_->state() == QLocalSocket::ConnectedState &&
           socket_->bytesToWrite() <= kMostUnsent) {
        const qsizetype end = pending_.indexOf('\n');
        if (end > kLongestRequest || (end < 0 && pending_.size() > kLongestRequest)) {
            refuseTooLong();
            return;
        }
        if (end < 0) {
            const QByteArray more = socket_->read(kLongestRequest + 1 - pending_.size());
            if (more.isEmpty())
                return; // the rest of the line comes with the next readyRead
            pending_ += more;
            continue;
        }
        const QString request = QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        answering_ = true;
        QPointer<InstanceConnection> self(this);
        handler_(request, [self](const QString& answer) {
            if (self)
                self->send(answer);
        });
    }
}

void InstanceConnection::send(const QString& answer)
{
    socket_->write((answer + QLatin1Char('\n')).toUtf8());
    socket_->flush();
    answering_ = false;
    // An answer given later, from the event loop: the next request waits in what was read.
    QMetaObject::invokeMethod(this, &InstanceConnection::handleRequests, Qt::QueuedConnection);
}

void InstanceConnection::refuseTooLong()
{
    socket_->write(
        (encodeAnswer(
             {false, QStringLiteral("the request is longer than %1 bytes").arg(kLongestRequest)}) +
         QLatin1Char('\n'))
            .toUtf8());
    pending_.clear();
    socket_->disconnectFromServer();
}
