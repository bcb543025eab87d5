#pragma once

#include <cstdint>
#include <optional>

// Whether the process holds the master side of a pseudo-terminal open: a terminal emulator, or
// a program with a terminal inside it. Nothing where its descriptors cannot be read (another
// user's process, no /proc).
std::optional<bool> holdsTerminalMaster(std::int64_t processId);
