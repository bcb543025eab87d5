#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalSocket;

// One later start of the program, connected to the running instance: its requests are lines,
// handled one at a time and answered in the order they came. What a peer may make us hold is
// bounded: a line longer than kLongestRequest is refused and the connection closed, and no
// more is read while answers wait to be sent.
class InstanceConnection : public QObject
{
public:
    using Answer = std::function<void(const QString& answer)>;
    using Handler = std::function<void(const QString& request, Answer answer)>;

    static constexpr qsizetype kLongestRequest = 4096;

    // Takes the connected descriptor; deletes itself once the peer has gone.
    InstanceConnection(int connected, Handler handler, QObject* parent);

private:
    void handleRequests();
    void send(const QString& answer);
    void refuseTooLong();

    QLocalSocket* socket_;
    Handler handler_;
    QByteArray pending_; // read, not yet a whole line
    bool answering_ = false;
};
