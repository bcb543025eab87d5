#include "window/X11Selection.h"

#include "window/X11SelectionConnection.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Connection = X11SelectionConnection;
using Deadline = Connection::Clock::time_point;

struct Property
{
    xcb_atom_t type = XCB_NONE; // XCB_NONE: there was no such property
    QByteArray bytes;
};

// 4 MiB a request: a long text in few round trips, and no reply larger than that.
constexpr uint32_t kWordsARequest = 1 << 20;

// Reads our window's property whole, and deletes it: for a text sent in pieces the deletion
// is what tells the owner to send the next.
std::optional<Property> takeProperty(const Connection& connection)
{
    Property value;
    for (uint32_t offset = 0;;) {
        const Connection::Owned<xcb_get_property_reply_t> piece{xcb_get_property_reply(
            connection.xcb(),
            xcb_get_property(connection.xcb(), 1, connection.window(), connection.atoms().property,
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

xcb_window_t clipboardOwner(const Connection& connection)
{
    const Connection::Owned<xcb_get_selection_owner_reply_t> reply{xcb_get_selection_owner_reply(
        connection.xcb(), xcb_get_selection_owner(connection.xcb(), connection.atoms().clipboard),
        nullptr)};
    return reply ? reply->owner : XCB_NONE;
}

int typeOf(const xcb_generic_event_t& event)
{
    return event.response_type & ~0x80;
}

// The owner's word that its answer to our request for `target` is on our window, or that it
// has none.
bool isAnswerTo(const xcb_generic_event_t& event, const Connection& connection, xcb_atom_t target)
{
    if (typeOf(event) != XCB_SELECTION_NOTIFY)
        return false;
    const auto& answer = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
    return answer.requestor == connection.window() &&
           answer.selection == connection.atoms().clipboard && answer.target == target;
}

bool isNewPiece(const xcb_generic_event_t& event, const Connection& connection)
{
    if (typeOf(event) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return change.window == connection.window() && change.atom == connection.atoms().property &&
           change.state == XCB_PROPERTY_NEW_VALUE;
}

// A long answer (INCR) comes in pieces, each set once we have taken the one before, and ends
// with an empty one.
std::optional<Property> takePieces(Connection& connection, Deadline deadline)
{
    Property whole;
    for (;;) {
        if (!connection.waitFor(deadline, [&](const auto& e) { return isNewPiece(e, connection); }))
            return std::nullopt;
        const std::optional<Property> piece = takeProperty(connection);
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
std::optional<Property> convert(Connection& connection, xcb_atom_t target, Deadline deadline)
{
    const Connection::Atoms& atoms = connection.atoms();
    xcb_convert_selection(connection.xcb(), connection.window(), atoms.clipboard, target,
                          atoms.property, XCB_CURRENT_TIME);
    const Connection::Event answer = connection.waitFor(
        deadline, [&](const auto& e) { return isAnswerTo(e, connection, target); });
    if (!answer ||
        reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_NONE)
        return std::nullopt;
    std::optional<Property> value = takeProperty(connection);
    if (value && value->type == atoms.incr)
        return takePieces(connection, deadline);
    return value;
}

// The best of the text forms the owner offers: UTF-8, then Latin-1, then the forms whose
// encoding the name does not say.
std::optional<xcb_atom_t> textTarget(Connection& connection, Deadline deadline)
{
    const Connection::Atoms& atoms = connection.atoms();
    const std::optional<Property> targets = convert(connection, atoms.targets, deadline);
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
QString decoded(const Property& text, const Connection::Atoms& atoms)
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
    Connection* connection = Connection::shared();
    if (connection == nullptr)
        return std::nullopt;
    connection->forgetEarlierAnswers();
    if (clipboardOwner(*connection) == XCB_NONE)
        return std::nullopt;
    const std::optional<xcb_atom_t> target = textTarget(*connection, deadline);
    const std::optional<Property> text =
        target ? convert(*connection, *target, deadline) : std::nullopt;
    if (!text)
        return std::nullopt;
    return decoded(*text, connection->atoms());
}
