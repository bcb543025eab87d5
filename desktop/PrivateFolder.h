#pragma once

#include <QString>

// Folders that only this user can enter, for the program's socket and for a clipboard handed
// over. Another user can make a folder of the expected name first, or put a link there: each
// is checked on the folder itself, never by its name alone.
namespace PrivateFolder {

// The folder is ours and closed to others: owned by this user, no access for group or
// others, and not a symbolic link.
bool isPrivate(const QString& folder);

// The folder at `path`, made when missing; empty when what stands there is not private.
QString at(const QString& path);

// A new folder of its own (mkdtemp), its name `prefix` and six random characters; empty when
// none can be made.
QString fresh(const QString& prefix);

} // namespace PrivateFolder
