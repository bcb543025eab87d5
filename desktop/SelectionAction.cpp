#include "desktop/SelectionAction.h"

#include "conversion/StreamConverter.h"
#include "conversion/repair/LayoutRepair.h"
#include "conversion/rules/RuleSets.h"
#include "conversion/schemes/Schemes.h"

namespace {

struct ActionRow
{
    SelectionAction action;
    std::string_view name;
    const char* title;
};

constexpr std::array<ActionRow, 4> kActionRows{{
    {SelectionAction::FixLayout, "fix-layout", "Fix the layout"},
    {SelectionAction::SwapLayout, "swap-layout", "Swap the layout"},
    {SelectionAction::ToLatin, "to-latin", "To Latin"},
    {SelectionAction::ToCyrillic, "to-cyrillic", "To Cyrillic"},
}};

const ActionRow& rowOf(SelectionAction action)
{
    return kActionRows[static_cast<std::size_t>(action)];
}

std::string convertWith(const viralon::RuleSet& rules, std::string_view text)
{
    viralon::StreamConverter converter(rules);
    std::string result(converter.feed(text));
    result += converter.finish();
    return result;
}

const viralon::Scheme& schemeOrDefault(std::string_view name)
{
    if (const viralon::Scheme* scheme = viralon::findScheme(name))
        return *scheme;
    return *viralon::findScheme(viralon::kDefaultScheme);
}

const viralon::RuleSet& toCyrillicRules(std::string_view schemeName)
{
    if (const viralon::RuleSet* back = schemeOrDefault(schemeName).toCyrillic())
        return *back;
    return *schemeOrDefault(viralon::kDefaultScheme).toCyrillic();
}

std::string convertUtf8(SelectionAction action, std::string_view text, std::string_view scheme)
{
    switch (action) {
    case SelectionAction::FixLayout: {
        // The user asked for a change: where no word looks mistyped, the whole text is swapped.
        std::string repaired = viralon::repair::fixLayout(text);
        return repaired != text ? repaired : convertWith(viralon::LayoutSwap(), text);
    }
    case SelectionAction::SwapLayout:
        return convertWith(viralon::LayoutSwap(), text);
    case SelectionAction::ToLatin:
        return convertWith(schemeOrDefault(scheme).toLatin(), text);
    case SelectionAction::ToCyrillic:
        return convertWith(toCyrillicRules(scheme), text);
    }
    return std::string(text);
}

} // namespace

std::string_view actionName(SelectionAction action)
{
    return rowOf(action).name;
}

std::optional<SelectionAction> actionNamed(std::string_view name)
{
    for (const ActionRow& row : kActionRows) {
        if (row.name == name)
            return row.action;
    }
    return std::nullopt;
}

QString actionTitle(SelectionAction action)
{
    return QString::fromUtf8(rowOf(action).title);
}

QString convertText(SelectionAction action, const QString& text, std::string_view scheme)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string result =
        convertUtf8(action, std::string_view(utf8.constData(), utf8.size()), scheme);
    return QString::fromUtf8(result.data(), static_cast<qsizetype>(result.size()));
}
