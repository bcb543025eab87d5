/*
 * Finds the focused application and what kind of program it is, sends it keys, and reports when it
 * fetches our clipboard. focused() gives the top-level window from which program(),
 * ownsClipboard() and watchFetches() go on. Questions and keys use the shared connection in
 * desktop_, while fetches are noticed by an event filter on Qt's. For a paste to be noticed,
 * watchFetches() has to come before paste(), and flushClipboard() between setting the clipboard
 * and the keys. The key methods return nothing, so whether the application acted on them has to be
 * learned in other ways.
 */
#include "platform/x11/X11DesktopInput.h"

#include "platform/PseudoTerminal.h"
#include "platform/TerminalClasses.h"

#include <QGuiApplication>
#include <X11/keysym.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// xcb replies are malloc'ed blocks that the caller must free. A null reply, from a failed request,
// needs no care here, as unique_ptr calls no deleter on null.
template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return {reply, &std::free};
}

} // namespace

// The atoms are asked for through desktop_, which is declared, and so initialized, before them; it
// must hold a live connection. Atoms are the same for all clients of a server, so those interned
// here also match events on Qt's connection.
X11DesktopInput::X11DesktopInput(std::shared_ptr<X11Desktop> desktop,
                                 std::unique_ptr<AccessibleFocus> accessibleFocus)
    : desktop_(std::move(desktop)), accessibleFocus_(std::move(accessibleFocus)),
      clipboard_(desktop_->connection->atom("CLIPBOARD")),
      targets_(desktop_->connection->atom("TARGETS")),
      activeWindow_(desktop_->connection->atom("_NET_ACTIVE_WINDOW")),
      windowProcess_(desktop_->connection->atom("_NET_WM_PID"))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DesktopInput::~X11DesktopInput()
{
    // At exit the application object may already be gone, and then there is nothing to take the
    // filter from.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

xcb_window_t X11DesktopInput::activeWindow()
{
    xcb_connection_t* connection = desktop_->connection->get();
    auto reply =
        owned(xcb_get_property_reply(connection,
                                     xcb_get_property(connection, 0, desktop_->connection->root(),
                                                      activeWindow_, XCB_ATOM_WINDOW, 0, 1),
                                     nullptr));
    // A property that is missing or of another type comes back with no bytes, so the length check
    // covers both and guards the read below.
    if (!reply || xcb_get_property_value_length(reply.get()) != sizeof(xcb_window_t))
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_window_t X11DesktopInput::inputFocus()
{
    xcb_connection_t* connection = desktop_->connection->get();
    auto reply =
        owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // PointerRoot is a focus mode, not a window id, and must not be passed on as one. "No focus"
    // is already XCB_WINDOW_NONE.
    if (!reply || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_WINDOW_NONE;
    return reply->focus;
}

QByteArray X11DesktopInput::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The limit of 256 counts four-byte units, so at most 1024 bytes come back and a longer value
    // is cut. A failed request and a missing property both give an empty array.
    xcb_connection_t* connection = desktop_->connection->get();
    auto reply = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The bytes "xterm", NUL, "XTerm", NUL become "xterm XTerm", the last NUL being trimmed as a
// space. An unnamed window gives an empty string, which sends topLevelOf() on to the parent.
QString X11DesktopInput::windowClassOf(xcb_window_t window)
{
    // Two strings, each ending in NUL: the instance name, then the class.
    return QString::fromLocal8Bit(property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
        .replace(QChar(0), QChar(' '))
        .trimmed();
}

// The process a window says it belongs to; a number from another machine names none here.
std::optional<std::int64_t> X11DesktopInput::localProcessOf(xcb_window_t window)
{
    // The extra zeroed byte, never offered to gethostname(), keeps the name terminated even if it
    // is cut.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::nullopt;
    const QByteArray host(name);
    QByteArray machine = property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING);
    if (machine.endsWith('\0'))
        machine.chop(1);
    // Some programs give the machine's full name, some its first part.
    const bool here = !host.isEmpty() && (machine == host || machine.startsWith(host + '.') ||
                                          host.startsWith(machine + '.'));
    // The dot in the comparison keeps whole name parts apart: host "desk" accepts "desk.lan" but
    // not "desk2". Without a machine name the process number could come from anywhere, so it is
    // not used.
    if (machine.isEmpty() || !here)
        return std::nullopt;
    const QByteArray process = property(window, windowProcess_, XCB_ATOM_CARDINAL);
    if (process.size() != sizeof(std::uint32_t))
        return std::nullopt;
    std::uint32_t id = 0;
    std::memcpy(&id, process.constData(), sizeof id);
    if (id == 0)
        return std::nullopt;
    return id;
}

// The nearest window up from `window` that the program named with a class: the program's own
// top-level, below whatever frame a window manager put around it.
xcb_window_t X11DesktopInput::topLevelOf(xcb_window_t window, QString& windowClass)
{
    xcb_connection_t* connection = desktop_->connection->get();
    xcb_window_t belowRoot = window;
    while (window != XCB_WINDOW_NONE && window != desktop_->connection->root()) {
        windowClass = windowClassOf(window);
        if (!windowClass.isEmpty())
            return window;
        auto tree =
            owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            break;
        // Trails one step behind `window`: if no window up the tree has a class, the child of the
        // root is returned, and if a query fails, the last window whose parent was found.
        // windowClass is then empty.
        belowRoot = window;
        window = tree->parent;
    }
    return belowRoot;
}

std::optional<FocusedApplication> X11DesktopInput::focused()
{
    FocusedApplication application;
    application.window = inputFocus();
    const xcb_window_t active = activeWindow();
    // The active window wins for the top-level, while application.window keeps the input focus,
    // which may be XCB_WINDOW_NONE even when an application is found.
    const xcb_window_t start = active != XCB_WINDOW_NONE ? active : application.window;
    if (start == XCB_WINDOW_NONE || start == desktop_->connection->root())
        return std::nullopt;
    application.topLevel = topLevelOf(start, application.windowClass);
    return application;
}

FocusedProgram X11DesktopInput::program(const FocusedApplication& application)
{
    const auto window = static_cast<xcb_window_t>(application.topLevel);
    const std::optional<std::int64_t> process = localProcessOf(window);
    FocusedProgram program;
    // What the program is comes first; its name still tells where its descriptors cannot be
    // read (another user's, or another machine's).
    program.isTerminal = (process && holdsTerminalMaster(*process).value_or(false)) ||
                         isTerminalClass(application.windowClass);
    program.ownsPrimary = ownsPrimarySelection(application);
    if (accessibleFocus_)
        program.hasEditableFocus = accessibleFocus_->editable(process);
    return program;
}

bool X11DesktopInput::keysHeld()
{
    return !desktop_->keyboard->heldKeys().empty();
}

void X11DesktopInput::releaseHeldKeys()
{
    // The server keeps one state for all keys, so a Shift still held by the user would turn the
    // Ctrl+V of paste() into Ctrl+Shift+V.
    for (const xcb_keycode_t key : desktop_->keyboard->heldKeys())
        desktop_->keyboard->release(key);
    desktop_->keyboard->flush();
}

void X11DesktopInput::copy()
{
    // Only sends the keys; the application takes the clipboard in its own time. In a terminal
    // Ctrl+C usually interrupts the running program instead, which isTerminal from program() lets
    // a caller foresee.
    desktop_->keyboard->tap(XK_c, {XK_Control_L});
    desktop_->keyboard->flush();
}

void X11DesktopInput::deleteSelection()
{
    // Relies on a selection being there: without one, BackSpace usually deletes the character
    // before the cursor.
    desktop_->keyboard->tap(XK_BackSpace);
    desktop_->keyboard->flush();
}

void X11DesktopInput::paste()
{
    desktop_->keyboard->tap(XK_v, {XK_Control_L});
    desktop_->keyboard->flush();
}

void X11DesktopInput::selectWordBefore()
{
    desktop_->keyboard->tap(XK_Left, {XK_Control_L, XK_Shift_L});
    desktop_->keyboard->flush();
}

void X11DesktopInput::selectBack(std::size_t characters)
{
    desktop_->keyboard->tapRepeatedly(XK_Left, {XK_Shift_L}, characters);
    desktop_->keyboard->flush();
}

void X11DesktopInput::selectForward(std::size_t characters)
{
    // After selectBack() the fixed end lies on the right, so in usual text fields this shrinks the
    // selection: back 5 and forward 2 leaves 3 characters selected.
    desktop_->keyboard->tapRepeatedly(XK_Right, {XK_Shift_L}, characters);
    desktop_->keyboard->flush();
}

void X11DesktopInput::selectToStart()
{
    // Multi-line fields take Ctrl+Shift+Home; one-line fields, Qt's among them, only Shift+Home,
    // which is no move once at the start.
    desktop_->keyboard->tap(XK_Home, {XK_Control_L, XK_Shift_L});
    desktop_->keyboard->tap(XK_Home, {XK_Shift_L});
    desktop_->keyboard->flush();
}

void X11DesktopInput::moveRight()
{
    // With text selected, Right usually drops the selection and leaves the cursor at its end; with
    // none it moves one character on.
    desktop_->keyboard->tap(XK_Right);
    desktop_->keyboard->flush();
}

bool X11DesktopInput::ownsPrimarySelection(const FocusedApplication& application)
{
    return ownsSelection(XCB_ATOM_PRIMARY, application);
}

bool X11DesktopInput::ownsClipboard(const FocusedApplication& application)
{
    return ownsSelection(desktop_->connection->atom("CLIPBOARD"), application);
}

bool X11DesktopInput::ownsSelection(xcb_atom_t selection, const FocusedApplication& application)
{
    xcb_connection_t* connection = desktop_->connection->get();
    auto reply = owned(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    const X11Connection& x11 = *desktop_->connection;
    // Compares clients, not windows, since a program often owns selections through a hidden
    // window. With a resource mask of 0x1fffff, owner 0x3a00007 and top-level 0x3a00001 both give
    // 0x3a00000. An unowned selection or a failed request counts as not owned.
    return reply && reply->owner != XCB_WINDOW_NONE &&
           x11.clientBase(reply->owner) ==
               x11.clientBase(static_cast<xcb_window_t>(application.topLevel));
}

void X11DesktopInput::watchFetches(const FocusedApplication& application,
                                   std::function<void()> fetched)
{
    // One client is watched at a time, and a new call replaces the earlier one. The callback runs
    // for each matching request until stopWatching(), so it may come several times for one paste.
    watchedClient_ =
        desktop_->connection->clientBase(static_cast<xcb_window_t>(application.topLevel));
    fetched_ = std::move(fetched);
}

void X11DesktopInput::stopWatching()
{
    // An empty fetched_ is what turns the filter off; watchedClient_ may stay stale. Clearing it
    // from inside the callback would destroy the function while it runs.
    fetched_ = nullptr;
}

// Our clipboard answers on Qt's connection, our keys go on ours: a round trip on Qt's makes
// the server take the answer before the keys, whichever connection it would serve first.
void X11DesktopInput::flushClipboard()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    // The input focus is asked for only because the request changes nothing and has a reply. The
    // server handles one connection's requests in order, so the reply shows that the earlier ones
    // are done.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool X11DesktopInput::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The event type is checked before the cast, because `message` points to an xcb event only
    // under that name.
    if (!fetched_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client: 0x9e and 0x1e are both type 30, a selection
    // request.
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    // A request for TARGETS only asks which formats there are, so it does not count as a fetch.
    // The requestor is matched by client, as it need not be the top-level window.
    if (request->selection == clipboard_ && request->target != targets_ &&
        desktop_->connection->clientBase(request->requestor) == watchedClient_) {
        // Qt answers once we return; whoever is told goes on from the event loop.
        fetched_();
    }
    return false;
}
