#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

// A connection of our own to the X server, with an unmapped window of its own, for reading
// selections. The owner's answers come to this window, never to Qt's event thread, and a wait
// for them ends at a deadline of ours rather than at Qt's 5 s per request.
class X11SelectionConnection
{
public:
    using Clock = std::chrono::steady_clock;

    struct FreeWithC
    {
        void operator()(void* block) const { std::free(block); }
    };
    template <typename Xcb> using Owned = std::unique_ptr<Xcb, FreeWithC>;
    using Event = Owned<xcb_generic_event_t>;
    using Wanted = std::function<bool(const xcb_generic_event_t&)>;

    struct Atoms
    {
        xcb_atom_t clipboard, targets, incr, utf8String, utf8Plain, plain, text, compoundText;
        xcb_atom_t property; // where owners put their answers to us
    };

    // The process's one connection, opened at its first use and kept; opened again after it
    // broke. Null where the X server cannot be reached.
    static X11SelectionConnection* shared();

    ~X11SelectionConnection();
    X11SelectionConnection(const X11SelectionConnection&) = delete;
    X11SelectionConnection& operator=(const X11SelectionConnection&) = delete;

    xcb_connection_t* xcb() const { return xcb_; }
    xcb_window_t window() const { return window_; }
    const Atoms& atoms() const { return atoms_; }
    bool broken() const { return xcb_connection_has_error(xcb_) != 0; }

    // Drops what an earlier read left: events and an answer that came after its deadline.
    void forgetEarlierAnswers();

    // The first event `wanted` accepts, others dropped; null at the deadline or when the
    // connection breaks. Qt's events other than user input run meanwhile, so the window
    // repaints, but no click or key is handled in the middle of a paste.
    Event waitFor(Clock::time_point deadline, const Wanted& wanted);

private:
    X11SelectionConnection(xcb_connection_t* xcb, xcb_window_t window, const Atoms& atoms);
    static std::unique_ptr<X11SelectionConnection> open();
    Event takeQueued(const Wanted& wanted);
    void waitForInput(Clock::time_point deadline) const;

    xcb_connection_t* xcb_;
    xcb_window_t window_;
    Atoms atoms_;
};
