// A clipboard owner as a hung or greedy program is. It takes CLIPBOARD, prints "ready", and
// offers COUNT formats named application/x-viralon-test-0, -1, ...:
//   silent COUNT       answers TARGETS, and no request for a format (printing "asked")
//   greedy COUNT SIZE  answers each format with SIZE bytes, byte i of format k being
//                      (k * 31 + i) % 251
// It prints "lost" once another program takes the clipboard, and ends.
// Usage: viralon-hostile-owner silent COUNT | greedy COUNT SIZE
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts a fake selection owner on the X server and answers other programs' requests from a single
// blocking event loop. main reads the mode, interns the atoms it will compare against, creates a
// window, claims the clipboard with it and then hands each SelectionRequest to Owner::answer.
// answer works only from the atoms and mode stored in Owner, so these must be filled in before the
// loop starts. Output lines go through say, which lets a parent process follow the progress.
xcb_atom_t atomNamed(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// The flush matters when stdout is a pipe: it is then fully buffered, and a reader waiting for
// "ready" would see nothing while the loop blocks.
void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

struct Owner
{
    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_atom_t clipboard, targets;
    // The index in this list is the k of the byte pattern, so the order must stay that of the
    // names' numbers.
    std::vector<xcb_atom_t> formats;
    bool silent;
    std::size_t size;

    // Follows the selection protocol: the data goes into a property on the requestor's window
    // first, then a SelectionNotify tells it to look there.
    void answer(const xcb_selection_request_event_t& request)
    {
        // Old clients may send no property; the convention is then to use the target atom as the
        // property's name.
        const xcb_atom_t property =
            request.property == XCB_NONE ? request.target : request.property;
        bool given = false;
        if (request.target == targets) {
            // TARGETS lists itself too, so COUNT 3 yields 4 atoms. Format 32 matches the width of
            // an atom.
            std::vector<xcb_atom_t> offered{targets};
            offered.insert(offered.end(), formats.begin(), formats.end());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, offered.size(), offered.data());
            given = true;
        } else if (silent) {
            // Returning without a SelectionNotify leaves the requestor waiting until it gives up
            // by itself. The event loop goes on, so each further request prints another line.
            say("asked");
            return;
        } else {
            for (std::size_t k = 0; k < formats.size() && !given; ++k) {
                if (formats[k] != request.target)
                    continue;
                // For format 2, byte 0 is 62 and byte 200 is (62 + 200) % 251 = 11.
                std::vector<char> bytes(size);
                for (std::size_t i = 0; i < size; ++i)
                    bytes[i] = static_cast<char>((k * 31 + i) % 251);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                    request.target, 8, bytes.size(), bytes.data());
                given = true;
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        // A property of None is the protocol's refusal; a target that matches no offered format
        // ends here.
        notify.property = given ? property : XCB_NONE;
        xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        // Requests wait in xcb's buffer, and the loop blocks next, so the answer has to be pushed
        // out now.
        xcb_flush(connection);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // argc counts the program's name, so "silent 3" gives 3 and "greedy 3 100" gives 4.
    const bool silent = argc == 3 && std::strcmp(argv[1], "silent") == 0;
    const bool greedy = argc == 4 && std::strcmp(argv[1], "greedy") == 0;
    if (!silent && !greedy) {
        std::fprintf(stderr, "usage: viralon-hostile-owner silent COUNT | greedy COUNT SIZE\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "viralon-hostile-owner: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    Owner owner{connection,
                xcb_generate_id(connection),
                atomNamed(connection, "CLIPBOARD"),
                atomNamed(connection, "TARGETS"),
                {},
                silent,
                greedy ? std::strtoul(argv[3], nullptr, 10) : 0};
    for (long k = 0, count = std::strtol(argv[2], nullptr, 10); k < count; ++k)
        owner.formats.push_back(
            atomNamed(connection, "application/x-viralon-test-" + std::to_string(k)));
    // The window is never mapped; it exists because a selection must be owned by a window. It has
    // to be created before it is named as owner.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner.window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, owner.window, owner.clipboard, XCB_CURRENT_TIME);
    xcb_flush(connection);
    say("ready");
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks events sent by another client; without clearing it these would match
        // no type.
        const auto type = event->response_type & ~0x80;
        if (type == XCB_SELECTION_REQUEST)
            owner.answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
        std::free(event);
        if (type == XCB_SELECTION_CLEAR) {
            say("lost");
            return 0;
        }
    }
    return 0;
}
