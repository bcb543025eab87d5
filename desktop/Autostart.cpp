#include "desktop/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace Autostart {

namespace {

const QString kGroup = QStringLiteral("[Desktop Entry]");
// Marks the entries this program wrote, whatever the program's file is called.
const QString kMarker = QStringLiteral("X-Viralon-Autostart");

QString configHome()
{
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home;
    return QDir::homePath() + QStringLiteral("/.config");
}

// One argument of an Exec line. Quoted when it holds a reserved character; inside the quotes
// ", `, $ and \ take a backslash; % is doubled everywhere, or it would start a field code.
QString execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
        if (c == u'%')
            out += u'%';
    }
    return quote ? u'"' + out + u'"' : out;
}

// The escapes of a value of the string type, applied to the Exec line after its own quoting:
// a backslash there becomes two, so a literal one in a quoted argument takes four.
QString escapedValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out;
}

QString unescapedValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        default:
            out += value[i];
        }
    }
    return out;
}

// The program an Exec line runs: its first argument, unquoted.
QString execProgram(const QString& exec)
{
    QString program;
    qsizetype i = 0;
    if (exec.startsWith(u'"')) {
        for (i = 1; i < exec.size() && exec[i] != u'"'; ++i) {
            if (exec[i] == u'\\' && i + 1 < exec.size())
                ++i;
            program += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != u' '; ++i)
            program += exec[i];
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The keys of the [Desktop Entry] group, their values unescaped; empty when the file cannot
// be read or has no such group.
QHash<QString, QString> readEntry(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == kGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || line.startsWith(u'#') || equals <= 0)
            continue;
        keys.insert(line.left(equals).trimmed(), unescapedValue(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

bool isOurs(const QHash<QString, QString>& entry)
{
    return entry.value(kMarker) == QLatin1String("true") ||
           QFileInfo(execProgram(entry.value(QStringLiteral("Exec")))).fileName() ==
               QLatin1String("viralon");
}

QString entryText(const QString& programPath)
{
    const QString exec = escapedValue(execArgument(programPath) + QStringLiteral(" --background"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Viralon\n"
                          "Comment=Converts the selected text in any program at a shortcut\n"
                          "Exec=%1\n"
                          "Icon=viralon\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n"
                          "%2=true\n")
        .arg(exec, kMarker);
}

} // namespace

QString entryPath()
{
    return configHome() + QStringLiteral("/autostart/viralon.desktop");
}

bool enabled()
{
    const QHash<QString, QString> entry = readEntry(entryPath());
    return isOurs(entry) && entry.value(QStringLiteral("Type")) == QLatin1String("Application") &&
           entry.value(QStringLiteral("Hidden")) != QLatin1String("true") &&
           entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

QString setEnabled(bool on, const QString& programPath)
{
    const QString path = entryPath();
    const QString shownPath = QDir::toNativeSeparators(path);
    const QFileInfo existing(path);
    const bool present = existing.exists() || existing.isSymLink();
    const bool ours = present && isOurs(readEntry(path));
    if (!on) {
        if (!ours)
            return {};
        QFile file(path);
        if (!file.remove())
            return QStringLiteral("the autostart entry %1 could not be removed: %2")
                .arg(shownPath, file.errorString());
        return {};
    }

    const auto failed = [&](const QString& why) {
        return QStringLiteral("the autostart entry %1 could not be written: %2")
            .arg(shownPath, why);
    };
    if (!QDir::isAbsolutePath(programPath))
        return failed(QStringLiteral("the program's path \"%1\" is not absolute").arg(programPath));
    // No escape of the string type stands for most of them, and a desktop may not take the
    // others inside an Exec line.
    for (const QChar c : programPath) {
        if (c.category() == QChar::Other_Control)
            return failed(QStringLiteral("the program's path holds a control character"));
    }
    if (present && !ours)
        return failed(QStringLiteral("a file of that name is there and does not start Viralon"));

    const QString folder = existing.absolutePath();
    if (!QDir().mkpath(folder))
        return failed(
            QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText(programPath).toUtf8()) < 0 ||
        !file.commit())
        return failed(file.errorString());
    return {};
}

} // namespace Autostart
