#include "desktop/ClipboardKeeper.h"

#include "desktop/ClipboardSnapshot.h"
#include "desktop/InstanceChannel.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr int kHandOverPatienceMs = 5000;
// Our own clipboard answers at once; the bound is for a Qt that is busy.
constexpr auto kOwnCopyPatience = 2000ms;

QString privateFolder()
{
    const QString socket = InstanceChannel::socketPath();
    return socket.isEmpty() ? QString() : socket.section(QLatin1Char('/'), 0, -2);
}

// Spins the event loop until the clipboard belongs to someone else, or the time is up.
bool waitUntilOwnedElsewhere(int patienceMs)
{
    Platform& platform = Platform::current();
    QElapsedTimer waited;
    waited.start();
    while (platform.holdsClipboard() && waited.elapsed() < patienceMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &loop,
                         &QEventLoop::quit);
        loop.exec();
    }
    return !platform.holdsClipboard();
}

// What we hold: the earlier clipboard we serve ourselves, or what Qt holds for us.
QByteArray heldContent()
{
    Platform& platform = Platform::current();
    if (const ClipboardContent* served = platform.servedClipboard())
        return ClipboardSnapshot(ClipboardContent(*served)).serialize();
    return ClipboardSnapshot::take(kOwnCopyPatience).serialize();
}

} // namespace

QString ClipboardKeeper::handOver(const QString& program)
{
    if (!Platform::current().holdsClipboard())
        return {};
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return QStringLiteral("no private folder to hand the clipboard over");
    QTemporaryFile file(folder + QStringLiteral("/viralon-clipboard-XXXXXX"));
    file.setAutoRemove(false);
    QByteArray content = heldContent();
    const bool written = file.open() && file.write(content) >= 0 && file.flush();
    content.fill('\0');
    if (!written)
        return QStringLiteral("could not keep the clipboard: %1").arg(file.errorString());
    file.close();
    // The keeper outlives us: it must hold none of our caller's pipes, or a caller that reads
    // our output to its end would wait for the keeper too.
    QProcess keeper;
    keeper.setProgram(program);
    keeper.setArguments({QStringLiteral("--keep-clipboard"), file.fileName()});
    keeper.setStandardInputFile(QProcess::nullDevice());
    keeper.setStandardOutputFile(QProcess::nullDevice());
    keeper.setStandardErrorFile(QProcess::nullDevice());
    if (!keeper.startDetached()) {
        QFile::remove(file.fileName());
        return QStringLiteral("could not start a process to keep the clipboard");
    }
    if (!waitUntilOwnedElsewhere(kHandOverPatienceMs))
        return QStringLiteral("the clipboard was not taken over in time");
    return {};
}

int ClipboardKeeper::keep(const QString& contentFile)
{
    // The file is removed once read: take none but one that handOver made.
    const QString folder = privateFolder();
    if (folder.isEmpty() ||
        !contentFile.startsWith(folder + QStringLiteral("/viralon-clipboard-")) ||
        contentFile.contains(QStringLiteral("/../")))
        return 2;
    QFile file(contentFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray bytes = file.readAll();
    file.remove();
    ClipboardSnapshot snapshot = ClipboardSnapshot::deserialize(bytes);
    bytes.fill('\0');
    if (snapshot.empty())
        return 0;
    if (!snapshot.restore([] { QCoreApplication::quit(); }))
        return 1;
    return QCoreApplication::exec();
}
