// Small POSIX file helpers shared by the utilities: removal that never follows symbolic
// links, private folders, exclusive file creation and a no-replace rename. Paths are UTF-8
// (QString is converted with QFile::encodeName).
#pragma once

#include <QString>
#include <sys/types.h>

namespace KdFileSystem {

// What lstat() says about a path, without following a final symbolic link.
enum class EntryKind { Missing, File, Directory, SymbolicLink, Other };
EntryKind entryKind(const QString& path);

// Removes `path`. A symbolic link (at the top or anywhere inside) is unlinked itself; its
// target is never touched. A folder is emptied depth first through descriptors opened with
// O_NOFOLLOW, so a link swapped in during the walk is not followed either.
// Returns true when nothing is left at `path` afterwards (also when it was missing).
bool removeTreeNoFollow(const QString& path);

// Creates `path` as a folder with mode 0700 when it is missing. Returns true only when the
// path is afterwards a real folder (not a link to one) owned by this user with no group or
// other access; an existing folder with wider rights is narrowed to 0700.
bool makePrivateDirectory(const QString& path);

// Creates a new file exclusively (O_CREAT | O_EXCL | O_NOFOLLOW) with `mode`; -1 and errno
// when something already exists there. The caller closes the descriptor.
int createExclusive(const QString& path, mode_t mode = 0600);

// The rename used by moves. It never replaces an existing destination: renameat2 with
// RENAME_NOREPLACE, or link + unlink where the file system lacks that flag. Answers 0 or -1
// with errno (EXDEV when source and destination lie on different file systems).
using RenameFunction = int (*)(const char* from, const char* to);
int renameNoReplace(const char* from, const char* to);

}  // namespace KdFileSystem
