#include "desktop/InstanceChannel.h"

#include "desktop/ActionOutcome.h"
#include "desktop/InstanceConnection.h"
#include "desktop/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr qsizetype kLongestSocketPath = sizeof(sockaddr_un::sun_path) - 1;
// Our own answers are short; this only bounds what a broken instance could send.
constexpr qsizetype kLongestAnswer = 64 * 1024;
constexpr int kConnectPatienceMs = 1000;

// The display the program talks to, as a safe piece of a file name.
QString displayPart()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        display = qEnvironmentVariable("DISPLAY");
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    return display.isEmpty() ? QStringLiteral("none") : display;
}

QString socketName()
{
    return QStringLiteral("/viralon-%1.socket").arg(displayPart());
}

bool fits(const QString& folder)
{
    return QFile::encodeName(folder + socketName()).size() <= kLongestSocketPath;
}

// $XDG_RUNTIME_DIR where it is the user's own and closed to others (a shared /tmp is not);
// else a folder of ours in the temporary folder, which anyone can make first: refused unless
// it is ours alone.
QString privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && PrivateFolder::isPrivate(runtime) && fits(runtime))
        return runtime;
    const QString temporary =
        PrivateFolder::at(QDir::tempPath() + QStringLiteral("/viralon-%1").arg(::getuid()));
    return !temporary.isEmpty() && fits(temporary) ? temporary : QString();
}

bool isOurs(int connected)
{
    return UnixSocket::peerUser(connected) == ::getuid();
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

UnixSocket::Address InstanceChannel::address()
{
    if (const QString folder = privateFolder(); !folder.isEmpty())
        return {folder + socketName(), {}};
    // The folder is taken: a name no file stands for, tied to the user and the display.
    return {{}, QStringLiteral("viralon-%1-%2").arg(::getuid()).arg(displayPart()).toUtf8()};
}

QString InstanceChannel::socketPath()
{
    return address().path;
}

std::optional<QString> InstanceChannel::ask(const QString& request,
                                            std::chrono::milliseconds patience)
{
    const int connected = UnixSocket::connectTo(address());
    if (connected < 0)
        return std::nullopt;
    // Another user's listener on our name hears nothing from us.
    if (!isOurs(connected)) {
        ::close(connected);
        return std::nullopt;
    }
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(connected)) {
        ::close(connected);
        return std::nullopt;
    }
    socket.write((request + QLatin1Char('\n')).toUtf8());
    if (!socket.waitForBytesWritten(kConnectPatienceMs) && socket.bytesToWrite() > 0)
        return std::nullopt;
    QByteArray answer;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!answer.contains('\n') && answer.size() <= kLongestAnswer) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !socket.waitForReadyRead(static_cast<int>(left.count())))
            return encodeAnswer({false, QStringLiteral("the running Viralon did not answer")});
        answer += socket.readAll();
    }
    const qsizetype end = answer.indexOf('\n');
    if (end < 0)
        return encodeAnswer({false, QStringLiteral("the running Viralon gave an answer too long "
                                                   "to read")});
    return QString::fromUtf8(answer.left(end));
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{
}

InstanceServer::~InstanceServer()
{
    notifier_.reset();
    if (listening_ >= 0)
        ::close(listening_);
    if (!socketFile_.isEmpty())
        QFile::remove(socketFile_);
}

QString InstanceServer::listen()
{
    const UnixSocket::Address address = InstanceChannel::address();
    if (const QString failed = listenAt(address); !failed.isEmpty())
        return failed;
    if (!address.isAbstract())
        socketFile_ = address.path;
    notifier_ = std::make_unique<QSocketNotifier>(listening_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &InstanceServer::takeConnections);
    return {};
}

QString InstanceServer::listenAt(const UnixSocket::Address& address)
{
    listening_ = UnixSocket::listenOn(address);
    if (listening_ >= 0)
        return {};
    if (errno != EADDRINUSE)
        return QStringLiteral("cannot open the program's socket %1: %2")
            .arg(address.describe(), errorText(errno));
    const int probe = UnixSocket::connectTo(address);
    const int probeError = errno;
    if (probe >= 0) {
        const bool ours = isOurs(probe);
        ::close(probe);
        if (ours)
            return QStringLiteral("another Viralon is running on this display");
        return QStringLiteral("another user holds the name of the program's socket (%1): later "
                              "starts of Viralon cannot reach this one")
            .arg(address.describe());
    }
    // A socket file left behind by an instance that crashed answers nobody: take its place.
    if (address.isAbstract() || probeError != ECONNREFUSED)
        return QStringLiteral("cannot open the program's socket %1: %2")
            .arg(address.describe(), errorText(probeError));
    QFile::remove(address.path);
    listening_ = UnixSocket::listenOn(address);
    if (listening_ < 0)
        return QStringLiteral("cannot open the program's socket %1: %2")
            .arg(address.describe(), errorText(errno));
    return {};
}

void InstanceServer::takeConnections()
{
    for (int connected; (connected = UnixSocket::acceptFrom(listening_)) >= 0;) {
        // The folder keeps other users out; an abstract name does not.
        if (!isOurs(connected)) {
            ::close(connected);
            continue;
        }
        new InstanceConnection(connected, handler_, this);
    }
}
