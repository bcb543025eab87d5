/*
 * Opens local stream sockets by raw system calls. connectTo and listenOn take the same route: the
 * address becomes a sockaddr_un, a fresh socket is made, and it is then connected, or bound and
 * set listening. Descriptors handed back are the caller's to close.
 */
#include "desktop/UnixSocket.h"

#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kBacklog = 16;

// The address as the kernel takes it; false when the name does not fit.
bool toSocketAddress(const UnixSocket::Address& address, sockaddr_un& out, socklen_t& length)
{
    out = {};
    out.sun_family = AF_UNIX;
    const QByteArray name = address.isAbstract() ? QByteArray(1, '\0') + address.abstractName
                                                 : QFile::encodeName(address.path);
    // A file's name needs its terminating NUL; an abstract name is counted by its length.
    const qsizetype room = qsizetype(sizeof out.sun_path) - (address.isAbstract() ? 0 : 1);
    // A lone NUL, size 1, is an abstract name with nothing in it. With Linux's 108-byte sun_path a
    // file name may have 107 bytes, an abstract one 108 with its leading NUL.
    if (name.size() <= 1 || name.size() > room)
        return false;
    std::memcpy(out.sun_path, name.constData(), size_t(name.size()));
    // The kernel takes every counted byte of an abstract name as part of it, so passing sizeof out
    // would name another socket. Abstract "demo" counts 5 bytes after the family, the path
    // "/tmp/s" 7.
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) +
                       (address.isAbstract() ? 0 : 1));
    return true;
}

int freshSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

} // namespace

QString UnixSocket::Address::describe() const
{
    return isAbstract() ? QLatin1Char('@') + QString::fromUtf8(abstractName) : path;
}

int UnixSocket::connectTo(const Address& address)
{
    sockaddr_un raw{};
    socklen_t length = 0;
    if (!toSocketAddress(address, raw, length)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int descriptor = freshSocket();
    if (descriptor < 0)
        return -1;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&raw), length) != 0) {
        // close may overwrite errno, and the caller needs the reason connect failed.
        const int failure = errno;
        ::close(descriptor);
        errno = failure;
        return -1;
    }
    return descriptor;
}

int UnixSocket::listenOn(const Address& address)
{
    sockaddr_un raw{};
    socklen_t length = 0;
    if (!toSocketAddress(address, raw, length)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int descriptor = freshSocket();
    if (descriptor < 0)
        return -1;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&raw), length) != 0 ||
        ::listen(descriptor, kBacklog) != 0) {
        const int failure = errno;
        ::close(descriptor);
        errno = failure;
        return -1;
    }
    return descriptor;
}

int UnixSocket::acceptFrom(int listening)
{
    // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is
    // asked for again.
    return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

std::optional<uid_t> UnixSocket::peerUser(int connected)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A shorter answer could leave uid at its initial 0, which is root, so it counts as no answer.
    if (::getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}
