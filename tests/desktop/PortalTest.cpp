// The global shortcuts through the desktop portal, against a portal of our own on a private
// session bus: what is asked of the portal, and what its signals do.

#include "platform/portal/PortalGlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSession = QStringLiteral("/org/freedesktop/portal/desktop/session/test/viralon");

const std::vector<ShortcutAction> kActions{
    {QStringLiteral("fix-layout"), QStringLiteral("Fix the layout")},
    {QStringLiteral("swap-layout"), QStringLiteral("Swap the layout")},
    {QStringLiteral("to-latin"), QStringLiteral("To Latin")},
    {QStringLiteral("to-cyrillic"), QStringLiteral("To Cyrillic")},
};

} // namespace

// What the portal was asked to bind. (Outside any namespace: D-Bus matches slots by the
// type's name.)
struct BoundShortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const BoundShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BoundShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

Q_DECLARE_METATYPE(BoundShortcut)

// A portal that grants every request at once and keeps what it was asked to bind.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    explicit FakePortal(QDBusConnection connection) : connection_(std::move(connection)) {}

    uint version() const { return 1; }

    QStringList bound() const
    {
        const QMutexLocker lock(&mutex_);
        return bound_;
    }

    void forget()
    {
        const QMutexLocker lock(&mutex_);
        bound_.clear();
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message)
    {
        return respond(message, options, {{QStringLiteral("session_handle"), kSession}});
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath&, const QList<BoundShortcut>& shortcuts,
                                  const QString&, const QVariantMap& options,
                                  const QDBusMessage& message)
    {
        QStringList bound;
        for (const BoundShortcut& shortcut : shortcuts)
            bound << shortcut.id + QLatin1Char('=') +
                         shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
        {
            const QMutexLocker lock(&mutex_);
            bound_ = bound;
        }
        return respond(message, options, {});
    }

private:
    // The answer comes on the request object the caller named with its token.
    QDBusObjectPath respond(const QDBusMessage& message, const QVariantMap& options,
                            const QVariantMap& results)
    {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << 0U << results;
        connection_.send(response);
        return QDBusObjectPath(request);
    }

    QDBusConnection connection_;
    mutable QMutex mutex_;
    QStringList bound_;
};

class PortalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<BoundShortcut>();
        qDBusRegisterMetaType<QList<BoundShortcut>>();
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1"), QStringLiteral("--nopidfile")});
        QVERIFY2(bus_.waitForStarted(), "dbus-daemon (package dbus-daemon) did not start");
        QTRY_VERIFY(bus_.canReadLine());
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        // Before the first use of the session bus, which reads it once.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }

    void cleanupTestCase()
    {
        stopPortal();
        bus_.kill();
        bus_.waitForFinished();
    }

    void withoutAPortalThereAreNone() { QVERIFY(!PortalGlobalShortcuts::available()); }

    void theShortcutsAreBoundAsTheSettingsSay()
    {
        startPortal();
        portal_->forget();
        QVERIFY(PortalGlobalShortcuts::available());
        PortalGlobalShortcuts shortcuts(kActions);
        QCOMPARE(shortcuts.bind(QStringLiteral("fix-layout"), QKeySequence(Qt::Key_Pause)),
                 QString());
        shortcuts.bind(QStringLiteral("swap-layout"), QKeySequence(Qt::SHIFT | Qt::Key_Pause));
        shortcuts.bind(QStringLiteral("to-latin"), QKeySequence(Qt::CTRL | Qt::Key_Pause));
        shortcuts.bind(QStringLiteral("to-cyrillic"), QKeySequence());
        const QStringList expected{
            QStringLiteral("fix-layout=Pause"), QStringLiteral("swap-layout=SHIFT+Pause"),
            QStringLiteral("to-latin=CTRL+Pause"), QStringLiteral("to-cyrillic=")};
        QTRY_COMPARE(portal_->bound(), expected);
    }

    void anActivationRunsItsAction()
    {
        startPortal();
        portal_->forget();
        PortalGlobalShortcuts shortcuts(kActions);
        shortcuts.bind(QStringLiteral("swap-layout"), QKeySequence(Qt::SHIFT | Qt::Key_Pause));
        QTRY_VERIFY(!portal_->bound().isEmpty());
        QSignalSpy activated(&shortcuts, &GlobalShortcuts::activated);
        activate(QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"),
                 QStringLiteral("fix-layout"));
        activate(kSession, QStringLiteral("no-such-action"));
        activate(kSession, QStringLiteral("swap-layout"));
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated[0][0].toString(), QStringLiteral("swap-layout"));
    }

    void triggersAreWrittenInTheShortcutsNotation_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("a key alone") << QKeySequence(Qt::Key_Pause) << "Pause";
        QTest::newRow("every modifier")
            << QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_F5)
            << "CTRL+ALT+SHIFT+LOGO+F5";
        QTest::newRow("a letter is small") << QKeySequence(Qt::CTRL | Qt::Key_R) << "CTRL+r";
        QTest::newRow("the second chord is no part")
            << QKeySequence(Qt::Key_Pause, Qt::Key_A) << "Pause";
    }

    void triggersAreWrittenInTheShortcutsNotation()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, trigger);
        QCOMPARE(PortalGlobalShortcuts::trigger(keys), trigger);
    }

private:
    // The portal answers from a thread of its own: the program's calls to it may block.
    void startPortal()
    {
        if (portal_)
            return;
        QDBusConnection connection =
            QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal"));
        QVERIFY(connection.isConnected());
        portal_ = new FakePortal(connection);
        portalThread_.start();
        portal_->moveToThread(&portalThread_);
        QVERIFY(connection.registerObject(kPath, portal_,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllProperties));
        QVERIFY(connection.registerService(kService));
        portalConnection_ = connection;
    }

    void stopPortal()
    {
        if (!portal_)
            return;
        portalConnection_.unregisterService(kService);
        portalConnection_.unregisterObject(kPath);
        portalThread_.quit();
        portalThread_.wait();
        delete portal_;
        portal_ = nullptr;
    }

    void activate(const QString& session, const QString& shortcut)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
            QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcut << qulonglong(1)
               << QVariantMap();
        portalConnection_.send(signal);
    }

    QProcess bus_;
    QString address_;
    FakePortal* portal_ = nullptr;
    QThread portalThread_;
    QDBusConnection portalConnection_{QString()};
};

QTEST_MAIN(PortalTest)
#include "PortalTest.moc"
