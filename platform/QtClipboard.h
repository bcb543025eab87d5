#pragma once

#include "platform/ClipboardContent.h"

#include <functional>
#include <memory>

// The clipboard as Qt shows it, for a platform we do not ask ourselves: formats by their MIME
// types, a picture as PNG.
namespace QtClipboard {

// Taken at once: Qt's own wait is the only one.
std::unique_ptr<ClipboardCopy> copy();
bool serve(ClipboardContent content, std::function<void()> lost);

} // namespace QtClipboard
