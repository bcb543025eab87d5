#include "desktop/Settings.h"

#include "conversion/schemes/Schemes.h"
#include "desktop/ShortcutRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString shortcutKey(SelectionAction action)
{
    return QStringLiteral("shortcuts/") + fromView(actionName(action));
}

const QString kSchemeKey = QStringLiteral("transliteration/scheme");
const QString kStartAtLoginKey = QStringLiteral("background/startAtLogin");
const QString kKeepRunningKey = QStringLiteral("background/keepRunningWhenClosed");

// A few hundred bytes are enough for every setting. QSettings reads a file whole, and more than
// once: a big one (or a sparse one that says it is big) would cost seconds and gigabytes first.
constexpr qint64 kLargestFile = 1024 * 1024;

// An INI file holds strings only; anything else came from an @Variant or a list someone wrote.
std::optional<QString> stringValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().trimmed();
}

std::optional<QKeySequence> shortcutValue(const QVariant& value)
{
    const std::optional<QString> text = stringValue(value);
    if (!text)
        return std::nullopt;
    if (text->isEmpty())
        return QKeySequence();
    // A part that does not parse comes back as Key_unknown rather than as an error.
    const QKeySequence keys = QKeySequence::fromString(*text, QKeySequence::PortableText);
    if (keys.isEmpty())
        return std::nullopt;
    const Qt::Key key = keys[0].key();
    if (key == Qt::Key_unknown || key == 0)
        return std::nullopt;
    // Keys the dialog refuses, written by hand or by an older version, would take Ctrl+C and
    // the like from every other program.
    if (!shortcutRefusal(keys).isEmpty())
        return std::nullopt;
    return firstChord(keys);
}

std::optional<QString> schemeValue(const QVariant& value)
{
    const std::optional<QString> name = stringValue(value);
    if (!name)
        return std::nullopt;
    for (const viralon::SchemeListing& scheme : viralon::listSchemes()) {
        if (fromView(scheme.name) == *name)
            return name;
    }
    return std::nullopt;
}

std::optional<bool> flagValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const std::optional<QString> text = stringValue(value);
    if (!text)
        return std::nullopt;
    if (text->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || *text == u'1')
        return true;
    if (text->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || *text == u'0')
        return false;
    return std::nullopt;
}

// QSettings reads anything as INI: bytes that are no text become keys of their own.
bool isText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return false;
    for (const QChar c : text) {
        if ((c < u' ' && c != u'\t' && c != u'\n' && c != u'\r') || c == u'\x7f')
            return false;
    }
    return true;
}

// Lines that should have given QSettings at least one key.
bool holdsEntries(const QByteArray& bytes)
{
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(';') && !trimmed.startsWith('#') &&
            !trimmed.startsWith('['))
            return true;
    }
    return false;
}

// How the settings file reads as a whole, before any of its values is looked at.
struct FileCondition
{
    bool exists = false;
    QString unreadable; // why it cannot be read, or empty
    bool damaged = false;
    QString damage; // why it is damaged as a whole, where that is worth saying

    static FileCondition unreadableFile(const QString& why)
    {
        FileCondition condition;
        condition.exists = true;
        condition.unreadable = why;
        return condition;
    }
    static FileCondition readFile(bool damaged, const QString& why = {})
    {
        FileCondition condition;
        condition.exists = true;
        condition.damaged = damaged;
        condition.damage = why;
        return condition;
    }
};

FileCondition conditionOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return FileCondition::unreadableFile(QStringLiteral("it is a folder"));
    // A pipe or a device in its place would hang QSettings.
    if (!info.isFile())
        return FileCondition::unreadableFile(QStringLiteral("it is not a file"));
    const FileCondition tooLarge =
        FileCondition::readFile(true, QStringLiteral("it is larger than 1 MB"));
    if (info.size() > kLargestFile)
        return tooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileCondition::unreadableFile(file.errorString());
    // The file may have grown since it was looked at.
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile)
        return tooLarge;
    const QSettings parsed(path, QSettings::IniFormat);
    if (parsed.status() == QSettings::AccessError)
        return FileCondition::unreadableFile(QStringLiteral("access denied"));
    const bool damaged = !isText(bytes) || parsed.status() == QSettings::FormatError ||
                         (parsed.allKeys().isEmpty() && holdsEntries(bytes));
    return FileCondition::readFile(damaged);
}

QString damageWarning(const QString& path, bool wholeFile, const QStringList& values,
                      bool anyValueRead)
{
    if (!values.isEmpty()) {
        return QStringLiteral("the settings file %1 is damaged (%2); using the defaults for %3")
            .arg(QDir::toNativeSeparators(path), values.join(QStringLiteral(", ")),
                 values.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    }
    if (!wholeFile)
        return {};
    if (!anyValueRead)
        return QStringLiteral("the settings file %1 is damaged; using the defaults")
            .arg(QDir::toNativeSeparators(path));
    return QStringLiteral("the settings file %1 is damaged in places; using what could be read "
                          "of it and the defaults for the rest")
        .arg(QDir::toNativeSeparators(path));
}

// Two actions on the same keys would leave one of them dead without a word. The later one
// takes its default where that is free, else no shortcut.
void dropRepeatedShortcuts(DesktopSettings& settings, QStringList& damaged)
{
    const DesktopSettings defaults = defaultSettings();
    const auto heldElsewhere = [&](std::size_t index, const QKeySequence& keys) {
        for (std::size_t other = 0; other < settings.shortcuts.size(); ++other) {
            if (other != index && settings.shortcuts[other] == keys)
                return true;
        }
        return false;
    };
    for (std::size_t i = 1; i < settings.shortcuts.size(); ++i) {
        const QKeySequence keys = settings.shortcuts[i];
        if (keys.isEmpty())
            continue;
        bool repeated = false;
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            repeated = repeated || settings.shortcuts[earlier] == keys;
        if (!repeated)
            continue;
        const QKeySequence fallback = defaults.shortcuts[i];
        settings.shortcuts[i] = heldElsewhere(i, fallback) ? QKeySequence() : fallback;
        damaged << QStringLiteral("shortcut for ") + fromView(actionName(kSelectionActions[i]));
    }
}

// Why the folder of the settings file cannot be made: a file where a folder should be, or
// no right to write.
QString folderProblem(const QString& folder)
{
    QFileInfo info(folder);
    while (!info.exists() && !info.isRoot())
        info.setFile(info.absolutePath());
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 is a file, not a folder")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
}

bool moveAside(const QString& path)
{
    QString backup = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++n)
        backup = path + QStringLiteral(".damaged-%1").arg(n);
    return QDir().rename(path, backup);
}

} // namespace

