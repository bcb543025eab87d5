#include "platform/x11/X11Clipboard.h"

#include "platform/x11/X11Connection.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace {

template <typename Xcb> using Owned = X11Connection::Owned<Xcb>;

struct Atoms
{
    xcb_atom_t clipboard, targets, multiple, timestamp, saveTargets, deleteTarget, incr;
};

// Answers about the selection itself, not formats of its content.
bool isProtocolTarget(const Atoms& atoms, xcb_atom_t target)
{
    const xcb_atom_t protocol[] = {atoms.targets,     atoms.multiple,     atoms.timestamp,
                                   atoms.saveTargets, atoms.deleteTarget, atoms.incr};
    return target == XCB_NONE || std::ranges::find(protocol, target) != std::end(protocol);
}

std::vector<xcb_atom_t> intern(xcb_connection_t* xcb, const std::vector<std::string_view>& names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const std::string_view name : names)
        cookies.push_back(xcb_intern_atom(xcb, 0, name.size(), name.data()));
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const Owned<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(xcb, cookie, nullptr)};
        atoms.push_back(reply ? reply->atom : XCB_NONE);
    }
    return atoms;
}

std::vector<std::string> namesOf(xcb_connection_t* xcb, const std::vector<xcb_atom_t>& atoms)
{
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (const xcb_atom_t atom : atoms)
        cookies.push_back(xcb_get_atom_name(xcb, atom));
    std::vector<std::string> names;
    for (const xcb_get_atom_name_cookie_t cookie : cookies) {
        const Owned<xcb_get_atom_name_reply_t> reply{xcb_get_atom_name_reply(xcb, cookie, nullptr)};
        names.emplace_back(reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                               xcb_get_atom_name_name_length(reply.get()))
                                 : std::string());
    }
    return names;
}

int typeOf(const xcb_generic_event_t& event)
{
    return event.response_type & ~0x80;
}

xcb_window_t createWindow(xcb_connection_t* xcb, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(xcb);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    return window;
}

struct Property
{
    xcb_atom_t type = XCB_NONE;
    int unit = 8;
    std::vector<char> bytes;
};

// 4 MiB a request: a big format in few round trips, and no reply larger than that.
constexpr uint32_t kWordsARequest = 1 << 20;

// The size of a property, without its bytes: a format past the cap is never read.
std::optional<std::pair<xcb_atom_t, std::size_t>> sizeOf(xcb_connection_t* xcb, xcb_window_t window,
                                                         xcb_atom_t property)
{
    const Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        xcb, xcb_get_property(xcb, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr)};
    if (!reply)
        return std::nullopt;
    return std::pair{reply->type, std::size_t{reply->bytes_after}};
}

// Reads the property whole and deletes it: for a format sent in pieces the deletion is what
// tells the owner to send the next.
std::optional<Property> takeProperty(xcb_connection_t* xcb, xcb_window_t window,
                                     xcb_atom_t property)
{
    Property value;
    for (uint32_t offset = 0;;) {
        const Owned<xcb_get_property_reply_t> piece{xcb_get_property_reply(
            xcb,
            xcb_get_property(xcb, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset,
                             kWordsARequest),
            nullptr)};
        if (!piece)
            return std::nullopt;
        const int length = xcb_get_property_value_length(piece.get());
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(piece.get()));
        value.type = piece->type;
        value.unit = piece->format == 0 ? 8 : piece->format;
        value.bytes.insert(value.bytes.end(), bytes, bytes + length);
        if (piece->bytes_after == 0)
            return value;
        offset += length / 4;
    }
}

class Reading;
class Serving;

// The process's one connection for the clipboard, its events read by the event loop and
// handed to the copy under way and to what we serve.
struct Link
{
    std::unique_ptr<X11Connection> connection;
    Atoms atoms{};
    Reading* reading = nullptr;
    std::unique_ptr<Serving> serving;

    xcb_connection_t* xcb() const { return connection->get(); }
    void onEvent(const xcb_generic_event_t& event);
};

Link* sharedLink();

