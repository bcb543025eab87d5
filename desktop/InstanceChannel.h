#pragma once

#include "desktop/UnixSocket.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

// How a second start of the program reaches the one already running on this display: a local
// socket in a folder that only the user can enter, or, where no such folder can be had, a name
// in the abstract namespace. Either way each end checks that the other is the same user. A
// request is one line; each gets its answer, in order, one line too, "0 message" or
// "1 message" (see ActionOutcome.h).
namespace InstanceChannel {

// Where this user's instance on this display listens. The same rules give the same place to
// every start, so that a later one finds it.
UnixSocket::Address address();

// The socket file's path; empty where the socket is an abstract name.
QString socketPath();

// The running instance's answer, or nothing when none of this user's is running. Waits up to
// `patience` for the answer.
std::optional<QString> ask(const QString& request, std::chrono::milliseconds patience);

} // namespace InstanceChannel

class InstanceServer : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(const QString& answer)>;
    // Handles one request; calls `answer` once, perhaps later. The connection's next request
    // waits for it.
    using Handler = std::function<void(const QString& request, Answer answer)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening; returns why it could not, or empty.
    QString listen();

private:
    QString listenAt(const UnixSocket::Address& address);
    void takeConnections();

    Handler handler_;
    int listening_ = -1;
    QString socketFile_; // ours to remove when we stop
    std::unique_ptr<QSocketNotifier> notifier_;
};
