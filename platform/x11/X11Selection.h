#pragma once

#include <QString>

#include <chrono>
#include <optional>

// The CLIPBOARD selection's text on X11, exactly as its owner gives it, asked of the owner
// over a connection of our own. Nothing where the clipboard has no owner, holds no text, or
// its owner has not answered by `deadline`, which all of its answers share.
namespace X11Selection {

std::optional<QString> clipboardText(std::chrono::steady_clock::time_point deadline);

} // namespace X11Selection