// One copy: TARGETS first, then every format at once, each into a property of its own name on
// a window of the copy's own, so that no late answer lands in another copy.
class Reading : public ClipboardCopy
{
public:
    explicit Reading(Link& link) : link_(link)
    {
        window_ = createWindow(link.xcb(), link.connection->root());
        const Owned<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
            link.xcb(), xcb_get_selection_owner(link.xcb(), link.atoms.clipboard), nullptr)};
        content_.hadOwner = owner && owner->owner != XCB_NONE;
        if (content_.hadOwner) {
            ask(link.atoms.targets);
            askedTargets_ = true;
        }
        xcb_flush(link.xcb());
        link.reading = this;
        // Events read while we waited for the owner's name are queued, not announced again.
        link.connection->dispatchQueued();
    }

    ~Reading() override
    {
        if (link_.reading == this)
            link_.reading = nullptr;
        xcb_destroy_window(link_.xcb(), window_);
        xcb_flush(link_.xcb());
        content_.wipe();
    }

    bool finished() const override
    {
        return link_.connection->broken() ||
               (!askedTargets_ || (targetsCame_ && awaited_.empty() && pieces_.empty()));
    }

    ClipboardContent take() override
    {
        ClipboardContent taken = std::move(content_);
        taken.formats.clear();
        for (std::optional<ClipboardFormat>& slot : slots_) {
            if (slot)
                taken.formats.push_back(std::move(*slot));
        }
        slots_.clear();
        taken.unanswered += static_cast<int>(awaited_.size() + pieces_.size());
        if (askedTargets_ && !targetsCame_)
            taken.unanswered += 1;
        awaited_.clear();
        pieces_.clear();
        content_ = {};
        return taken;
    }

    void onEvent(const xcb_generic_event_t& event)
    {
        if (typeOf(event) == XCB_SELECTION_NOTIFY)
            onAnswer(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
        else if (typeOf(event) == XCB_PROPERTY_NOTIFY)
            onPiece(reinterpret_cast<const xcb_property_notify_event_t&>(event));
    }

private:
    void ask(xcb_atom_t target)
    {
        xcb_convert_selection(link_.xcb(), window_, link_.atoms.clipboard, target, target,
                              XCB_CURRENT_TIME);
    }

    void onAnswer(const xcb_selection_notify_event_t& answer)
    {
        if (answer.requestor != window_ || answer.selection != link_.atoms.clipboard)
            return;
        if (answer.target == link_.atoms.targets) {
            if (!targetsCame_)
                onTargets(answer.property);
            return;
        }
        if (!awaited_.contains(answer.target))
            return;
        awaited_.erase(answer.target);
        if (answer.property == XCB_NONE)
            return; // the owner has no such format after all
        const auto size = sizeOf(link_.xcb(), window_, answer.property);
        if (size && size->first == link_.atoms.incr) {
            xcb_delete_property(link_.xcb(), window_, answer.property);
            pieces_.emplace(answer.property, Property{});
        } else if (!size || kept() + size->second > kClipboardCopyCap) {
            xcb_delete_property(link_.xcb(), window_, answer.property);
            ++content_.overCap;
        } else if (std::optional<Property> value =
                       takeProperty(link_.xcb(), window_, answer.property)) {
            keep(answer.target, std::move(*value));
        }
        xcb_flush(link_.xcb());
    }

    void onTargets(xcb_atom_t property)
    {
        targetsCame_ = true;
        const std::optional<Property> list =
            property == XCB_NONE ? std::nullopt : takeProperty(link_.xcb(), window_, property);
        if (!list)
            return;
        std::vector<xcb_atom_t> offered(list->bytes.size() / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), list->bytes.data(), offered.size() * sizeof(xcb_atom_t));
        std::vector<xcb_atom_t> formats;
        for (const xcb_atom_t target : offered) {
            if (!isProtocolTarget(link_.atoms, target) &&
                std::ranges::find(formats, target) == formats.end())
                formats.push_back(target);
        }
        names_.clear();
        const std::vector<std::string> names = namesOf(link_.xcb(), formats);
        slots_.assign(formats.size(), std::nullopt);
        for (std::size_t i = 0; i < formats.size(); ++i) {
            slotOf_[formats[i]] = i;
            names_[formats[i]] = names[i];
            awaited_.insert(formats[i]);
            ask(formats[i]);
        }
        xcb_flush(link_.xcb());
    }

    void onPiece(const xcb_property_notify_event_t& change)
    {
        const auto whole = pieces_.find(change.atom);
        if (change.window != window_ || change.state != XCB_PROPERTY_NEW_VALUE ||
            whole == pieces_.end())
            return;
        std::optional<Property> piece = takeProperty(link_.xcb(), window_, change.atom);
        xcb_flush(link_.xcb());
        if (!piece || piece->type == XCB_NONE)
            return;
        Property& value = whole->second;
        if (piece->bytes.empty()) {
            value.type = piece->type;
            value.unit = piece->unit;
            Property done = std::move(value);
            pieces_.erase(whole);
            keep(change.atom, std::move(done));
            return;
        }
        if (kept() + inPieces() + piece->bytes.size() > kClipboardCopyCap) {
            // The owner waits for a deletion that does not come; the window's end frees it.
            pieces_.erase(whole);
            ++content_.overCap;
            return;
        }
        value.bytes.insert(value.bytes.end(), piece->bytes.begin(), piece->bytes.end());
    }

    void keep(xcb_atom_t target, Property value)
    {
        if (kept() + value.bytes.size() > kClipboardCopyCap) {
            ++content_.overCap;
            return;
        }
        const std::vector<std::string> type = namesOf(link_.xcb(), {value.type});
        keptBytes_ += value.bytes.size();
        slots_[slotOf_.at(target)] =
            ClipboardFormat{names_[target], type.front(), value.unit, std::move(value.bytes)};
    }

    std::size_t kept() const { return keptBytes_; }

    std::size_t inPieces() const
    {
        std::size_t total = 0;
        for (const auto& [property, value] : pieces_)
            total += value.bytes.size();
        return total;
    }

    Link& link_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    ClipboardContent content_;
    bool askedTargets_ = false;
    bool targetsCame_ = false;
    std::set<xcb_atom_t> awaited_;
    std::map<xcb_atom_t, Property> pieces_; // INCR answers under way
    std::map<xcb_atom_t, std::size_t> slotOf_;
    std::map<xcb_atom_t, std::string> names_;
    std::vector<std::optional<ClipboardFormat>> slots_; // in the owner's order
    std::size_t keptBytes_ = 0;
};

