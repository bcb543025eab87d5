#pragma once

#include "conversion/repair/LayoutRepair.h"
#include "conversion/repair/LookalikeRepair.h"
#include "conversion/rules/RuleSets.h"
#include "conversion/schemes/Scheme.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The modes of conversion, once: viralon-convert's MODE, its usage and its dispatch, and the
// system-wide actions of viralon (their shortcuts, menu, settings and --convert-selection) all
// read this table. A new mode is a row here and the function it converts with.
namespace viralon::modes {

// Which rules of a transliteration scheme a mode converts by, if any.
enum class SchemeSide
{
    None,
    ToLatin,
    ToCyrillic, // only the schemes that convert back have them
};

// A mode that is also an action on the selected text of any program.
struct ShortcutAction
{
    std::size_t place;              // in the tray menu and the settings, from 0
    std::string_view defaultKeys;   // in QKeySequence's portable text; empty for none
    std::string_view whenUnchanged; // the mode run instead where this one changes nothing
};

struct Mode
{
    std::string_view name;  // as typed: viralon-convert's MODE, --convert-selection's ACTION
    std::string_view title; // as a menu shows it
    std::string_view usage; // for viralon-convert --help, its lines without their indent
    SchemeSide scheme;
    const RuleSet& (*rules)();                       // a rule mode's rules without a scheme
    std::unique_ptr<repair::WordRepair> (*repair)(); // or a word-by-word repair
    std::optional<ShortcutAction> action;
};

// In the order viralon-convert --help lists them.
inline constexpr Mode kModes[] = {
    {.name = "to-latin",
     .title = "To Latin",
     .usage = R"(Cyrillic to Latin letters            ("Привет" -> "Privet"))",
     .scheme = SchemeSide::ToLatin,
     .rules = CyrillicToLatin,
     .repair = nullptr,
     .action = ShortcutAction{2, "Ctrl+Pause", {}}},
    {.name = "to-cyrillic",
     .title = "To Cyrillic",
     .usage = R"(Latin letters back to Cyrillic       ("Privet" -> "Привет"))",
     .scheme = SchemeSide::ToCyrillic,
     .rules = LatinToCyrillic,
     .repair = nullptr,
     .action = ShortcutAction{3, "Ctrl+Shift+Pause", {}}},
    {.name = "swap-layout",
     .title = "Swap the layout",
     .usage = "text typed on the wrong keyboard layout: QWERTY keys and the\n"
              R"(Russian letters on the same keys, both ways ("Ghbdtn" -> "Привет"))",
     .scheme = SchemeSide::None,
     .rules = LayoutSwap,
     .repair = nullptr,
     .action = ShortcutAction{1, "Shift+Pause", {}}},
    // The user asked for a change: where no word looks mistyped, the whole text is swapped.
    {.name = "fix-layout",
     .title = "Fix the layout",
     .usage = "only the words typed on the wrong layout, judged word by word\n"
              R"(with the words around ("Привет, rfr ltkf?" -> "Привет, как дела?"))",
     .scheme = SchemeSide::None,
     .rules = nullptr,
     .repair = repair::makeLayoutRepair,
     .action = ShortcutAction{0, "Pause", "swap-layout"}},
    {.name = "fix-lookalikes",
     .title = "Fix the look-alikes",
     .usage = "Latin letters that look Cyrillic in Cyrillic words, and the other\n"
              R"(way round ("Aнaпa" with Latin A and a -> "Анапа"))",
     .scheme = SchemeSide::None,
     .rules = nullptr,
     .repair = repair::makeLookalikeRepair,
     .action = std::nullopt},
};

inline constexpr std::size_t kActionCount = static_cast<std::size_t>(
    std::count_if(std::begin(kModes), std::end(kModes), [](const Mode& m) { return m.action; }));

// The mode that is the action at `place` in the menu.
constexpr const Mode& actionAt(std::size_t place)
{
    for (const Mode& mode : kModes) {
        if (mode.action && mode.action->place == place)
            return mode;
    }
    std::abort(); // never: Modes.cpp checks that the places run 0, 1, ... without a gap
}

// The mode of that name, or null.
const Mode* modeNamed(std::string_view name);

// The names of the modes that `which` chooses (all without it), in the table's order.
std::vector<std::string_view> namesOf(bool (*which)(const Mode&) = nullptr);
// The names of the actions, in the menu's order.
std::vector<std::string_view> actionNames();
// "a, b or c" with `last` = " or ", "a and b" with " and ".
std::string listed(const std::vector<std::string_view>& names, std::string_view last);

// The scheme's rules for the mode, or null where the scheme has none for it (the way back
// of a scheme that does not convert back) or the mode takes no scheme.
const RuleSet* schemeRules(const Mode& mode, const Scheme& scheme);

// A whole text converted by the mode: by the scheme's rules where one is given, else by the
// mode's own rules or repair. The scheme must serve the mode.
std::string convert(const Mode& mode, std::string_view text, const Scheme* scheme = nullptr);

} // namespace viralon::modes
