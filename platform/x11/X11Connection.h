#pragma once

#include <xcb/xcb.h>

#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// A connection of our own to the X server: its events are ours alone, Qt's connection never
// sees our grabs or synthetic keys, and a wait on it ends at a deadline of ours rather than at
// Qt's 5 s per request. Its events go either to listeners, read whenever the server sends
// them, or to a caller that waits for one: never both on one connection, or the listeners would
// take the events of the wait.
class X11Connection : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    struct FreeWithC
    {
        void operator()(void* block) const { std::free(block); }
    };
    template <typename Xcb> using Owned = std::unique_ptr<Xcb, FreeWithC>;
    using Event = Owned<xcb_generic_event_t>;
    using Wanted = std::function<bool(const xcb_generic_event_t&)>;
    using Listener = std::function<void(const xcb_generic_event_t&)>;

    // To the display DISPLAY names, which is the one Qt took. Null where it cannot be reached.
    static std::unique_ptr<X11Connection> open();
    ~X11Connection() override;

    xcb_connection_t* get() const { return connection_; }
    // XCB_WINDOW_NONE where the server has no such screen as DISPLAY names.
    xcb_window_t root() const { return root_; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }
    // The part of a resource id that names the client which made it: two windows with the same
    // base belong to one program.
    std::uint32_t clientBase(xcb_window_t window) const { return window & ~resourceMask_; }
    xcb_atom_t atom(std::string_view name) const;

    // From now on, every event is read when it arrives and handed to every listener.
    void listen(Listener listener);

    // Hands the events xcb has read already to the listeners: a reply waited for outside the
    // event loop reads the events before it, and the socket does not announce them again.
    void dispatchQueued() { dispatchPending(); }
    // Drops the events that have come so far.
    void dropEvents();
    // The first event `wanted` accepts, others dropped; null at the deadline or when the
    // connection breaks. Qt's events other than user input run meanwhile, so the window
    // repaints, but no click or key is handled in the middle of a paste.
    Event waitFor(Clock::time_point deadline, const Wanted& wanted);

private:
    X11Connection(xcb_connection_t* connection, const xcb_setup_t& setup, int screen);
    void dispatchPending();
    Event takeQueued(const Wanted& wanted);
    void waitForInput(Clock::time_point deadline) const;

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::uint32_t resourceMask_ = 0;
    std::vector<Listener> listeners_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
