#pragma once

#include <QString>

#include <chrono>
#include <optional>

// The system clipboard's text, exactly as its owner gives it: a leading byte-order mark, a
// NUL character, a line break stay as they are. An owner that does not answer costs one wait
// of at most `patience` for the whole read, and then counts as no text; the window keeps
// repainting meanwhile, but takes no input.
namespace ClipboardText {

inline constexpr std::chrono::milliseconds kPatience{5000};

// The text, or nothing where the clipboard holds no text (nothing, an image) or its owner did
// not answer in time.
std::optional<QString> read(std::chrono::milliseconds patience = kPatience);

} // namespace ClipboardText
