// The settings and their file, the autostart entry and the settings dialog, with real files in
// a scratch configuration folder (offscreen platform).

#include "desktop/Settings.h"
#include "conversion/schemes/Schemes.h"
#include "desktop/Autostart.h"
#include "desktop/DesktopSession.h"
#include "desktop/SettingsDialog.h"
#include "platform/GlobalShortcuts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(SelectionAction)
Q_DECLARE_METATYPE(DesktopSettings)

char* toString(const DesktopSettings& settings)
{
    QStringList parts;
    for (const SelectionAction action : kSelectionActions) {
        parts << QString::fromUtf8(actionName(action).data()) + u'=' +
                     settings.shortcut(action).toString(QKeySequence::PortableText);
    }
    parts << QStringLiteral("scheme=") + settings.scheme
          << QStringLiteral("startAtLogin=%1").arg(settings.startAtLogin)
          << QStringLiteral("keepRunning=%1").arg(settings.keepRunningWhenClosed);
    return qstrdup(parts.join(QStringLiteral("; ")).toUtf8().constData());
}

namespace {

enum class FileSetup
{
    Contents,    // the file holds the row's bytes
    Folder,      // a folder in its place
    NoReadRight, // the file without the right to read it
    Pipe,        // a named pipe in its place, which no one writes
};

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    return text.replace(from, to);
}

// A settings file with no default in it.
const QByteArray kSoundFile = "[shortcuts]\n"
                              "fix-layout=Ctrl+Alt+F\n"
                              "swap-layout=Ctrl+Alt+S\n"
                              "to-latin=Ctrl+Alt+L\n"
                              "to-cyrillic=Ctrl+Alt+C\n"
                              "[transliteration]\n"
                              "scheme=gost_779\n"
                              "[background]\n"
                              "startAtLogin=true\n"
                              "keepRunningWhenClosed=true\n";

DesktopSettings soundSettings(const std::function<void(DesktopSettings&)>& change = {})
{
    DesktopSettings settings;
    settings.setShortcut(SelectionAction::FixLayout, QKeySequence(QStringLiteral("Ctrl+Alt+F")));
    settings.setShortcut(SelectionAction::SwapLayout, QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    settings.setShortcut(SelectionAction::ToLatin, QKeySequence(QStringLiteral("Ctrl+Alt+L")));
    settings.setShortcut(SelectionAction::ToCyrillic, QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    settings.scheme = QStringLiteral("gost_779");
    settings.startAtLogin = true;
    settings.keepRunningWhenClosed = true;
    if (change)
        change(settings);
    return settings;
}

DesktopSettings defaultsWith(const std::function<void(DesktopSettings&)>& change)
{
    DesktopSettings settings = defaultSettings();
    change(settings);
    return settings;
}

// QSettings keeps what it read of a file for as long as the file's size and time stay the
// same; files written a moment apart get times of their own.
void writeFile(const QString& path, const QByteArray& contents)
{
    static int written = 0;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.write(contents);
    const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-100000 + ++written);
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of the [Desktop Entry] group, as key and raw value.
QMap<QString, QString> entryKeys(const QString& path)
{
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(readFile(path)).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(u'='))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return keys;
}

// An Exec value read back by the Desktop Entry rules, written out here on their own: first
// the escapes of the string type, then the quoting of arguments, then the %% of field codes.
std::optional<QStringList> execArguments(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == u's')
                unescaped += u' ';
            else if (next == u'n')
                unescaped += u'\n';
            else if (next == u't')
                unescaped += u'\t';
            else if (next == u'r')
                unescaped += u'\r';
            else if (next == u'\\')
                unescaped += u'\\';
            else
                return std::nullopt;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    qsizetype i = 0;
    while (i < unescaped.size()) {
        if (unescaped[i] == u' ') {
            ++i;
            continue;
        }
        QString argument;
        if (unescaped[i] == u'"') {
            for (++i; i < unescaped.size() && unescaped[i] != u'"'; ++i) {
                if (unescaped[i] == u'\\') {
                    if (i + 1 == unescaped.size() ||
                        !QStringLiteral("\"`$\\").contains(unescaped[i + 1]))
                        return std::nullopt;
                    ++i;
                } else if (QStringLiteral("`$").contains(unescaped[i])) {
                    return std::nullopt; // must be escaped inside quotes
                }
                argument += unescaped[i];
            }
            if (i == unescaped.size())
                return std::nullopt;
            ++i;
        } else {
            for (; i < unescaped.size() && unescaped[i] != u' '; ++i) {
                if (reserved.contains(unescaped[i]))
                    return std::nullopt; // must be quoted
                argument += unescaped[i];
            }
        }
        for (qsizetype at = 0; at < argument.size(); ++at) {
            if (argument[at] != u'%')
                continue;
            if (at + 1 == argument.size() || argument[at + 1] != u'%')
                return std::nullopt; // a field code, or a lone %
            argument.remove(at, 1);
        }
        arguments << argument;
    }
    return arguments;
}

QByteArray run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        *exitCode = -1;
        return process.errorString().toUtf8();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAll();
}

const QKeySequence kHeldKeys(Qt::CTRL | Qt::ALT | Qt::Key_F12);
// Keys another program holds, for a reason that takes several lines to say.
const QKeySequence kLongHeldKeys(Qt::CTRL | Qt::ALT | Qt::Key_F11);
const QString kLongReason =
    QStringLiteral("the window manager keeps these keys for switching between workspaces, and "
                   "the desktop's own settings can give them back, under Keyboard, Shortcuts, "
                   "Navigation, where the entry for the next workspace holds them today");

// The most the process has held at once, in kilobytes.
long peakMemory()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Shortcuts that only note what they were told, for the session to bind through.
class RecordedShortcuts : public GlobalShortcuts
{
public:
    QString bind(const QString& action, const QKeySequence& keys) override
    {
        bound[action] = keys;
        return {};
    }
    QString check(const QKeySequence&) override { return {}; }
    bool releasesKeys() const override { return releases; }

    std::map<QString, QKeySequence> bound;
    bool releases = true;
};

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

public:
    explicit SettingsTest(const QString& configHome) : configHome_(configHome) {}

