#pragma once

#include <cstdint>
#include <optional>

// Whether the process holds the master side of a pseudo-terminal open, itself or through a
// helper of its own program that it started: a terminal emulator, or a program with a terminal
// inside it (an editor's terminal panel, run in the editor or by a helper of the editor's).
// Nothing where its descriptors cannot be read (another user's process, no /proc).
std::optional<bool> holdsTerminalMaster(std::int64_t processId);