// A format bigger than this goes in pieces (INCR), as requestors expect of big answers.
constexpr std::size_t kWholeAnswer = std::size_t{1} << 20;

// The clipboard owned with a content of ours, every format served as it was copied.
class Serving
{
public:
    Serving(Link& link, ClipboardContent content, std::function<void()> lost)
        : link_(link), content_(std::move(content)), lost_(std::move(lost))
    {
        window_ = createWindow(link.xcb(), link.connection->root());
        std::vector<std::string_view> names;
        for (const ClipboardFormat& format : content_.formats) {
            names.push_back(format.target);
            names.push_back(format.type);
        }
        const std::vector<xcb_atom_t> atoms = intern(link.xcb(), names);
        for (std::size_t i = 0; i < content_.formats.size(); ++i)
            served_.push_back({atoms[2 * i], atoms[2 * i + 1]});
    }

    ~Serving()
    {
        content_.wipe();
        xcb_destroy_window(link_.xcb(), window_);
        xcb_flush(link_.xcb());
    }

    bool own()
    {
        xcb_set_selection_owner(link_.xcb(), window_, link_.atoms.clipboard, XCB_CURRENT_TIME);
        const Owned<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
            link_.xcb(), xcb_get_selection_owner(link_.xcb(), link_.atoms.clipboard), nullptr)};
        link_.connection->dispatchQueued();
        return owner && owner->owner == window_;
    }

    const ClipboardContent& content() const { return content_; }

    // True once the clipboard is another's: the caller then ends this.
    bool onEvent(const xcb_generic_event_t& event)
    {
        switch (typeOf(event)) {
        case XCB_SELECTION_CLEAR: {
            const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
            return clear.owner == window_ && clear.selection == link_.atoms.clipboard;
        }
        case XCB_SELECTION_REQUEST:
            answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
            break;
        case XCB_PROPERTY_NOTIFY:
            nextPiece(reinterpret_cast<const xcb_property_notify_event_t&>(event));
            break;
        default:
            break;
        }
        return false;
    }

    void lost()
    {
        if (lost_)
            lost_();
    }

