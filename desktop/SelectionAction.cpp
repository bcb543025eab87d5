#include "desktop/SelectionAction.h"

#include "conversion/schemes/Schemes.h"

namespace modes = viralon::modes;

namespace {

// The names in the enum say which catalogue rows they stand for.
constexpr bool named(SelectionAction action, std::string_view name)
{
    return modes::actionAt(static_cast<std::size_t>(action)).name == name;
}
static_assert(named(SelectionAction::FixLayout, "fix-layout"));
static_assert(named(SelectionAction::SwapLayout, "swap-layout"));
static_assert(named(SelectionAction::ToLatin, "to-latin"));
static_assert(named(SelectionAction::ToCyrillic, "to-cyrillic"));

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The scheme the action converts by: the one named where it serves the mode, else the
// default; none for a mode that takes no scheme.
const viralon::Scheme* schemeFor(const modes::Mode& mode, std::string_view name)
{
    if (mode.scheme == modes::SchemeSide::None)
        return nullptr;
    const viralon::Scheme* named = viralon::findScheme(name);
    if (named != nullptr && modes::schemeRules(mode, *named) != nullptr)
        return named;
    return viralon::findScheme(viralon::kDefaultScheme);
}

std::string convertUtf8(const modes::Mode& mode, std::string_view text, std::string_view scheme)
{
    std::string result = modes::convert(mode, text, schemeFor(mode, scheme));
    // The user asked for a change: where this mode finds none, its stand-in converts.
    if (result == text && !mode.action->whenUnchanged.empty())
        return modes::convert(*modes::modeNamed(mode.action->whenUnchanged), text);
    return result;
}

} // namespace

const modes::Mode& actionMode(SelectionAction action)
{
    return modes::actionAt(static_cast<std::size_t>(action));
}

std::string_view actionName(SelectionAction action)
{
    return actionMode(action).name;
}

std::optional<SelectionAction> actionNamed(std::string_view name)
{
    for (const SelectionAction action : kSelectionActions) {
        if (actionName(action) == name)
            return action;
    }
    return std::nullopt;
}

QString actionTitle(SelectionAction action)
{
    return fromView(actionMode(action).title);
}

QString actionList()
{
    return QString::fromStdString(modes::listed(modes::actionNames(), " or "));
}

std::string schemeRefusal(SelectionAction action, std::string_view scheme)
{
    const viralon::Scheme* found = viralon::findScheme(scheme);
    if (found == nullptr)
        return "unknown scheme '" + std::string(scheme) +
               "' (see 'viralon-convert --list-schemes')";
    const modes::Mode& mode = actionMode(action);
    if (mode.scheme != modes::SchemeSide::None && modes::schemeRules(mode, *found) == nullptr)
        return "the scheme '" + std::string(scheme) + "' does not convert back to Cyrillic";
    return {};
}

std::string namedSchemeRefusal(SelectionAction action, std::string_view scheme)
{
    if (std::string refused = schemeRefusal(action, scheme); !refused.empty())
        return refused;
    if (actionMode(action).scheme == modes::SchemeSide::None)
        return "the action '" + std::string(actionName(action)) + "' takes no scheme";
    return {};
}

QString convertText(SelectionAction action, const QString& text, std::string_view scheme)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string result =
        convertUtf8(actionMode(action), std::string_view(utf8.constData(), utf8.size()), scheme);
    return QString::fromUtf8(result.data(), static_cast<qsizetype>(result.size()));
}
