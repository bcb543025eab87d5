#pragma once

#include <QString>

// The clipboard lives in the program that owns it, and a one-off action ends soon after it
// gave the clipboard back: a small process of its own goes on serving the content until
// another program takes the clipboard.
namespace ClipboardKeeper {

// A fresh folder that only we can enter, for one hand-over. Made before an action touches the
// clipboard, so that one that could not hand it over never starts.
struct HandOverFolder
{
    QString path;    // empty when none could be made
    QString failure; // then why, in one line
};
HandOverFolder makeHandOverFolder();
// Removes what handOver left in the folder, and the folder.
void removeHandOverFolder(const QString& folder);

// Hands what we hold on the clipboard to a new keeper process, through a file in `folder`, and
// waits until it holds it. Returns why it could not, or empty.
QString handOver(const QString& program, const QString& folder);

// The keeper's own work, started by handOver with the file of the content: serves it and
// returns the exit status once another program owns the clipboard.
int keep(const QString& contentFile);

} // namespace ClipboardKeeper
