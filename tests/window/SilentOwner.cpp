// A clipboard owner that never answers, as a hung program is: it takes CLIPBOARD, prints
// "ready", then prints "asked" for every request it leaves unanswered and "lost" once another
// program takes the clipboard, until it is ended. A test can count the requests a paste made.
// Usage: viralon-silent-owner
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t clipboardAtom(xcb_connection_t* connection)
{
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

xcb_window_t createWindow(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

bool takeOwnership(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t selection)
{
    xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply != nullptr && reply->owner == window;
    std::free(reply);
    return owned;
}

void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "viralon-silent-owner: no X display\n");
        return 1;
    }
    const xcb_atom_t clipboard = clipboardAtom(connection);
    if (!takeOwnership(connection, createWindow(connection), clipboard)) {
        std::fprintf(stderr, "viralon-silent-owner: could not take the clipboard\n");
        return 1;
    }
    say("ready");
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const auto type = event->response_type & ~0x80;
        if (type == XCB_SELECTION_REQUEST)
            say("asked");
        else if (type == XCB_SELECTION_CLEAR)
            say("lost");
        std::free(event);
    }
    return 0;
}
