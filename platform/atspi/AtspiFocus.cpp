#include "platform/atspi/AtspiFocus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Short enough to go unnoticed before the keys, long enough for a busy program to answer.
constexpr auto kPatience = 200ms;
// A window with more objects than this is searched no further: its focus counts as unknown.
constexpr std::size_t kMostObjects = 4000;

// From AT-SPI's AtspiStateType, bits of the 64-bit state set.
enum State : unsigned
{
    kActive = 1,
    kEditable = 7,
    kFocused = 12,
    kShowing = 25,
};

// From AT-SPI's AtspiRole: the objects that take or hold text, where a copy and a paste mean
// what they say.
constexpr std::array<std::uint32_t, 10> kTextRoles{
    40, // password text
    52, // spin button
    60, // terminal
    61, // text
    73, // paragraph
    79, // entry
    82, // document frame
    94, // document text
    95, // document web
    96, // document email
};

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

struct Reference
{
    QString service;
    QString path;
};

// One question to the bus, every call of it bounded by one deadline.
class Question
{
public:
    explicit Question(Clock::time_point deadline) : deadline_(deadline) {}

    bool overdue() const { return Clock::now() >= deadline_; }

    // The reply's arguments; nothing on an error or at the deadline.
    std::optional<QList<QVariant>> call(const QDBusConnection& bus, const QString& service,
                                        const QString& path, const QString& interface,
                                        const QString& method,
                                        const QList<QVariant>& arguments = {})
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        if (left <= 0ms)
            return std::nullopt;
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // Asking must not start an accessibility bus that nobody runs.
        message.setAutoStartService(false);
        const QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(left.count()));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }

private:
    Clock::time_point deadline_;
};

std::optional<QList<Reference>> childrenOf(Question& question, const QDBusConnection& bus,
                                           const Reference& object)
{
    const auto reply =
        question.call(bus, object.service, object.path, kAccessible, QStringLiteral("GetChildren"));
    if (!reply || reply->isEmpty())
        return std::nullopt;
    const QDBusArgument array = reply->first().value<QDBusArgument>();
    QList<Reference> children;
    array.beginArray();
    while (!array.atEnd()) {
        Reference child;
        QDBusObjectPath path;
        array.beginStructure();
        array >> child.service >> path;
        array.endStructure();
        child.path = path.path();
        children << child;
    }
    array.endArray();
    return children;
}

std::optional<std::uint64_t> statesOf(Question& question, const QDBusConnection& bus,
                                      const Reference& object)
{
    const auto reply =
        question.call(bus, object.service, object.path, kAccessible, QStringLiteral("GetState"));
    if (!reply || reply->isEmpty())
        return std::nullopt;
    const auto words = qdbus_cast<QList<uint>>(reply->first());
    std::uint64_t states = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(words.size(), 2); ++i)
        states |= std::uint64_t(words[i]) << (32 * i);
    return states;
}

bool has(std::uint64_t states, State state)
{
    return (states >> state) & 1u;
}

std::optional<bool> takesText(Question& question, const QDBusConnection& bus,
                              const Reference& object, std::uint64_t states)
{
    if (has(states, kEditable))
        return true;
    const auto reply =
        question.call(bus, object.service, object.path, kAccessible, QStringLiteral("GetRole"));
    if (!reply || reply->isEmpty())
        return std::nullopt;
    const std::uint32_t role = reply->first().toUInt();
    return std::find(kTextRoles.begin(), kTextRoles.end(), role) != kTextRoles.end();
}

// The application on the bus that the process runs; nothing where the bus does not answer.
std::optional<std::optional<Reference>>
applicationOf(Question& question, const QDBusConnection& bus, std::int64_t processId)
{
    const auto applications =
        childrenOf(question, bus, {QStringLiteral("org.a11y.atspi.Registry"), kRootPath});
    if (!applications)
        return std::nullopt;
    for (const Reference& application : *applications) {
        const auto owner = question.call(
            bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
            {application.service});
        if (owner && !owner->isEmpty() && owner->first().toLongLong() == processId)
            return std::optional<Reference>(application);
        if (question.overdue())
            return std::nullopt;
    }
    return std::optional<Reference>();
}

// Breadth first through what is showing of the application's active windows, to the object
// that has the focus.
std::optional<bool> focusTakesText(Question& question, const QDBusConnection& bus,
                                   const Reference& application)
{
    const auto windows = childrenOf(question, bus, application);
    if (!windows)
        return std::nullopt;
    std::deque<Reference> waiting;
    for (const Reference& window : *windows) {
        const auto states = statesOf(question, bus, window);
        if (!states)
            return std::nullopt;
        if (has(*states, kActive))
            waiting.push_back(window);
    }
    // Without a window manager no window may say it is active.
    if (waiting.empty())
        waiting.assign(windows->begin(), windows->end());
    for (std::size_t seen = 0; !waiting.empty() && seen < kMostObjects; ++seen) {
        const Reference object = waiting.front();
        waiting.pop_front();
        const auto states = statesOf(question, bus, object);
        if (!states)
            return std::nullopt;
        if (has(*states, kFocused))
            return takesText(question, bus, object, *states);
        if (!has(*states, kShowing))
            continue;
        const auto children = childrenOf(question, bus, object);
        if (!children)
            return std::nullopt;
        waiting.insert(waiting.end(), children->begin(), children->end());
    }
    if (!waiting.empty())
        return std::nullopt;
    return false;
}

std::optional<QDBusConnection> accessibilityBus(Question& question)
{
    // Without an address libdbus would launch a session bus of its own through X: a question
    // must never start one.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    const auto address =
        question.call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (!address || address->isEmpty() || address->first().toString().isEmpty())
        return std::nullopt;
    const QString name = QStringLiteral("viralon-accessibility ") + address->first().toString();
    QDBusConnection bus = QDBusConnection::connectToBus(address->first().toString(), name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return bus;
}

std::optional<bool> ask(std::optional<std::int64_t> processId, Clock::time_point deadline)
{
    Question question(deadline);
    const std::optional<QDBusConnection> bus = accessibilityBus(question);
    if (!bus)
        return std::nullopt;
    if (!processId)
        return false;
    const auto application = applicationOf(question, *bus, *processId);
    if (!application)
        return std::nullopt;
    if (!*application)
        return false;
    return focusTakesText(question, *bus, **application);
}

} // namespace

std::optional<bool> AtspiFocus::editable(std::optional<std::int64_t> processId)
{
    // Connecting to a bus that hangs is not bounded by D-Bus's own timeouts: the question runs
    // on a thread of its own, and one that is late is left to end by itself.
    const Clock::time_point deadline = Clock::now() + kPatience;
    auto answer = std::make_shared<std::promise<std::optional<bool>>>();
    std::future<std::optional<bool>> answered = answer->get_future();
    try {
        std::thread([answer, processId, deadline] {
            answer->set_value(ask(processId, deadline));
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt; // no thread to spare: as if no bus ran
    }
    if (answered.wait_until(deadline + 20ms) != std::future_status::ready)
        return std::nullopt;
    return answered.get();
}
