#include "desktop/PrivateFolder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PrivateFolder::isPrivate(const QString& folder)
{
    // Opened without following a link, and checked on what was opened: a name checked by
    // lstat can be swapped for another before it is used.
    const int descriptor = ::open(QFile::encodeName(folder).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info
    {
    };
    const bool checked = ::fstat(descriptor, &info) == 0;
    ::close(descriptor);
    return checked && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

QString PrivateFolder::at(const QString& path)
{
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivate(path) ? path : QString();
}

QString PrivateFolder::fresh(const QString& prefix)
{
    QByteArray name = QFile::encodeName(prefix + QStringLiteral("XXXXXX"));
    if (::mkdtemp(name.data()) == nullptr)
        return {};
    const QString folder = QFile::decodeName(name);
    return isPrivate(folder) ? folder : QString();
}
