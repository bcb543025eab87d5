#pragma once

#include "platform/ClipboardContent.h"

#include <functional>
#include <memory>

// The CLIPBOARD selection on X11 byte for byte, over a connection of our own whose events the
// event loop reads: a copy asks the owner for all its formats at once and never blocks on it,
// and serving gives back exactly the targets, types and bytes the owner gave.
namespace X11Clipboard {

// Null where the X server cannot be reached.
std::unique_ptr<ClipboardCopy> copy();
// Owns the clipboard with `content` until another program takes it, then wipes it and calls
// `lost`. False where the clipboard could not be taken.
bool serve(ClipboardContent content, std::function<void()> lost);
// What we serve now; null where we serve nothing.
const ClipboardContent* served();

} // namespace X11Clipboard
