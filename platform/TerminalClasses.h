#pragma once

#include <QString>

// Whether a window class ("xterm", "Gnome-terminal", "st-256color") names a terminal emulator:
// a window where Ctrl+C interrupts the program running in it, and Ctrl+V is no paste.
bool isTerminalClass(const QString& windowClass);
