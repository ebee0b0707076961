// Creating, renaming and setting aside files without being led elsewhere: every file a
// program makes is created new (never through something already at its name, a planted
// symbolic link included) and reaches its final name by a rename that replaces nothing.
// Paths are UTF-8 (QString is converted with QFile::encodeName).
#pragma once

#include <QString>
#include <sys/types.h>

#include "Foundation/Export.h"

namespace kd {

// Creates a new file exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, read and write) with
// `mode`; -1 and errno when something already exists there. The caller closes it.
KD_FOUNDATION_EXPORT int createExclusive(const QString& path, mode_t mode = 0600);

// Renames without ever replacing an existing destination: renameat2 with RENAME_NOREPLACE,
// or link + unlink where the file system lacks that flag. 0, or -1 with errno (EEXIST when
// the destination exists, EXDEV when the two lie on different file systems).
KD_FOUNDATION_EXPORT int renameNoReplace(const char* from, const char* to);

// Moves whatever is at `path` (a file, a link, a pipe...) aside to "<path>.damaged", or the
// next free "<path>.damaged.N" when older damaged copies are there, replacing nothing. The
// new path; empty when it stays where it is.
KD_FOUNDATION_EXPORT QString setAsideDamaged(const QString& path);

// Copies the file at `path` to the next free "<path>.damaged[.N]" (created exclusively,
// mode 0600), leaving the file where it is: for a file whose other contents are still in
// use. The copy's path; empty when there is nothing to copy or no copy could be made.
KD_FOUNDATION_EXPORT QString keepDamagedCopy(const QString& path);

}  // namespace kd
