#include "platform/x11/X11Selection.h"

#include "platform/x11/X11Connection.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Deadline = X11Connection::Clock::time_point;
template <typename Xcb> using Owned = X11Connection::Owned<Xcb>;

struct Atoms
{
    xcb_atom_t clipboard, targets, incr, utf8String, utf8Plain, plain, text, compoundText;
    xcb_atom_t property; // where owners put their answers to us
};

// Our connection for reading selections, with an unmapped window of its own: the owner's
// answers come to this window, never to Qt's event thread.
struct Reader
{
    std::unique_ptr<X11Connection> connection;
    xcb_window_t window;
    Atoms atoms;

    xcb_connection_t* xcb() const { return connection->get(); }
};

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
        const Owned<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(xcb, cookies[i], nullptr)};
        all = all && reply != nullptr;
        atoms.*kNames[i].second = reply ? reply->atom : XCB_NONE;
    }
    return all ? std::optional(atoms) : std::nullopt;
}

std::unique_ptr<Reader> openReader()
{
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection || connection->root() == XCB_WINDOW_NONE)
        return nullptr;
    const std::optional<Atoms> atoms = internAtoms(connection->get());
    if (!atoms)
        return nullptr;
    const xcb_window_t window = createWindow(connection->get(), connection->root());
    return std::make_unique<Reader>(Reader{std::move(connection), window, *atoms});
}

// The process's one reader, opened at its first use and kept; opened again after its
// connection broke. Null where the X server cannot be reached.
Reader* sharedReader()
{
    static std::unique_ptr<Reader> reader;
    if (reader && reader->connection->broken())
        reader.reset();
    if (!reader)
        reader = openReader();
    return reader.get();
}

struct Property
{
    xcb_atom_t type = XCB_NONE; // XCB_NONE: there was no such property
    QByteArray bytes;
};

// 4 MiB a request: a long text in few round trips, and no reply larger than that.
constexpr uint32_t kWordsARequest = 1 << 20;

// Reads our window's property whole, and deletes it: for a text sent in pieces the deletion
// is what tells the owner to send the next.
std::optional<Property> takeProperty(const Reader& reader)
{
    Property value;
    for (uint32_t offset = 0;;) {
        const Owned<xcb_get_property_reply_t> piece{xcb_get_property_reply(
            reader.xcb(),
            xcb_get_property(reader.xcb(), 1, reader.window, reader.atoms.property,
                             XCB_GET_PROPERTY_TYPE_ANY, offset, kWordsARequest),
            nullptr)};
        if (!piece)
            return std::nullopt;
        const int length = xcb_get_property_value_length(piece.get());
        value.type = piece->type;
        value.bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
        if (piece->bytes_after == 0)
            return value;
        offset += length / 4;
    }
}

xcb_window_t clipboardOwner(const Reader& reader)
{
    const Owned<xcb_get_selection_owner_reply_t> reply{xcb_get_selection_owner_reply(
        reader.xcb(), xcb_get_selection_owner(reader.xcb(), reader.atoms.clipboard), nullptr)};
    return reply ? reply->owner : XCB_NONE;
}

int typeOf(const xcb_generic_event_t& event)
{
    return event.response_type & ~0x80;
}

// The owner's word that its answer to our request for `target` is on our window, or that it
// has none.
bool isAnswerTo(const xcb_generic_event_t& event, const Reader& reader, xcb_atom_t target)
{
    if (typeOf(event) != XCB_SELECTION_NOTIFY)
        return false;
    const auto& answer = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
    return answer.requestor == reader.window && answer.selection == reader.atoms.clipboard &&
           answer.target == target;
}

bool isNewPiece(const xcb_generic_event_t& event, const Reader& reader)
{
    if (typeOf(event) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return change.window == reader.window && change.atom == reader.atoms.property &&
           change.state == XCB_PROPERTY_NEW_VALUE;
}

// A long answer (INCR) comes in pieces, each set once we have taken the one before, and ends
// with an empty one.
std::optional<Property> takePieces(Reader& reader, Deadline deadline)
{
    Property whole;
    for (;;) {
        if (!reader.connection->waitFor(deadline,
                                        [&](const auto& e) { return isNewPiece(e, reader); }))
            return std::nullopt;
        const std::optional<Property> piece = takeProperty(reader);
        if (!piece)
            return std::nullopt;
        if (piece->type == XCB_NONE) // word of a change from before this answer: nothing there
            continue;
        whole.type = piece->type;
        if (piece->bytes.isEmpty())
            return whole;
        whole.bytes += piece->bytes;
    }
}

// The owner's answer to a request for `target`, whole however long; nothing where it refuses
// or has not answered by the deadline. Owners take the current time in place of the time of a
// user's click, which this connection never sees.
std::optional<Property> convert(Reader& reader, xcb_atom_t target, Deadline deadline)
{
    const Atoms& atoms = reader.atoms;
    xcb_convert_selection(reader.xcb(), reader.window, atoms.clipboard, target, atoms.property,
                          XCB_CURRENT_TIME);
    const X11Connection::Event answer = reader.connection->waitFor(
        deadline, [&](const auto& e) { return isAnswerTo(e, reader, target); });
    if (!answer ||
        reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_NONE)
        return std::nullopt;
    std::optional<Property> value = takeProperty(reader);
    if (value && value->type == atoms.incr)
        return takePieces(reader, deadline);
    return value;
}

// The best of the text forms the owner offers: UTF-8, then Latin-1, then the forms whose
// encoding the name does not say.
std::optional<xcb_atom_t> textTarget(Reader& reader, Deadline deadline)
{
    const Atoms& atoms = reader.atoms;
    const std::optional<Property> targets = convert(reader, atoms.targets, deadline);
    if (!targets)
        return std::nullopt;
    std::vector<xcb_atom_t> offered(targets->bytes.size() / sizeof(xcb_atom_t));
    std::memcpy(offered.data(), targets->bytes.constData(), offered.size() * sizeof(xcb_atom_t));
    for (const xcb_atom_t wanted : {atoms.utf8String, atoms.utf8Plain, xcb_atom_t{XCB_ATOM_STRING},
                                    atoms.text, atoms.plain}) {
        if (std::ranges::find(offered, wanted) != offered.end())
            return wanted;
    }
    return std::nullopt;
}

// STRING is Latin-1 by X11's definition; TEXT and COMPOUND_TEXT, which an owner may answer a
// request for TEXT with, are too where they hold no switch to another set. The rest is UTF-8.
QString decoded(const Property& text, const Atoms& atoms)
{
    if (text.type == XCB_ATOM_STRING || text.type == atoms.text || text.type == atoms.compoundText)
        return QString::fromLatin1(text.bytes);
    // QString::fromUtf8 would drop a leading byte-order mark, which is the owner's to keep.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(text.bytes);
}

} // namespace

std::optional<QString> X11Selection::clipboardText(Deadline deadline)
{
    Reader* reader = sharedReader();
    if (reader == nullptr)
        return std::nullopt;
    // What an earlier read left: events, and an answer that came after its deadline.
    xcb_delete_property(reader->xcb(), reader->window, reader->atoms.property);
    reader->connection->dropEvents();
    if (clipboardOwner(*reader) == XCB_NONE)
        return std::nullopt;
    const std::optional<xcb_atom_t> target = textTarget(*reader, deadline);
    const std::optional<Property> text =
        target ? convert(*reader, *target, deadline) : std::nullopt;
    if (!text)
        return std::nullopt;
    return decoded(*text, reader->atoms);
}
