#include "window/X11SelectionConnection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <optional>
#include <poll.h>
#include <string_view>
#include <utility>

namespace {

using Atoms = X11SelectionConnection::Atoms;

// Short enough that a repaint waits no longer than a frame or two for the loop to get to it.
constexpr std::chrono::milliseconds kSlice{20};

const xcb_screen_t* screenOf(xcb_connection_t* xcb, int number)
{
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(xcb)); screens.rem > 0;
         xcb_screen_next(&screens), --number) {
        if (number == 0)
            return screens.data;
    }
    return nullptr;
}

// Never mapped, so it shows nothing and takes no input; it hears of changes to its
// properties, which is how an owner hands over a long text in pieces.
xcb_window_t createWindow(xcb_connection_t* xcb, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(xcb);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    return window;
}

// All asked for before any answer is awaited, so the server is waited for once.
std::optional<Atoms> internAtoms(xcb_connection_t* xcb)
{
    static constexpr std::pair<std::string_view, xcb_atom_t Atoms::*> kNames[] = {
        {"CLIPBOARD", &Atoms::clipboard},
        {"TARGETS", &Atoms::targets},
        {"INCR", &Atoms::incr},
        {"UTF8_STRING", &Atoms::utf8String},
        {"text/plain;charset=utf-8", &Atoms::utf8Plain},
        {"text/plain", &Atoms::plain},
        {"TEXT", &Atoms::text},
        {"COMPOUND_TEXT", &Atoms::compoundText},
        {"VIRALON_SELECTION", &Atoms::property},
    };
    xcb_intern_atom_cookie_t cookies[std::size(kNames)];
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        cookies[i] = xcb_intern_atom(xcb, 0, kNames[i].first.size(), kNames[i].first.data());
    Atoms atoms{};
    bool all = true;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        const X11SelectionConnection::Owned<xcb_intern_atom_reply_t> reply{
            xcb_intern_atom_reply(xcb, cookies[i], nullptr)};
        all = all && reply != nullptr;
        atoms.*kNames[i].second = reply ? reply->atom : XCB_NONE;
    }
    return all ? std::optional(atoms) : std::nullopt;
}

} // namespace

X11SelectionConnection* X11SelectionConnection::shared()
{
    static std::unique_ptr<X11SelectionConnection> connection;
    if (connection && connection->broken())
        connection.reset();
    if (!connection)
        connection = open();
    return connection.get();
}

// The display DISPLAY names, which is the one Qt took.
std::unique_ptr<X11SelectionConnection> X11SelectionConnection::open()
{
    int screenNumber = 0;
    xcb_connection_t* xcb = xcb_connect(nullptr, &screenNumber);
    const xcb_screen_t* screen =
        xcb_connection_has_error(xcb) ? nullptr : screenOf(xcb, screenNumber);
    const std::optional<Atoms> atoms = screen ? internAtoms(xcb) : std::nullopt;
    if (!atoms) {
        xcb_disconnect(xcb);
        return nullptr;
    }
    return std::unique_ptr<X11SelectionConnection>(
        new X11SelectionConnection(xcb, createWindow(xcb, screen->root), *atoms));
}

X11SelectionConnection::X11SelectionConnection(xcb_connection_t* xcb, xcb_window_t window,
                                               const Atoms& atoms)
    : xcb_(xcb), window_(window), atoms_(atoms)
{
}

X11SelectionConnection::~X11SelectionConnection()
{
    xcb_disconnect(xcb_);
}

void X11SelectionConnection::forgetEarlierAnswers()
{
    xcb_delete_property(xcb_, window_, atoms_.property);
    while (Event event{xcb_poll_for_event(xcb_)}) {
    }
}

X11SelectionConnection::Event X11SelectionConnection::waitFor(Clock::time_point deadline,
                                                              const Wanted& wanted)
{
    xcb_flush(xcb_);
    if (Event event = takeQueued(wanted))
        return event;
    Event event;
    while (!event && !broken() && Clock::now() < deadline) {
        waitForInput(deadline);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        event = takeQueued(wanted);
    }
    // Qt puts the clicks and keys of the wait aside for the event loop's next round, which
    // would otherwise not come before some later input wakes it.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        loop->wakeUp();
    return event;
}

// Events xcb has read already, with a reply, are not announced on the socket again: they are
// taken before any wait.
X11SelectionConnection::Event X11SelectionConnection::takeQueued(const Wanted& wanted)
{
    while (Event event{xcb_poll_for_event(xcb_)}) {
        if (wanted(*event))
            return event;
    }
    return nullptr;
}

void X11SelectionConnection::waitForInput(Clock::time_point deadline) const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd socket{xcb_get_file_descriptor(xcb_), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(std::clamp(left, decltype(left){0}, kSlice).count()));
}
