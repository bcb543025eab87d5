#pragma once

#include <xcb/xcb.h>

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// A connection of our own to the X server, for the desktop's work: its events are ours alone
// and Qt's connection never sees our grabs or synthetic keys. Events are read whenever the
// server sends them and handed to every listener.
class X11Connection : public QObject
{
    Q_OBJECT

public:
    // Null where the display cannot be reached.
    static std::unique_ptr<X11Connection> open();
    ~X11Connection() override;

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    // The part of a resource id that names the client which made it: two windows with the same
    // base belong to one program.
    std::uint32_t clientBase(xcb_window_t window) const { return window & ~resourceMask_; }
    xcb_atom_t atom(std::string_view name) const;

    using Listener = std::function<void(const xcb_generic_event_t&)>;
    void listen(Listener listener) { listeners_.push_back(std::move(listener)); }
    // Reads what has arrived and hands it on; the caller of a wait uses this too.
    void dispatchPending();

private:
    X11Connection(xcb_connection_t* connection, const xcb_setup_t& setup, int screen);

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::uint32_t resourceMask_ = 0;
    std::vector<Listener> listeners_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
