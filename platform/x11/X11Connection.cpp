#include "platform/x11/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <poll.h>

namespace {

// Short enough that a repaint waits no longer than a frame or two for the loop to get to it.
constexpr std::chrono::milliseconds kSlice{20};

} // namespace

std::unique_ptr<X11Connection> X11Connection::open()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(
        new X11Connection(connection, *xcb_get_setup(connection), screenNumber));
}

X11Connection::X11Connection(xcb_connection_t* connection, const xcb_setup_t& setup, int screen)
    : connection_(connection), resourceMask_(setup.resource_id_mask)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(&setup);
    for (int i = 0; i < screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem > 0)
        root_ = screens.data->root;
}

X11Connection::~X11Connection()
{
    notifier_.reset();
    xcb_disconnect(connection_);
}

xcb_atom_t X11Connection::atom(std::string_view name) const
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const Owned<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection_, cookie, nullptr)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void X11Connection::listen(Listener listener)
{
    listeners_.push_back(std::move(listener));
    if (notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11Connection::dispatchPending);
}

void X11Connection::dispatchPending()
{
    while (Event event{xcb_poll_for_event(connection_)}) {
        for (const Listener& listener : listeners_)
            listener(*event);
    }
}

void X11Connection::dropEvents()
{
    while (Event event{xcb_poll_for_event(connection_)}) {
    }
}

X11Connection::Event X11Connection::waitFor(Clock::time_point deadline, const Wanted& wanted)
{
    xcb_flush(connection_);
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
X11Connection::Event X11Connection::takeQueued(const Wanted& wanted)
{
    while (Event event{xcb_poll_for_event(connection_)}) {
        if (wanted(*event))
            return event;
    }
    return nullptr;
}

void X11Connection::waitForInput(Clock::time_point deadline) const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(std::clamp(left, decltype(left){0}, kSlice).count()));
}