QKeySequence DesktopSettings::shortcut(SelectionAction action) const
{
    return shortcuts[static_cast<std::size_t>(action)];
}

void DesktopSettings::setShortcut(SelectionAction action, const QKeySequence& keys)
{
    shortcuts[static_cast<std::size_t>(action)] = firstChord(keys);
}

QKeySequence firstChord(const QKeySequence& keys)
{
    return keys.isEmpty() ? QKeySequence() : QKeySequence(keys[0]);
}

bool isModifierKey(Qt::Key key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta ||
           key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

DesktopSettings defaultSettings()
{
    DesktopSettings settings;
    for (const SelectionAction action : kSelectionActions) {
        settings.setShortcut(
            action, QKeySequence::fromString(fromView(actionMode(action).action->defaultKeys),
                                             QKeySequence::PortableText));
    }
    settings.scheme = fromView(viralon::kDefaultScheme);
    return settings;
}

QString settingsFilePath()
{
    // Where QSettings keeps the user's file of that name. QSettings itself would read the file
    // to say so, and a pipe in its place would hang the program.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/viralon/viralon.conf");
}

LoadedSettings loadSettings()
{
    const QString path = settingsFilePath();
    DesktopSettings settings = defaultSettings();
    const FileCondition condition = conditionOf(path);
    if (!condition.exists)
        return {settings, {}};
    if (!condition.unreadable.isEmpty()) {
        return {settings, QStringLiteral("the settings file %1 cannot be read (%2); using the "
                                         "defaults")
                              .arg(QDir::toNativeSeparators(path), condition.unreadable)};
    }
    // Too big to hand to QSettings at all.
    if (!condition.damage.isEmpty()) {
        return {settings, QStringLiteral("the settings file %1 is damaged (%2); using the defaults")
                              .arg(QDir::toNativeSeparators(path), condition.damage)};
    }

    const QSettings file(path, QSettings::IniFormat);
    QStringList damaged;
    bool anyValueRead = false;
    // Reads one value: a missing key keeps the default, a bad one is named in the warning.
    const auto read = [&](const QString& key, const QString& what, auto parse, auto& target) {
        if (!file.contains(key))
            return;
        if (const auto value = parse(file.value(key))) {
            target = *value;
            anyValueRead = true;
        } else {
            damaged << what;
        }
    };
    for (const SelectionAction action : kSelectionActions) {
        read(shortcutKey(action), QStringLiteral("shortcut for ") + fromView(actionName(action)),
             shortcutValue, settings.shortcuts[static_cast<std::size_t>(action)]);
    }
    read(kSchemeKey, QStringLiteral("transliteration scheme"), schemeValue, settings.scheme);
    read(kStartAtLoginKey, QStringLiteral("start at login"), flagValue, settings.startAtLogin);
    read(kKeepRunningKey, QStringLiteral("keep running when closed"), flagValue,
         settings.keepRunningWhenClosed);
    dropRepeatedShortcuts(settings, damaged);
    damaged.removeDuplicates(); // a damaged shortcut's default may repeat another's keys
    return {settings, damageWarning(path, condition.damaged, damaged, anyValueRead)};
}

QString saveSettings(const DesktopSettings& settings)
{
    const QString path = settingsFilePath();
    const auto failed = [&](const QString& why) {
        return QStringLiteral("the settings could not be saved to %1: %2")
            .arg(QDir::toNativeSeparators(path), why);
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return failed(folderProblem(folder));

    // QSettings keeps the first error it meets, so one from reading a damaged file would hide
    // a write that failed; and it would drop what it could not read. Such a file is kept aside.
    const FileCondition condition = conditionOf(path);
    if (condition.exists && (condition.damaged || !condition.unreadable.isEmpty()) &&
        !moveAside(path))
        return failed(QStringLiteral("the damaged file in its place cannot be moved aside"));

    QSettings file(path, QSettings::IniFormat);
    for (const SelectionAction action : kSelectionActions)
        file.setValue(shortcutKey(action),
                      settings.shortcut(action).toString(QKeySequence::PortableText));
    file.setValue(kSchemeKey, settings.scheme);
    file.setValue(kStartAtLoginKey, settings.startAtLogin);
    file.setValue(kKeepRunningKey, settings.keepRunningWhenClosed);
    file.sync();
    if (file.status() != QSettings::NoError) {
        if (!QFileInfo(folder).isWritable())
            return failed(QStringLiteral("the folder %1 cannot be written")
                              .arg(QDir::toNativeSeparators(folder)));
        return failed(QStringLiteral("the file cannot be written"));
    }
    return {};
}
