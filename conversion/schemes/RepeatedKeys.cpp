#include "conversion/schemes/RepeatedKeys.h"

#include "conversion/Letters.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace viralon {

namespace {

using Json = nlohmann::json;

// An iterator over the text that notes the last byte the parser has read: nlohmann's SAX
// interface hands over a key without saying where it stands.
class NotingIterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    NotingIterator() = default;
    NotingIterator(const char* at, const char** lastRead) : at_(at), lastRead_(lastRead) {}

    reference operator*() const
    {
        *lastRead_ = at_;
        return *at_;
    }
    NotingIterator& operator++()
    {
        ++at_;
        return *this;
    }
    NotingIterator operator++(int)
    {
        NotingIterator before = *this;
        ++at_;
        return before;
    }
    bool operator==(const NotingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_ = nullptr;
    const char** lastRead_ = nullptr;
};

// Lines and columns of places met in order from the start of the text.
class PlaceCounter
{
public:
    explicit PlaceCounter(std::string_view text) : text_(text)
    {
        // A byte order mark, which the parser skips, is no column an editor shows.
        if (text.starts_with("\xEF\xBB\xBF"))
            counted_ = 3;
    }

    TextPlace at(std::size_t offset)
    {
        for (; counted_ < offset; ++counted_) {
            const auto byte = static_cast<unsigned char>(text_[counted_]);
            if (byte == '\n') {
                ++line_;
                charactersBefore_ = 0;
            } else if ((byte & 0xC0) != 0x80) {
                ++charactersBefore_; // a continuation byte is part of the character before
            }
        }
        return {line_, charactersBefore_ + 1};
    }

private:
    std::string_view text_;
    std::size_t counted_ = 0;
    std::size_t line_ = 1;
    std::size_t charactersBefore_ = 0; // on this line, up to counted_
};

// The opening quote of the key whose closing quote is the last '"' at or before `lastRead`:
// inside a string every quote has an odd number of backslashes before it.
std::size_t keyStart(std::string_view text, std::size_t lastRead)
{
    std::size_t closing = text.rfind('"', lastRead);
    for (std::size_t at = closing; at-- > 0;) {
        if (text[at] != '"')
            continue;
        std::size_t backslashes = 0;
        while (backslashes < at && text[at - 1 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return at;
    }
    return 0;
}

class RepeatFinder : public nlohmann::json_sax<Json>
{
public:
    RepeatFinder(std::string_view text, std::span<const std::string_view> caseBlindTables)
        : text_(text), places_(text), caseBlindTables_(caseBlindTables)
    {
    }

    const char* lastRead = nullptr;
    std::optional<RepeatedKey> found;

    bool start_object(std::size_t) override
    {
        Container object;
        if (containers_.empty()) {
            object.checked = true;
        } else if (containers_.size() == 1) {
            object.checked = true;
            object.table = containers_.back().lastKey;
            object.caseBlind = std::find(caseBlindTables_.begin(), caseBlindTables_.end(),
                                         object.table) != caseBlindTables_.end();
        }
        containers_.push_back(std::move(object));
        return true;
    }

    bool key(string_t& key) override
    {
        Container& object = containers_.back();
        object.lastKey = key;
        if (!object.checked)
            return true;
        const TextPlace place =
            places_.at(keyStart(text_, static_cast<std::size_t>(lastRead - text_.data())));
        const std::string name = object.caseBlind ? letters::smallLetters(key) : key;
        const auto [earlier, isNew] = object.seen.try_emplace(name, Seen{key, place});
        if (isNew)
            return true;
        found = RepeatedKey{object.table, key, place, earlier->second.key, earlier->second.place};
        return false;
    }

    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override
    {
        containers_.push_back({});
        return true;
    }
    bool end_array() override { return leave(); }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // The text has been parsed once already; a fault here is reported there.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    struct Seen
    {
        std::string key;
        TextPlace place;
    };
    struct Container
    {
        bool checked = false;   // a table whose repeated keys are looked for
        bool caseBlind = false; // its keys are compared in small letters
        std::string table;
        std::string lastKey;
        std::map<std::string, Seen> seen;
    };

    bool leave()
    {
        containers_.pop_back();
        return true;
    }

    std::string_view text_;
    PlaceCounter places_;
    std::span<const std::string_view> caseBlindTables_;
    std::vector<Container> containers_;
};

} // namespace

std::optional<RepeatedKey> findRepeatedKey(std::string_view json,
                                           std::span<const std::string_view> caseBlindTables)
{
    RepeatFinder finder(json, caseBlindTables);
    const char* const start = json.data();
    Json::sax_parse(NotingIterator(start, &finder.lastRead),
                    NotingIterator(start + json.size(), &finder.lastRead), &finder);
    return std::move(finder.found);
}

} // namespace viralon