private:
    struct Served
    {
        xcb_atom_t target, type;
    };
    struct Transfer
    {
        xcb_window_t requestor;
        xcb_atom_t property;
        std::size_t format;
        std::size_t sent = 0;
        bool ended = false;
    };

    void answer(const xcb_selection_request_event_t& request)
    {
        if (request.owner != window_ || request.selection != link_.atoms.clipboard)
            return;
        // An obsolete requestor names no property: the target's name serves.
        const xcb_atom_t property =
            request.property == XCB_NONE ? request.target : request.property;
        const bool given = request.target == link_.atoms.targets ? giveTargets(request, property)
                                                                 : giveFormat(request, property);
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = given ? property : XCB_NONE;
        xcb_send_event(link_.xcb(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(link_.xcb());
    }

    bool giveTargets(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        std::vector<xcb_atom_t> targets{link_.atoms.targets};
        for (const Served& format : served_)
            targets.push_back(format.target);
        xcb_change_property(link_.xcb(), XCB_PROP_MODE_REPLACE, request.requestor, property,
                            XCB_ATOM_ATOM, 32, targets.size(), targets.data());
        return true;
    }

    bool giveFormat(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        const auto found = std::ranges::find(served_, request.target, &Served::target);
        if (found == served_.end())
            return false;
        const std::size_t index = found - served_.begin();
        const ClipboardFormat& format = content_.formats[index];
        if (format.bytes.size() <= kWholeAnswer) {
            put(request.requestor, property, index, 0, format.bytes.size());
            return true;
        }
        // The requestor deletes each piece once read: its window must tell us.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(link_.xcb(), request.requestor, XCB_CW_EVENT_MASK, &events);
        const auto size = static_cast<uint32_t>(format.bytes.size());
        xcb_change_property(link_.xcb(), XCB_PROP_MODE_REPLACE, request.requestor, property,
                            link_.atoms.incr, 32, 1, &size);
        transfers_.push_back({request.requestor, property, index});
        return true;
    }

    void put(xcb_window_t requestor, xcb_atom_t property, std::size_t index, std::size_t from,
             std::size_t length)
    {
        const ClipboardFormat& format = content_.formats[index];
        const int itemBytes = format.unit / 8;
        xcb_change_property(link_.xcb(), XCB_PROP_MODE_REPLACE, requestor, property,
                            served_[index].type, format.unit, length / itemBytes,
                            format.bytes.data() + from);
    }

    void nextPiece(const xcb_property_notify_event_t& change)
    {
        if (change.state != XCB_PROPERTY_DELETE)
            return;
        const auto transfer = std::ranges::find_if(transfers_, [&](const Transfer& t) {
            return t.requestor == change.window && t.property == change.atom;
        });
        if (transfer == transfers_.end())
            return;
        if (transfer->ended) {
            transfers_.erase(transfer);
            return;
        }
        const std::size_t size = content_.formats[transfer->format].bytes.size();
        const std::size_t length = std::min(kWholeAnswer, size - transfer->sent);
        put(transfer->requestor, transfer->property, transfer->format, transfer->sent, length);
        transfer->sent += length;
        transfer->ended = length == 0; // the empty piece says the answer is whole
        xcb_flush(link_.xcb());
    }

    Link& link_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    ClipboardContent content_;
    std::function<void()> lost_;
    std::vector<Served> served_;
    std::vector<Transfer> transfers_;
};

void Link::onEvent(const xcb_generic_event_t& event)
{
    if (reading != nullptr)
        reading->onEvent(event);
    if (serving && serving->onEvent(event)) {
        const std::unique_ptr<Serving> ended = std::move(serving);
        ended->lost();
    }
}

Link* sharedLink()
{
    static std::unique_ptr<Link> link;
    if (link && link->connection->broken() && link->reading == nullptr)
        link.reset();
    if (link)
        return link.get();
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection || connection->root() == XCB_WINDOW_NONE)
        return nullptr;
    const std::vector<xcb_atom_t> atoms =
        intern(connection->get(),
               {"CLIPBOARD", "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR"});
    if (std::ranges::find(atoms, xcb_atom_t{XCB_NONE}) != atoms.end())
        return nullptr;
    link = std::make_unique<Link>();
    link->connection = std::move(connection);
    link->atoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]};
    Link* raw = link.get();
    raw->connection->listen([raw](const xcb_generic_event_t& event) { raw->onEvent(event); });
    return raw;
}

} // namespace

std::unique_ptr<ClipboardCopy> X11Clipboard::copy()
{
    Link* link = sharedLink();
    if (link == nullptr || link->reading != nullptr)
        return nullptr;
    return std::make_unique<Reading>(*link);
}

bool X11Clipboard::serve(ClipboardContent content, std::function<void()> lost)
{
    Link* link = sharedLink();
    if (link == nullptr)
        return false;
    // The content we served before is let go first: it is never kept beside the new one.
    link->serving.reset();
    if (!content.hadOwner) {
        xcb_set_selection_owner(link->xcb(), XCB_NONE, link->atoms.clipboard, XCB_CURRENT_TIME);
        xcb_flush(link->xcb());
        return true;
    }
    auto serving = std::make_unique<Serving>(*link, std::move(content), std::move(lost));
    if (!serving->own())
        return false;
    link->serving = std::move(serving);
    return true;
}

const ClipboardContent* X11Clipboard::served()
{
    Link* link = sharedLink();
    return link != nullptr && link->serving ? &link->serving->content() : nullptr;
}
