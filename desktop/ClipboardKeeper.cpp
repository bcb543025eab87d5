#include "desktop/ClipboardKeeper.h"

#include "desktop/ClipboardSnapshot.h"
#include "desktop/PrivateFolder.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kHandOverPatienceMs = 5000;
// Our own clipboard answers at once; the bound is for a Qt that is busy.
constexpr auto kOwnCopyPatience = std::chrono::milliseconds(2000);

const QString kFolderPrefix = QStringLiteral("viralon-clipboard-");
const QString kContentName = QStringLiteral("content");

// The user's runtime folder lives in memory: what was on the clipboard (a password, say) is
// better not written to a disk. Where it is not ours alone, the temporary folder.
QString handOverBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && PrivateFolder::isPrivate(runtime))
        return runtime;
    return QDir::tempPath();
}

// The content file's descriptor where `contentFile` is one that handOver made: the file
// "content", ours and not a link, in a folder of ours alone whose name handOver gives.
int openHandedOver(const QString& contentFile)
{
    const QFileInfo where(contentFile);
    const QString folder = where.absolutePath();
    if (where.fileName() != kContentName ||
        !QFileInfo(folder).fileName().startsWith(kFolderPrefix) ||
        !PrivateFolder::isPrivate(folder))
        return -1;
    const int descriptor =
        ::open(QFile::encodeName(contentFile).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info
    {
    };
    if (descriptor >= 0 && ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::getuid())
        return descriptor;
    if (descriptor >= 0)
        ::close(descriptor);
    return -1;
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

ClipboardKeeper::HandOverFolder ClipboardKeeper::makeHandOverFolder()
{
    const QString base = handOverBase();
    if (QString folder = PrivateFolder::fresh(base + QLatin1Char('/') + kFolderPrefix);
        !folder.isEmpty())
        return {folder, {}};
    return {{},
            QStringLiteral("no private folder to hand the clipboard over in %1: nothing was "
                           "converted")
                .arg(base)};
}

void ClipboardKeeper::removeHandOverFolder(const QString& folder)
{
    // Only where the keeper has not taken the content yet, or has taken it and gone.
    QFile::remove(folder + QLatin1Char('/') + kContentName);
    QDir().rmdir(folder);
}

QString ClipboardKeeper::handOver(const QString& program, const QString& folder)
{
    if (!Platform::current().holdsClipboard())
        return {};
    QFile file(folder + QLatin1Char('/') + kContentName);
    QByteArray content = heldContent();
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                         file.write(content) >= 0 && file.flush();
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
    // The file and its folder are removed once read: take none but one that handOver made.
    const int descriptor = openHandedOver(contentFile);
    if (descriptor < 0)
        return 2;
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return 1;
    QByteArray bytes = file.readAll();
    file.close();
    removeHandOverFolder(QFileInfo(contentFile).absolutePath());
    ClipboardSnapshot snapshot = ClipboardSnapshot::deserialize(bytes);
    bytes.fill('\0');
    if (snapshot.empty())
        return 0;
    if (!snapshot.restore([] { QCoreApplication::quit(); }))
        return 1;
    return QCoreApplication::exec();
}
