#pragma once

#include <QString>

// The clipboard lives in the program that owns it, and a one-off action ends soon after it
// gave the clipboard back: a small process of its own goes on serving the content until
// another program takes the clipboard.
namespace ClipboardKeeper {

// Hands what we hold on the clipboard to a new keeper process and waits until it holds it.
// Returns why it could not, or empty.
QString handOver(const QString& program);

// The keeper's own work, started by handOver with the file of the content: serves it and
// returns the exit status once another program owns the clipboard.
int keep(const QString& contentFile);

} // namespace ClipboardKeeper
