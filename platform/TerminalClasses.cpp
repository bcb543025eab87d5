#include "platform/TerminalClasses.h"

#include <QStringList>

#include <array>
#include <string_view>

namespace {

// The common terminal emulators, as they name their windows' class or instance.
constexpr std::array<std::string_view, 16> kTerminals{
    "xterm",     "uxterm",     "gnome-terminal", "konsole",     "xfce4-terminal", "tilix",
    "alacritty", "kitty",      "terminator",     "urxvt",       "rxvt",           "st",
    "qterminal", "lxterminal", "mate-terminal",  "terminology",
};

// "gnome-terminal-server" and "st-256color" are the same programs under a longer name.
bool namesTerminal(const QString& name)
{
    for (const std::string_view terminal : kTerminals) {
        const QString known = QString::fromLatin1(terminal.data(), terminal.size());
        if (name == known || name.startsWith(known + QLatin1Char('-')))
            return true;
    }
    return false;
}

} // namespace

bool isTerminalClass(const QString& windowClass)
{
    const QStringList names = windowClass.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (namesTerminal(name))
            return true;
    }
    return false;
}
