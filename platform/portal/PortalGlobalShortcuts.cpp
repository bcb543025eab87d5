/*
 * Asks the desktop portal over D-Bus for system-wide shortcuts. The constructor listens for
 * activations and requests a session; once the answer brings its handle, the whole list of actions
 * goes out with their keys. Later binds just record the keys and queue one more sending of the
 * list. Answers arrive as signals through the event loop, so bind returns before the desktop has
 * decided, and a refusal shows up on stderr. Until there is a session nothing is sent.
 */
#include "platform/portal/PortalGlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One shortcut as the portal takes it, a D-Bus structure of an id and a map of properties. The two
// operators below must write and read the fields in the same order.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
// QVariant::fromValue needs it for the list in bindAll.
Q_DECLARE_METATYPE(PortalShortcut)

bool PortalGlobalShortcuts::available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Reading the interface's version is the test: a portal without global shortcuts answers with
    // an error, and the number itself is not looked at.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // A portal that does not run is started by the bus: worth a short wait, not a long one.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalGlobalShortcuts::PortalGlobalShortcuts(const std::vector<ShortcutAction>& actions)
{
    // Each action gets its entry now, without keys; bind finds entries here and adds none.
    for (const ShortcutAction& action : actions)
        shortcuts_.push_back({action, QKeySequence()});
    // D-Bus can marshal the structure and its list only once both are registered, so this comes
    // before any bindAll.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // The timestamp and options that follow are of no use here.
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("Activated"),
                                          this, SLOT(activatedByPortal(QDBusObjectPath, QString)));
    createSession();
}

QString PortalGlobalShortcuts::nextToken()
{
    // A new number for each request gives each its own path, so that answers are not mixed up.
    return QStringLiteral("viralon%1").arg(++tokens_);
}

QString PortalGlobalShortcuts::expectResponse(const QString& token, const char* slot)
{
    // The portal builds the request's path from our bus name and the token, and this must match
    // it: the name ":1.42" loses its colon and becomes "1_42", so token "viralon1" gives
    // /org/freedesktop/portal/desktop/request/1_42/viralon1.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    QDBusConnection::sessionBus().connect(kService, request, kRequest, QStringLiteral("Response"),
                                          this, slot);
    return request;
}

void PortalGlobalShortcuts::createSession()
{
    const QString token = nextToken();
    // Listening starts before the call is sent; the other way round, a quick answer could be
    // missed.
    expectResponse(token, SLOT(sessionCreated(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("viralon")}};
    // The direct reply is not waited for; the outcome comes as the request's Response signal.
    QDBusConnection::sessionBus().asyncCall(call);
}

void PortalGlobalShortcuts::sessionCreated(uint response, const QVariantMap& results)
{
    // Zero means success. After a refusal session_ stays empty, so each later bindAll returns at
    // once.
    if (response != 0) {
        std::fprintf(stderr, "viralon: the desktop refused a session for global shortcuts\n");
        return;
    }
    // A string by the portal's documentation; some portals send an object path.
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    session_ = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                   ? handle.value<QDBusObjectPath>().path()
                   : handle.toString();
    // Sends the keys that bind recorded while the session was still being made.
    bindAll();
}

QString PortalGlobalShortcuts::bind(const QString& action, const QKeySequence& keys)
{
    const auto shortcut = std::ranges::find_if(
        shortcuts_, [&](const Shortcut& known) { return known.action.id == action; });
    // An unknown action changes nothing and reports no error.
    if (shortcut == shortcuts_.end())
        return {};
    shortcut->keys = keys;
    // Binds made in one go share one request: three calls in a row set the flag once, and the
    // single bindAll that follows sends the last keys of each action. The flag is cleared first,
    // so a later bind schedules anew.
    if (!bindScheduled_) {
        bindScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            bindScheduled_ = false;
            bindAll();
        });
    }
    return {};
}

void PortalGlobalShortcuts::bindAll()
{
    if (session_.isEmpty())
        return; // bound once the session is there
    // The list is sent whole, not as a change. An action without keys stays in it but carries no
    // preferred trigger.
    QList<PortalShortcut> shortcuts;
    for (const auto& [action, keys] : shortcuts_) {
        QVariantMap properties{{QStringLiteral("description"), action.description}};
        if (!keys.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), trigger(keys));
        shortcuts.append({action.id, properties});
    }
    const QString token = nextToken();
    expectResponse(token, SLOT(shortcutsBound(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("BindShortcuts"));
    // The handle is kept as a string but must travel as an object path, or the call would not
    // match the method's signature.
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts)
         << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    QDBusConnection::sessionBus().asyncCall(call);
}

void PortalGlobalShortcuts::shortcutsBound(uint response, const QVariantMap&)
{
    if (response != 0)
        std::fprintf(stderr, "viralon: the desktop did not take the global shortcuts\n");
}

void PortalGlobalShortcuts::activatedByPortal(const QDBusObjectPath& session,
                                              const QString& shortcut)
{
    // The signal names the session it belongs to, and other sessions' activations are not ours.
    if (session.path() != session_)
        return;
    if (std::ranges::any_of(shortcuts_,
                            [&](const Shortcut& known) { return known.action.id == shortcut; }))
        emit activated(shortcut);
}

QString PortalGlobalShortcuts::trigger(const QKeySequence& keys)
{
    // Needs keys that are not empty, which bindAll checks first. Further chords are ignored.
    const QKeyCombination chord = keys[0];
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
    // Modifiers come first, in this fixed order, then the key: Ctrl+Shift+F5 gives
    // "CTRL+SHIFT+F5", and Meta+A gives "LOGO+a".
    if (modifiers.testFlag(Qt::ControlModifier))
        parts << QStringLiteral("CTRL");
    if (modifiers.testFlag(Qt::AltModifier))
        parts << QStringLiteral("ALT");
    if (modifiers.testFlag(Qt::ShiftModifier))
        parts << QStringLiteral("SHIFT");
    if (modifiers.testFlag(Qt::MetaModifier))
        parts << QStringLiteral("LOGO");
    // The key is named without its modifiers, which are already in the list, and in the portable
    // form, which does not change with the user's language.
    QString key = QKeySequence(chord.key()).toString(QKeySequence::PortableText);
    // Letters by their small keysym, "a"; the rest by Qt's name, which is the keysym's for
    // the keys a shortcut is made of ("Pause", "F5", "Home").
    if (key.size() == 1)
        key = key.toLower();
    parts << key;
    return parts.join(QLatin1Char('+'));
}
