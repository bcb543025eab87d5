#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// The few calls on local sockets that Qt does not offer: a name in Linux's abstract namespace
// as well as a file, and the credentials of the program at the other end.
namespace UnixSocket {

// A socket file, or a name in the abstract namespace (no file; anyone may bind any name, so
// the peer is what tells who is there).
struct Address
{
    QString path;            // empty for an abstract name
    QByteArray abstractName; // without the leading NUL

    bool isAbstract() const { return path.isEmpty(); }
    // For messages: the path, or "@name".
    QString describe() const;
};

// A connected descriptor, or -1 with errno set. Never blocks: a listener that does not accept
// fills its queue, and a full queue is refused at once (EAGAIN).
int connectTo(const Address& address);

// A listening descriptor, or -1 with errno set (EADDRINUSE: someone listens there, or a file
// is in the way).
int listenOn(const Address& address);

// The next connection waiting on a listening descriptor, or -1.
int acceptFrom(int listening);

// The user of the program at the other end of a connected descriptor.
std::optional<uid_t> peerUser(int connected);

} // namespace UnixSocket
