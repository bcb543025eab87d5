#include "modes/Modes.h"

#include "conversion/StreamConverter.h"
#include "conversion/repair/Whole.h"

namespace viralon::modes {

namespace {

// Every action has its own place, and the places run 0, 1, ... without a gap.
constexpr bool actionsPlaced()
{
    for (std::size_t place = 0; place < kActionCount; ++place) {
        std::size_t found = 0;
        for (const Mode& mode : kModes)
            found += mode.action && mode.action->place == place ? 1 : 0;
        if (found != 1)
            return false;
    }
    return true;
}
static_assert(actionsPlaced(), "each action needs a place of its own in the menu");

// That a mode converts by rules or by a repair, not both, is a test's (tests/modes): GCC
// does not take a function's address as a constant under the sanitizers.

// An action's stand-in is a mode of the table that needs no scheme.
constexpr bool standInsExist()
{
    return std::all_of(std::begin(kModes), std::end(kModes), [](const Mode& m) {
        return !m.action || m.action->whenUnchanged.empty() ||
               std::any_of(std::begin(kModes), std::end(kModes), [&](const Mode& other) {
                   return other.name == m.action->whenUnchanged && other.scheme == SchemeSide::None;
               });
    });
}
static_assert(standInsExist(), "an action's stand-in must be a mode that takes no scheme");

} // namespace

const Mode* modeNamed(std::string_view name)
{
    for (const Mode& mode : kModes) {
        if (mode.name == name)
            return &mode;
    }
    return nullptr;
}

std::vector<std::string_view> namesOf(bool (*which)(const Mode&))
{
    std::vector<std::string_view> names;
    for (const Mode& mode : kModes) {
        if (which == nullptr || which(mode))
            names.push_back(mode.name);
    }
    return names;
}

std::vector<std::string_view> actionNames()
{
    std::vector<std::string_view> names;
    for (std::size_t place = 0; place < kActionCount; ++place)
        names.push_back(actionAt(place).name);
    return names;
}

std::string listed(const std::vector<std::string_view>& names, std::string_view last)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? last : std::string_view(", ");
        text += names[i];
    }
    return text;
}

const RuleSet* schemeRules(const Mode& mode, const Scheme& scheme)
{
    switch (mode.scheme) {
    case SchemeSide::ToLatin:
        return &scheme.toLatin();
    case SchemeSide::ToCyrillic:
        return scheme.toCyrillic();
    case SchemeSide::None:
        break;
    }
    return nullptr;
}

std::string convert(const Mode& mode, std::string_view text, const Scheme* scheme)
{
    if (mode.repair != nullptr)
        return repair::throughWhole(*mode.repair(), text);
    const RuleSet& rules = scheme != nullptr ? *schemeRules(mode, *scheme) : mode.rules();
    StreamConverter converter(rules);
    std::string result(converter.feed(text));
    result += converter.finish();
    return result;
}

} // namespace viralon::modes
