#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// How a second start of the program reaches the one already running on this display: a local
// socket in the user's runtime folder, which no other user can open. A request is one line;
// the answer is one line too, "0 message" or "1 message" (see ActionOutcome.h).
namespace InstanceChannel {

// The socket's path for this user and display.
QString socketPath();

// The running instance's answer, or nothing when none is running. Waits up to `patience` for
// the answer.
std::optional<QString> ask(const QString& request, std::chrono::milliseconds patience);

} // namespace InstanceChannel

class InstanceServer : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(const QString& answer)>;
    // Handles one request; calls `answer` once, perhaps later.
    using Handler = std::function<void(const QString& request, Answer answer)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);

    // Starts listening; returns why it could not, or empty.
    QString listen();

private:
    void takeConnection();

    Handler handler_;
    QLocalServer server_;
};
