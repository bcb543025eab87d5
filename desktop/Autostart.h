#pragma once

#include <QString>

// The entry in the user's autostart folder that starts the program in the background at
// login, as the XDG autostart rules read it.
namespace Autostart {

// $XDG_CONFIG_HOME/autostart/viralon.desktop; $HOME/.config in place of $XDG_CONFIG_HOME when
// that is unset or not an absolute path.
QString entryPath();

// Whether the entry is there, starts this program and is not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false).
bool enabled();

// Writes the entry, which runs `programPath --background`, or removes it. Returns why that
// could not be done, in one line, or empty. An entry of that name that does not start this
// program is left as it is: switching off then succeeds, switching on fails.
QString setEnabled(bool on, const QString& programPath);

} // namespace Autostart