private:
    QString configHome_;
    std::unique_ptr<SettingsDialog> dialog_;
    QList<QPair<SelectionAction, QKeySequence>> checked_;

    QString settingsFolder() const { return configHome_ + QStringLiteral("/viralon"); }
    QString settingsFile() const { return settingsFolder() + QStringLiteral("/viralon.conf"); }

    void openDialog(const DesktopSettings& settings, const QString& note = {})
    {
        checked_.clear();
        dialog_ = std::make_unique<SettingsDialog>(
            settings,
            [this](SelectionAction action, const QKeySequence& keys) {
                checked_ << qMakePair(action, keys);
                if (keys == kLongHeldKeys)
                    return kLongReason;
                return keys == kHeldKeys ? QStringLiteral("another program holds it") : QString();
            },
            note);
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    }

    template <typename Widget> Widget* child(const QString& prefix, SelectionAction action) const
    {
        auto* widget =
            dialog_->findChild<Widget*>(prefix + QString::fromUtf8(actionName(action).data()));
        Q_ASSERT(widget);
        return widget;
    }
    QKeySequenceEdit* editor(SelectionAction action) const
    {
        return child<QKeySequenceEdit>(QStringLiteral("shortcut-"), action);
    }
    QLabel* problem(SelectionAction action) const
    {
        return child<QLabel>(QStringLiteral("problem-"), action);
    }
    QPushButton* button(QDialogButtonBox::StandardButton which) const
    {
        return dialog_->findChild<QDialogButtonBox*>()->button(which);
    }

    // Presses each key combination of `keys` in the action's editor, as a user does.
    void type(SelectionAction action, const QKeySequence& keys)
    {
        editor(action)->setFocus();
        QTRY_VERIFY(editor(action)->hasFocus());
        for (int i = 0; i < keys.count(); ++i)
            QTest::keyClick(editor(action), keys[i].key(), keys[i].keyboardModifiers());
    }

    // Types the keys and moves the focus on, which ends the edit at once.
    void enter(SelectionAction action, const QKeySequence& keys)
    {
        type(action, keys);
        dialog_->findChild<QComboBox*>(QStringLiteral("scheme"))->setFocus();
        QTRY_VERIFY(!editor(action)->hasFocus());
    }

    // A box's middle may lie past the end of its text, where a click does nothing.
    static void click(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }

    void restorePermissions()
    {
        QFile::setPermissions(settingsFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner);
    }

