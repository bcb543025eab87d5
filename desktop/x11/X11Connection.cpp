#include "desktop/x11/X11Connection.h"

#include <cstdlib>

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
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11Connection::dispatchPending);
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
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

void X11Connection::dispatchPending()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        for (const Listener& listener : listeners_)
            listener(*event);
        std::free(event);
    }
}