private slots:
    void init()
    {
        QDir(settingsFolder()).removeRecursively();
        QDir(configHome_ + QStringLiteral("/autostart")).removeRecursively();
        QFile::remove(configHome_ + QStringLiteral("/autostart"));
        QFile::remove(settingsFolder());
    }

    void cleanup()
    {
        dialog_.reset();
        restorePermissions();
        init();
    }

    // Settings

    void noFileGivesTheDefaults()
    {
        QCOMPARE(settingsFilePath(), settingsFile());
        const LoadedSettings loaded = loadSettings();
        QCOMPARE(loaded.warning, QString());
        const DesktopSettings& settings = loaded.settings;
        QCOMPARE(settings, defaultSettings());
        QCOMPARE(settings.shortcut(SelectionAction::FixLayout), QKeySequence(Qt::Key_Pause));
        QCOMPARE(settings.shortcut(SelectionAction::SwapLayout),
                 QKeySequence(Qt::SHIFT | Qt::Key_Pause));
        QCOMPARE(settings.shortcut(SelectionAction::ToLatin),
                 QKeySequence(Qt::CTRL | Qt::Key_Pause));
        QCOMPARE(settings.shortcut(SelectionAction::ToCyrillic),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Pause));
        QCOMPARE(settings.scheme, QStringLiteral("viralon"));
        QVERIFY(!settings.startAtLogin);
        QVERIFY(!settings.keepRunningWhenClosed);
    }

    void savedSettingsLoadBack_data()
    {
        QTest::addColumn<DesktopSettings>("settings");
        QTest::newRow("no default left") << soundSettings();
        QTest::newRow("defaults") << defaultSettings();
        QTest::newRow("no shortcuts at all") << defaultsWith([](DesktopSettings& s) {
            for (const SelectionAction action : kSelectionActions)
                s.setShortcut(action, {});
        });
        // A comma makes a list in an INI file, and ; and # start comments.
        QTest::newRow("keys INI files treat apart") << defaultsWith([](DesktopSettings& s) {
            s.setShortcut(SelectionAction::FixLayout, QKeySequence(Qt::CTRL | Qt::Key_Comma));
            s.setShortcut(SelectionAction::SwapLayout, QKeySequence(Qt::CTRL | Qt::Key_Semicolon));
            s.setShortcut(SelectionAction::ToLatin, QKeySequence(Qt::ALT | Qt::Key_NumberSign));
            s.setShortcut(SelectionAction::ToCyrillic, QKeySequence(Qt::CTRL | Qt::Key_Backslash));
        });
        QTest::newRow("plus and a Cyrillic letter") << defaultsWith([](DesktopSettings& s) {
            s.setShortcut(SelectionAction::FixLayout, QKeySequence(Qt::CTRL | Qt::Key_Plus));
            s.setShortcut(SelectionAction::ToLatin,
                          QKeySequence(QKeyCombination(Qt::META, Qt::Key(0x0416))));
        });
    }

    void savedSettingsLoadBack()
    {
        QFETCH(DesktopSettings, settings);
        QCOMPARE(saveSettings(settings), QString());
        const LoadedSettings loaded = loadSettings();
        QCOMPARE(loaded.warning, QString());
        QCOMPARE(loaded.settings, settings);
    }

    // What a user editing the file by hand finds in it.
    void theFileKeepsPortableKeyNames()
    {
        QCOMPARE(saveSettings(soundSettings()), QString());
        const QSettings file(settingsFile(), QSettings::IniFormat);
        QCOMPARE(file.value("shortcuts/fix-layout").toString(), QStringLiteral("Ctrl+Alt+F"));
        QCOMPARE(file.value("shortcuts/to-cyrillic").toString(), QStringLiteral("Ctrl+Alt+C"));
        QCOMPARE(file.value("transliteration/scheme").toString(), QStringLiteral("gost_779"));
        QCOMPARE(file.value("background/startAtLogin").toString(), QStringLiteral("true"));
        QCOMPARE(file.value("background/keepRunningWhenClosed").toString(), QStringLiteral("true"));
    }

    void twoChordsKeepTheFirst()
    {
        DesktopSettings settings = defaultSettings();
        settings.setShortcut(SelectionAction::ToLatin,
                             QKeySequence(QStringLiteral("Ctrl+K, Ctrl+L")));
        QCOMPARE(settings.shortcut(SelectionAction::ToLatin),
                 QKeySequence(QStringLiteral("Ctrl+K")));

        writeFile(settingsFile(),
                  replaced(kSoundFile, "to-latin=Ctrl+Alt+L", "to-latin=\"Ctrl+K, Ctrl+L\""));
        const LoadedSettings loaded = loadSettings();
        QCOMPARE(loaded.warning, QString());
        QCOMPARE(loaded.settings.shortcut(SelectionAction::ToLatin),
                 QKeySequence(QStringLiteral("Ctrl+K")));
    }

    void readsWhatIsSound_data()
    {
        QTest::addColumn<FileSetup>("setup");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<DesktopSettings>("expected");
        QTest::addColumn<QString>("warning"); // %1: the file's path

        const auto row = [](const char* name, const QByteArray& contents,
                            const DesktopSettings& expected, const QString& warning) {
            QTest::newRow(name) << FileSetup::Contents << contents << expected << warning;
        };
        const auto damaged = [](const char* what) {
            return QStringLiteral("the settings file %1 is damaged (") + QLatin1String(what) +
                   QStringLiteral("); using the defaults for it");
        };

        row("sound", kSoundFile, soundSettings(), {});
        row("missing keys", "[transliteration]\nscheme=gost_779\n",
            defaultsWith([](DesktopSettings& s) { s.scheme = QStringLiteral("gost_779"); }), {});
        row("an empty shortcut is none",
            replaced(kSoundFile, "to-cyrillic=Ctrl+Alt+C", "to-cyrillic="),
            soundSettings(
                [](DesktopSettings& s) { s.setShortcut(SelectionAction::ToCyrillic, {}); }),
            {});
        row("flags in capitals", replaced(kSoundFile, "startAtLogin=true", "startAtLogin=FALSE"),
            soundSettings([](DesktopSettings& s) { s.startAtLogin = false; }), {});

        row("keys that do not parse",
            replaced(kSoundFile, "fix-layout=Ctrl+Alt+F", "fix-layout=Ctrl+Frobnicate"),
            soundSettings([](DesktopSettings& s) {
                s.setShortcut(SelectionAction::FixLayout, QKeySequence(Qt::Key_Pause));
            }),
            damaged("shortcut for fix-layout"));
        row("a modifier alone", replaced(kSoundFile, "to-latin=Ctrl+Alt+L", "to-latin=Ctrl"),
            soundSettings([](DesktopSettings& s) {
                s.setShortcut(SelectionAction::ToLatin, QKeySequence(Qt::CTRL | Qt::Key_Pause));
            }),
            damaged("shortcut for to-latin"));
        row("a list in place of keys",
            replaced(kSoundFile, "swap-layout=Ctrl+Alt+S", "swap-layout=Ctrl+A, Ctrl+B"),
            soundSettings([](DesktopSettings& s) {
                s.setShortcut(SelectionAction::SwapLayout, QKeySequence(Qt::SHIFT | Qt::Key_Pause));
            }),
            damaged("shortcut for swap-layout"));
        row("the keys of another action",
            replaced(kSoundFile, "swap-layout=Ctrl+Alt+S", "swap-layout=Ctrl+Alt+F"),
            soundSettings([](DesktopSettings& s) {
                s.setShortcut(SelectionAction::SwapLayout, QKeySequence(Qt::SHIFT | Qt::Key_Pause));
            }),
            damaged("shortcut for swap-layout"));
        // An older version took these from the dialog; Ctrl+C then copied nowhere.
        row("a common editing key", replaced(kSoundFile, "to-latin=Ctrl+Alt+L", "to-latin=Ctrl+C"),
            soundSettings([](DesktopSettings& s) {
                s.setShortcut(SelectionAction::ToLatin, QKeySequence(Qt::CTRL | Qt::Key_Pause));
            }),
            damaged("shortcut for to-latin"));
        row("a key without Ctrl, Alt or Super",
            replaced(kSoundFile, "fix-layout=Ctrl+Alt+F", "fix-layout=F5"),
            soundSettings([](DesktopSettings& s) {
                s.setShortcut(SelectionAction::FixLayout, QKeySequence(Qt::Key_Pause));
            }),
            damaged("shortcut for fix-layout"));
        row("an unknown scheme", replaced(kSoundFile, "scheme=gost_779", "scheme=klingon"),
            soundSettings([](DesktopSettings& s) { s.scheme = QStringLiteral("viralon"); }),
            damaged("transliteration scheme"));
        row("a flag neither true nor false",
            replaced(kSoundFile, "startAtLogin=true", "startAtLogin=maybe"),
            soundSettings([](DesktopSettings& s) { s.startAtLogin = false; }),
            damaged("start at login"));
        row("a value of another type",
            replaced(kSoundFile, "keepRunningWhenClosed=true",
                     "keepRunningWhenClosed=@Rect(1 2 3 4)"),
            soundSettings([](DesktopSettings& s) { s.keepRunningWhenClosed = false; }),
            damaged("keep running when closed"));
        row("two values",
            replaced(replaced(kSoundFile, "fix-layout=Ctrl+Alt+F", "fix-layout=Nonsense"),
                     "keepRunningWhenClosed=true", "keepRunningWhenClosed=yes please"),
            soundSettings([](DesktopSettings& s) {
                s.setShortcut(SelectionAction::FixLayout, QKeySequence(Qt::Key_Pause));
                s.keepRunningWhenClosed = false;
            }),
            QStringLiteral("the settings file %1 is damaged (shortcut for fix-layout, keep running "
                           "when closed); using the defaults for them"));

        const QString wholly =
            QStringLiteral("the settings file %1 is damaged; using the defaults");
        const QString inPlaces = QStringLiteral("the settings file %1 is damaged in places; using "
                                                "what could be read of it and the defaults for "
                                                "the rest");
        row("binary garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01=\xff\xfe[", 22),
            defaultSettings(), wholly);
        row("garbage with an equals sign", QByteArray("\x01\xfe\x80=\x02\xff\x00", 7),
            defaultSettings(), wholly);
        row("text that is no INI", "{\"shortcuts\": {\"fix-layout\": \"Ctrl+Alt+F\"}}\n",
            defaultSettings(), wholly);
        row("sound values amid garbage bytes", kSoundFile + "\x01\xff\xfe\x80=\x81\n",
            soundSettings(), inPlaces);
        row("a section left open", "[broken\n" + kSoundFile, soundSettings(), inPlaces);

        const QString unreadable =
            QStringLiteral("the settings file %1 cannot be read (%2); using the defaults");
        QTest::newRow("a folder in its place")
            << FileSetup::Folder << QByteArray() << defaultSettings()
            << unreadable.arg(QStringLiteral("%1"), QStringLiteral("it is a folder"));
        QTest::newRow("a pipe in its place")
            << FileSetup::Pipe << QByteArray() << defaultSettings()
            << unreadable.arg(QStringLiteral("%1"), QStringLiteral("it is not a file"));
        QTest::newRow("no right to read")
            << FileSetup::NoReadRight << kSoundFile << defaultSettings()
            << unreadable.arg(QStringLiteral("%1"), QStringLiteral("Permission denied"));
    }

    void readsWhatIsSound()
    {
        QFETCH(FileSetup, setup);
        QFETCH(QByteArray, contents);
        QFETCH(DesktopSettings, expected);
        QFETCH(QString, warning);

        switch (setup) {
        case FileSetup::Contents:
            writeFile(settingsFile(), contents);
            break;
        case FileSetup::Folder:
            QVERIFY(QDir().mkpath(settingsFile()));
            break;
        case FileSetup::Pipe:
            QVERIFY(QDir().mkpath(settingsFolder()));
            QCOMPARE(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600), 0);
            break;
        case FileSetup::NoReadRight:
            if (runningAsRoot())
                QSKIP("root reads a file whatever its permissions; the folder and pipe rows "
                      "cover a file that cannot be read");
            writeFile(settingsFile(), contents);
            QVERIFY(QFile::setPermissions(settingsFile(), QFile::WriteOwner));
            break;
        }

        const LoadedSettings loaded = loadSettings();
        QCOMPARE(loaded.settings, expected);
        QCOMPARE(loaded.warning, warning.isEmpty() ? QString() : warning.arg(settingsFile()));
        QVERIFY(!loaded.warning.contains(u'\n'));
    }

    void saveKeepsWhatItDoesNotKnow()
    {
        writeFile(settingsFile(), kSoundFile + "[later]\nsomething=kept\n");
        QCOMPARE(saveSettings(defaultSettings()), QString());
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value("later/something"),
                 QVariant(QStringLiteral("kept")));
        QCOMPARE(loadSettings().settings, defaultSettings());
    }

    // QSettings would read the garbage as keys and write them back, or, with an error from
    // reading, hide one from writing.
    void saveKeepsADamagedFileAside()
    {
        const QByteArray garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01=\xff", 20);
        writeFile(settingsFile(), garbage);
        QVERIFY(!loadSettings().warning.isEmpty());

        QCOMPARE(saveSettings(soundSettings()), QString());
        QCOMPARE(readFile(settingsFile() + QStringLiteral(".damaged")), garbage);
        const LoadedSettings loaded = loadSettings();
        QCOMPARE(loaded.warning, QString());
        QCOMPARE(loaded.settings, soundSettings());
    }

    // Neither read whole nor waited on: each returns at once with the defaults, and the process
    // grows by far less than the file's size.
    void bigOrOddFilesAreNotRead_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("warning"); // %1: the file's path
        const QString tooLarge = QStringLiteral(
            "the settings file %1 is damaged (it is larger than 1 MB); using the defaults");
        QTest::newRow("just over 1 MB of settings") << "over 1 MB" << tooLarge;
        QTest::newRow("a sparse 1 GB file") << "sparse 1 GB" << tooLarge;
        QTest::newRow("a pipe no one writes")
            << "pipe"
            << QStringLiteral("the settings file %1 cannot be read (it is not a file); using the "
                              "defaults");
        QTest::newRow("a folder")
            << "folder"
            << QStringLiteral("the settings file %1 cannot be read (it is a folder); using the "
                              "defaults");
    }

    void bigOrOddFilesAreNotRead()
    {
        QFETCH(QString, setup);
        QFETCH(QString, warning);
        QVERIFY(QDir().mkpath(settingsFolder()));
        if (setup == QLatin1String("over 1 MB")) {
            QByteArray contents = kSoundFile;
            while (contents.size() <= 1024 * 1024)
                contents += "; a comment to make the file long\n";
            writeFile(settingsFile(), contents);
        } else if (setup == QLatin1String("sparse 1 GB")) {
            QFile file(settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(1) << 30)); // as truncate -s 1G does
        } else if (setup == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkpath(settingsFile()));
        }

        const long before = peakMemory();
        const LoadedSettings loaded = loadSettings();
        QCOMPARE(loaded.settings, defaultSettings());
        QCOMPARE(loaded.warning, warning.arg(settingsFile()));
        // Saving keeps the file aside rather than reading it.
        QCOMPARE(saveSettings(soundSettings()), QString());
        QVERIFY2(peakMemory() - before < 64 * 1024,
                 qPrintable(QStringLiteral("grew by %1 kB").arg(peakMemory() - before)));
        QVERIFY(QFileInfo::exists(settingsFile() + QStringLiteral(".damaged")));
        const LoadedSettings saved = loadSettings();
        QCOMPARE(saved.warning, QString());
        QCOMPARE(saved.settings, soundSettings());
    }

    void saveSaysWhyItFailed_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file where the folder goes")
            << "file in place of folder" << QStringLiteral("%1 is a file, not a folder");
        QTest::newRow("a folder without the right to write")
            << "read-only folder" << QStringLiteral("the folder %1 cannot be written");
        QTest::newRow("a disk that takes no more")
            << "file size limit" << QStringLiteral("the file cannot be written");
    }

    void saveSaysWhyItFailed()
    {
        QFETCH(QString, block);
        QFETCH(QString, reason);

        std::optional<rlimit> sizeLimit;
        if (block == QLatin1String("file in place of folder")) {
            writeFile(settingsFolder(), "not a folder");
        } else if (block == QLatin1String("read-only folder")) {
            if (runningAsRoot())
                QSKIP("root writes into any folder; the other rows make the write fail for root");
            QVERIFY(QDir().mkpath(settingsFolder()));
            QVERIFY(QFile::setPermissions(settingsFolder(), QFile::ReadOwner | QFile::ExeOwner));
        } else {
            // Even root gets EFBIG past the limit; SIGXFSZ would end the test instead.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            sizeLimit = limit;
            limit.rlim_cur = 16;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }

        const QString failed = saveSettings(soundSettings());
        if (sizeLimit) {
            ::setrlimit(RLIMIT_FSIZE, &*sizeLimit);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        if (reason.contains(QLatin1String("%1")))
            reason = reason.arg(settingsFolder());
        QCOMPARE(failed, QStringLiteral("the settings could not be saved to %1: %2")
                             .arg(settingsFile(), reason));
        QCOMPARE(loadSettings().settings, defaultSettings());
    }

    // Autostart

    void autostartEntryFollowsXdg_data()
    {
        QTest::addColumn<std::optional<QString>>("configHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << std::optional(QStringLiteral("/cfg"))
                             << "/cfg/autostart/viralon.desktop";
        QTest::newRow("unset") << std::optional<QString>()
                               << "/home/u/.config/autostart/viralon.desktop";
        QTest::newRow("empty") << std::optional(QString())
                               << "/home/u/.config/autostart/viralon.desktop";
        QTest::newRow("relative") << std::optional(QStringLiteral("cfg"))
                                  << "/home/u/.config/autostart/viralon.desktop";
    }

    void autostartEntryFollowsXdg()
    {
        QFETCH(std::optional<QString>, configHome);
        QFETCH(QString, expected);
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", "/home/u");
        if (configHome)
            qputenv("XDG_CONFIG_HOME", configHome->toUtf8());
        else
            qunsetenv("XDG_CONFIG_HOME");
        const QString path = Autostart::entryPath();
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_));
        QCOMPARE(path, expected);
    }

    void autostartRunsTheProgramWhateverItsPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "bin";
        QTest::newRow("spaces") << "my programs/new folder";
        QTest::newRow("quotes") << "it's \"here\"";
        QTest::newRow("shell characters") << "$HOME `id` ; rm -rf ~ | & > < * ? # ( )";
        QTest::newRow("backslashes") << "back\\slash\\\\two";
        QTest::newRow("percent and field codes") << "100% %f %%u";
        QTest::newRow("Cyrillic") << "Программы";
        QTest::newRow("all of them") << "a b/\"$x\" `y` \\z 5% Ж'";
    }

    void autostartRunsTheProgramWhateverItsPath()
    {
        QFETCH(QString, folder);
        const QString program =
            configHome_ + QStringLiteral("/programs/") + folder + QStringLiteral("/viralon");
        QCOMPARE(Autostart::setEnabled(true, program), QString());
        QVERIFY(Autostart::enabled());

        const QString entry = Autostart::entryPath();
        QCOMPARE(entry, configHome_ + QStringLiteral("/autostart/viralon.desktop"));
        int exitCode = 0;
        const QByteArray validation =
            run(QStringLiteral("desktop-file-validate"), {entry}, &exitCode);
        QVERIFY2(exitCode == 0 && validation.isEmpty(), validation.constData());

        const QMap<QString, QString> keys = entryKeys(entry);
        QCOMPARE(keys.value("Type"), QStringLiteral("Application"));
        QCOMPARE(keys.value("Name"), QStringLiteral("Viralon"));
        QCOMPARE(keys.value("Icon"), QStringLiteral("viralon"));
        QCOMPARE(keys.value("NoDisplay"), QStringLiteral("true"));
        QCOMPARE(keys.value("X-GNOME-Autostart-enabled"), QStringLiteral("true"));
        QVERIFY(!keys.value("Comment").isEmpty());
        const std::optional<QStringList> arguments = execArguments(keys.value("Exec"));
        QVERIFY2(arguments, qPrintable(keys.value("Exec")));
        QCOMPARE(*arguments, QStringList({program, QStringLiteral("--background")}));

        // GLib, which starts most desktops' autostart entries, looks for the program before it
        // turns %% back into %, and so never finds one with a % in its path.
        if (folder.contains(u'%'))
            return;
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed to start the entry");
        QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
        const QString record = configHome_ + QStringLiteral("/arguments");
        writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$VIRALON_ARGUMENTS\"\n");
        QVERIFY(
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile::remove(record);
        qputenv("VIRALON_ARGUMENTS", QFile::encodeName(record));
        const QByteArray launch = run(gio, {QStringLiteral("launch"), entry}, &exitCode);
        QVERIFY2(exitCode == 0, launch.constData());
        QTRY_COMPARE(QString::fromUtf8(readFile(record)),
                     program + QStringLiteral("\n--background\n"));
        QDir(configHome_ + QStringLiteral("/programs")).removeRecursively();
    }

    void autostartSwitchesOff()
    {
        QCOMPARE(Autostart::setEnabled(true, QStringLiteral("/usr/bin/viralon")), QString());
        QCOMPARE(Autostart::setEnabled(false, {}), QString());
        QVERIFY(!QFileInfo::exists(Autostart::entryPath()));
        QVERIFY(!Autostart::enabled());
        QCOMPARE(Autostart::setEnabled(false, {}), QString());
    }

    void autostartReadsTheEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("ours");
        const QByteArray ours = "[Desktop Entry]\nType=Application\nName=Viralon\n"
                                "Exec=\"/opt/my apps/viralon\" --background\n";
        QTest::newRow("one the user made for the program") << ours << true << true;
        QTest::newRow("hidden") << ours + "Hidden=true\n" << false << true;
        QTest::newRow("switched off in GNOME") << ours + "X-GNOME-Autostart-enabled=false\n"
                                               << false << true;
        QTest::newRow("another program's")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n")
            << false << false;
        QTest::newRow("a group of another name")
            << QByteArray("[Other]\nType=Application\nExec=/usr/bin/viralon\n") << false << false;
    }

    void autostartReadsTheEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        QFETCH(bool, ours);
        const QString path = Autostart::entryPath();
        writeFile(path, entry);
        QCOMPARE(Autostart::enabled(), enabled);

        // Another program's entry of that name is not ours to replace or remove.
        const QString written = Autostart::setEnabled(true, QStringLiteral("/usr/bin/viralon"));
        QCOMPARE(written.isEmpty(), ours);
        QCOMPARE(Autostart::enabled(), ours);
        if (!ours) {
            QCOMPARE(written, QStringLiteral("the autostart entry %1 could not be written: a file "
                                             "of that name is there and does not start Viralon")
                                  .arg(path));
            QCOMPARE(readFile(path), entry);
        }
        QCOMPARE(Autostart::setEnabled(false, {}), QString());
        QCOMPARE(QFileInfo::exists(path), !ours);
    }

    void autostartRefusesWhatItCannotWrite_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("blockFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a relative path")
            << "viralon" << false << "the program's path \"viralon\" is not absolute";
        QTest::newRow("a line break in the path")
            << "/opt/a\nb/viralon" << false << "the program's path holds a control character";
        QTest::newRow("a file where the folder goes")
            << "/usr/bin/viralon" << true
            << QStringLiteral("the folder %1 cannot be made").arg(configHome_ + "/autostart");
    }

    void autostartRefusesWhatItCannotWrite()
    {
        QFETCH(QString, program);
        QFETCH(bool, blockFolder);
        QFETCH(QString, reason);
        if (blockFolder)
            writeFile(configHome_ + QStringLiteral("/autostart"), "not a folder");
        QCOMPARE(Autostart::setEnabled(true, program),
                 QStringLiteral("the autostart entry %1 could not be written: %2")
                     .arg(Autostart::entryPath(), reason));
        QVERIFY(!QFileInfo(Autostart::entryPath()).exists());
    }

    // The dialog

    void shortcutEdits_data()
    {
        QTest::addColumn<SelectionAction>("action");
        QTest::addColumn<QKeySequence>("typed");
        QTest::addColumn<QKeySequence>("expected");
        QTest::addColumn<QString>("problem");
        QTest::newRow("taken") << SelectionAction::ToLatin << QKeySequence("Ctrl+Alt+T")
                               << QKeySequence("Ctrl+Alt+T") << QString();
        QTest::newRow("two chords keep the first")
            << SelectionAction::ToLatin << QKeySequence("Ctrl+Alt+T, Ctrl+Alt+U")
            << QKeySequence("Ctrl+Alt+T") << QString();
        QTest::newRow("refused by the check")
            << SelectionAction::FixLayout << kHeldKeys << QKeySequence(Qt::Key_Pause)
            << "Ctrl+Alt+F12 cannot be used: another program holds it";
        QTest::newRow("the keys of another action")
            << SelectionAction::FixLayout << QKeySequence("Shift+Pause")
            << QKeySequence(Qt::Key_Pause)
            << "Shift+Pause is already the shortcut for “Swap the layout”";
        QTest::newRow("a letter alone")
            << SelectionAction::ToCyrillic << QKeySequence("A") << QKeySequence("Ctrl+Shift+Pause")
            << "A would stop working in every other program; add Ctrl, Alt or Super";
        QTest::newRow("Shift and a letter")
            << SelectionAction::ToCyrillic << QKeySequence("Shift+A")
            << QKeySequence("Ctrl+Shift+Pause")
            << "Shift+A would stop working in every other program; add Ctrl, Alt or Super";
        QTest::newRow("an arrow") << SelectionAction::SwapLayout << QKeySequence("Left")
                                  << QKeySequence("Shift+Pause")
                                  << "Left would stop working in every other program; add Ctrl, "
                                     "Alt or Super";

        // Keys that edit text almost everywhere, and keys that would lose their work there.
        const std::pair<const char*, const char*> refused[] = {
            {"Ctrl+A", "selects all"},
            {"Ctrl+C", "copies"},
            {"Ctrl+V", "pastes"},
            {"Ctrl+X", "cuts"},
            {"Ctrl+Y", "redoes"},
            {"Ctrl+Z", "undoes"},
            {"Ctrl+S", "saves"},
            {"Ctrl+Shift+Z", "redoes"},
            {"Ctrl+Shift+C", "copies in terminals"},
            {"Ctrl+Shift+V", "pastes in terminals"},
            {"Ctrl+Ins", "copies"},
            {"Shift+Ins", "pastes"},
            {"Shift+Del", "cuts"},
            {"Ctrl+Backspace", "deletes the word before the cursor"},
            {"Ctrl+Del", "deletes the word after the cursor"},
        };
        for (const auto& [keys, does] : refused) {
            QTest::newRow(keys) << SelectionAction::ToLatin << QKeySequence(keys)
                                << QKeySequence("Ctrl+Pause")
                                << QStringLiteral("%1 %2 in every other program; choose other keys")
                                       .arg(QLatin1String(keys), QLatin1String(does));
        }
        for (const char* keys : {"F1", "F12", "Shift+F5", "Print", "Menu", "Space", "Home"}) {
            QTest::newRow(keys) << SelectionAction::ToLatin << QKeySequence(keys)
                                << QKeySequence("Ctrl+Pause")
                                << QStringLiteral("%1 would stop working in every other program; "
                                                  "add Ctrl, Alt or Super")
                                       .arg(QLatin1String(keys));
        }
        // Keys that type nothing and edit nothing may stand alone.
        for (const char* keys : {"ScrollLock", "F13", "Shift+F24", "Ctrl+Alt+C", "Meta+V"}) {
            QTest::newRow(keys) << SelectionAction::ToLatin << QKeySequence(keys)
                                << QKeySequence(keys) << QString();
        }
    }

    void shortcutEdits()
    {
        QFETCH(SelectionAction, action);
        QFETCH(QKeySequence, typed);
        QFETCH(QKeySequence, expected);
        QFETCH(QString, problem);
        openDialog(defaultSettings());
        enter(action, typed);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(editor(action)->keySequence(), expected);
        QCOMPARE(this->problem(action)->isVisible(), !problem.isEmpty());
        QCOMPARE(this->problem(action)->text(), problem);
        QCOMPARE(dialog_->settings(),
                 defaultsWith([&](DesktopSettings& s) { s.setShortcut(action, expected); }));
        if (problem.isEmpty())
            QCOMPARE(checked_.last(), qMakePair(action, expected));
    }

    // The user who types keys and waits sees the verdict without leaving the editor.
    void anEditEndsWhenTheUserStopsTyping()
    {
        openDialog(defaultSettings());
        type(SelectionAction::SwapLayout, kHeldKeys);
        QTRY_VERIFY(problem(SelectionAction::SwapLayout)->isVisible());
        QCOMPARE(editor(SelectionAction::SwapLayout)->keySequence(), QKeySequence("Shift+Pause"));
        QVERIFY(editor(SelectionAction::SwapLayout)->hasFocus());
    }

    void aProblemStaysUntilKeysAreTaken()
    {
        openDialog(defaultSettings());
        enter(SelectionAction::ToLatin, kHeldKeys);
        QVERIFY(problem(SelectionAction::ToLatin)->isVisible());
        // Qt 6.4's editor ends an edit at every focus-out, changed or not.
        enter(SelectionAction::ToLatin, {});
        QVERIFY(problem(SelectionAction::ToLatin)->isVisible());
        enter(SelectionAction::ToLatin, QKeySequence("Meta+L"));
        QVERIFY(!problem(SelectionAction::ToLatin)->isVisible());
        QCOMPARE(dialog_->settings().shortcut(SelectionAction::ToLatin), QKeySequence("Meta+L"));
    }

    void okJudgesKeysStillBeingEntered()
    {
        openDialog(defaultSettings());
        type(SelectionAction::FixLayout, kHeldKeys);
        QTest::mouseClick(button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(dialog_->isVisible());
        QVERIFY(problem(SelectionAction::FixLayout)->isVisible());
        QCOMPARE(dialog_->settings(), defaultSettings());

        type(SelectionAction::FixLayout, QKeySequence("Meta+F"));
        QTest::mouseClick(button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(dialog_->settings().shortcut(SelectionAction::FixLayout), QKeySequence("Meta+F"));
    }

    void clearButtonTakesTheShortcutAway()
    {
        openDialog(defaultSettings());
        enter(SelectionAction::ToLatin, kHeldKeys);
        QTest::mouseClick(child<QToolButton>(QStringLiteral("clear-"), SelectionAction::ToLatin),
                          Qt::LeftButton);
        QCOMPARE(editor(SelectionAction::ToLatin)->keySequence(), QKeySequence());
        QVERIFY(!problem(SelectionAction::ToLatin)->isVisible());
        QCOMPARE(dialog_->settings(), defaultsWith([](DesktopSettings& s) {
                     s.setShortcut(SelectionAction::ToLatin, {});
                 }));
        // Keys freed by one action can go to another.
        enter(SelectionAction::FixLayout, QKeySequence("Ctrl+Pause"));
        QCOMPARE(dialog_->settings().shortcut(SelectionAction::FixLayout),
                 QKeySequence("Ctrl+Pause"));
    }

    // X reports the Pause key as Break while Ctrl is held, a key Qt has no name for.
    void ctrlBreakIsTakenAsCtrlPause()
    {
        openDialog(
            defaultsWith([](DesktopSettings& s) { s.setShortcut(SelectionAction::ToLatin, {}); }));
        QKeySequenceEdit* field = editor(SelectionAction::ToLatin);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        constexpr quint32 breakKeysym = 0xff6b;
        constexpr quint32 pauseKeysym = 0xff13;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::ControlModifier, 127, breakKeysym, 0x4);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Pause, Qt::NoModifier, 127, pauseKeysym, 0);
        QApplication::sendEvent(field, &release);
        dialog_->findChild<QComboBox*>(QStringLiteral("scheme"))->setFocus();
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(field->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Pause));
        QVERIFY(!problem(SelectionAction::ToLatin)->isVisible());
        QCOMPARE(dialog_->settings(), defaultSettings());
    }

    void escapeClosesTheDialog()
    {
        openDialog(soundSettings());
        enter(SelectionAction::FixLayout, QKeySequence("Meta+F"));
        type(SelectionAction::SwapLayout, QKeySequence(Qt::Key_Escape));
        QTRY_VERIFY(!dialog_->isVisible());
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
        QCOMPARE(dialog_->settings(), soundSettings());
    }

    void restoreDefaults()
    {
        openDialog(soundSettings());
        QTest::mouseClick(button(QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
        QCOMPARE(dialog_->settings(), defaultSettings());
        for (const SelectionAction action : kSelectionActions)
            QCOMPARE(editor(action)->keySequence(), defaultSettings().shortcut(action));
        QTest::mouseClick(button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QCOMPARE(dialog_->settings(), defaultSettings());
    }

    // A key the window manager keeps never reaches the field: only Ctrl does, and the field
    // ends up empty. That must not take the shortcut away unasked.
    void anEmptyFieldIsRefused()
    {
        openDialog(defaultSettings());
        QKeySequenceEdit* field = editor(SelectionAction::ToLatin);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyPress(field, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyRelease(field, Qt::Key_Control, Qt::NoModifier);
        QTest::mouseClick(button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(dialog_->isVisible());
        QCOMPARE(field->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Pause));
        QVERIFY(problem(SelectionAction::ToLatin)->isVisible());
        QVERIFY(problem(SelectionAction::ToLatin)->text().startsWith("No keys came through"));
        QCOMPARE(dialog_->settings(), defaultSettings());
    }

    // A reason of several lines shows every one of them, in any row.
    void aLongRefusalIsShownWhole()
    {
        openDialog(defaultSettings());
        for (const SelectionAction action : kSelectionActions) {
            enter(action, kLongHeldKeys);
            QLabel* label = problem(action);
            QCOMPARE(label->text(), kLongHeldKeys.toString(QKeySequence::NativeText) +
                                        QStringLiteral(" cannot be used: ") + kLongReason);
            QTRY_VERIFY2(label->heightForWidth(label->width()) <= label->height(),
                         qPrintable(QStringLiteral("%1 px of text in %2 px")
                                        .arg(label->heightForWidth(label->width()))
                                        .arg(label->height())));
            QVERIFY(label->minimumSizeHint().width() <= label->width());
            const QRect shown(label->mapTo(dialog_.get(), QPoint(0, 0)), label->size());
            QVERIFY(dialog_->rect().contains(shown));
        }
    }

    void theDialogSaysWhichSchemesGoBack()
    {
        openDialog(
            defaultsWith([](DesktopSettings& s) { s.scheme = QStringLiteral("icao_doc_9303"); }));
        auto* note = dialog_->findChild<QLabel*>(QStringLiteral("schemeNote"));
        QVERIFY(note->isVisible());
        QStringList back;
        for (const std::string_view name : viralon::reversibleSchemes())
            back << QString::fromUtf8(name.data(), name.size());
        QCOMPARE(note->text(), QStringLiteral("icao_doc_9303 converts to Latin only: “To Cyrillic” "
                                              "refuses to run with it. The schemes that convert "
                                              "back: %1.")
                                   .arg(back.join(QStringLiteral(", "))));
        auto* schemes = dialog_->findChild<QComboBox*>(QStringLiteral("scheme"));
        schemes->setCurrentIndex(schemes->findData(QStringLiteral("viralon")));
        QVERIFY(!note->isVisible());
    }

    // The action's own Ctrl+C would land in the focused field, which would take it for the new
    // shortcut: while the dialog is open, the session lets its keys go and runs nothing.
    void shortcutsRestWhileTheDialogIsOpen_data()
    {
        QTest::addColumn<bool>("releases");
        QTest::newRow("keys grabbed by us, as on X11") << true;
        // Where the desktop keeps the keys, they still come, and are turned down.
        QTest::newRow("keys kept by the desktop, as through a portal") << false;
    }

    void shortcutsRestWhileTheDialogIsOpen()
    {
        QFETCH(bool, releases);
        QWidget window;
        auto recorded = std::make_unique<RecordedShortcuts>();
        recorded->releases = releases;
        RecordedShortcuts* shortcuts = recorded.get();
        DesktopSession session(&window, defaultSettings(), true, std::move(recorded));
        const auto boundNow = [&] {
            DesktopSettings settings = defaultSettings();
            for (const SelectionAction action : kSelectionActions)
                settings.setShortcut(
                    action, shortcuts->bound[QString::fromUtf8(actionName(action).data())]);
            return settings;
        };
        QCOMPARE(boundNow(), defaultSettings());
        QClipboard* clipboard = QGuiApplication::clipboard();

        for (const bool accept : {false, true}) {
            clipboard->setText(QStringLiteral("Привет"));
            std::optional<DesktopSettings> boundWhileOpen;
            std::optional<ActionOutcome> asked;
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                boundWhileOpen = boundNow();
                emit shortcuts->activated(QStringLiteral("to-latin"));
                session.runAction(SelectionAction::ToLatin, QStringLiteral("viralon"),
                                  [&](const ActionOutcome& outcome) { asked = outcome; });
                accept ? dialog->accept() : dialog->reject();
            });
            session.openSettings();
            const DesktopSettings released = defaultsWith([](DesktopSettings& s) {
                for (const SelectionAction action : kSelectionActions)
                    s.setShortcut(action, {});
            });
            QCOMPARE(boundWhileOpen, std::optional(releases ? released : defaultSettings()));
            QVERIFY(asked && !asked->done);
            QCOMPARE(asked->message,
                     QStringLiteral("the settings are open: close them to run an action"));
            QCOMPARE(clipboard->text(), QStringLiteral("Привет"));
            QCOMPARE(boundNow(), defaultSettings());
        }
        // Closed, the keys run the action again.
        emit shortcuts->activated(QStringLiteral("to-latin"));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("Privet"));
    }

    void keysThatStoppedWorkingShowAtOnce()
    {
        openDialog(defaultsWith(
            [](DesktopSettings& s) { s.setShortcut(SelectionAction::ToCyrillic, kHeldKeys); }));
        QVERIFY(problem(SelectionAction::ToCyrillic)->isVisible());
        QVERIFY(!problem(SelectionAction::ToLatin)->isVisible());
        QCOMPARE(dialog_->settings().shortcut(SelectionAction::ToCyrillic), kHeldKeys);
    }

    void schemesAndFlags()
    {
        openDialog(defaultSettings());
        auto* schemes = dialog_->findChild<QComboBox*>(QStringLiteral("scheme"));
        const std::vector<viralon::SchemeListing> listed = viralon::listSchemes();
        QCOMPARE(schemes->count(), int(listed.size()));
        for (int i = 0; i < schemes->count(); ++i) {
            const QString name = QString::fromUtf8(listed[i].name.data(), listed[i].name.size());
            QCOMPARE(schemes->itemData(i).toString(), name);
            QVERIFY(schemes->itemText(i).startsWith(name + QStringLiteral(" — ")));
            QCOMPARE(schemes->itemText(i).endsWith(QStringLiteral("(to Latin only)")),
                     !listed[i].reversible);
        }
        QCOMPARE(schemes->currentData().toString(), QStringLiteral("viralon"));

        schemes->setCurrentIndex(schemes->findData(QStringLiteral("iso_9_1954")));
        click(dialog_->findChild<QCheckBox*>(QStringLiteral("startAtLogin")));
        click(dialog_->findChild<QCheckBox*>(QStringLiteral("keepRunning")));
        QCOMPARE(dialog_->settings(), defaultsWith([](DesktopSettings& s) {
                     s.scheme = QStringLiteral("iso_9_1954");
                     s.startAtLogin = true;
                     s.keepRunningWhenClosed = true;
                 }));
    }

    void cancelChangesNothing()
    {
        openDialog(soundSettings());
        enter(SelectionAction::SwapLayout, QKeySequence("Meta+S"));
        auto* schemes = dialog_->findChild<QComboBox*>(QStringLiteral("scheme"));
        schemes->setCurrentIndex(schemes->findData(QStringLiteral("viralon")));
        click(dialog_->findChild<QCheckBox*>(QStringLiteral("startAtLogin")));
        QVERIFY(dialog_->settings() != soundSettings());

        QTest::mouseClick(button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
        QCOMPARE(dialog_->settings(), soundSettings());
    }

    void shortcutsNote_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("none") << QString();
        QTest::newRow("a command to copy")
            << "Bind the keys to viralon --action fix-layout <in your desktop's settings>";
    }

    void shortcutsNote()
    {
        QFETCH(QString, note);
        openDialog(defaultSettings(), note);
        auto* label = dialog_->findChild<QLabel*>(QStringLiteral("shortcutsNote"));
        QCOMPARE(label->isVisible(), !note.isEmpty());
        QCOMPARE(label->text(), note);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(label->wordWrap());
    }
};

int main(int argc, char** argv)
{
    // QSettings reads XDG_CONFIG_HOME once, at its first use: the scratch folder goes in first.
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication application(argc, argv);
    SettingsTest test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsTest.moc"
