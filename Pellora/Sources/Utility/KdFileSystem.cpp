/*
 * Classifies and removes paths and prepares private folders with POSIX calls that do not follow a
 * final symbolic link. removeTreeNoFollow opens the top folder, has emptyDirectory clear it, then
 * removes the folder itself. Entries inside are addressed relative to the open folder's
 * descriptor, so renaming a parent during the walk does not redirect it.
 */
#include "KdFileSystem.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/SafeFile.h"

namespace KdFileSystem {
namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Empties the folder open at `dirFd` (which this function closes) and answers whether every
// entry went.
bool emptyDirectory(int dirFd) {
    // On success the stream owns dirFd and closedir closes it; on failure it must be closed by
    // hand.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Skips "." and "..", since following ".." would climb out of the tree being removed.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished meanwhile counts as removed. Other failures are remembered,
            // but the walk goes on and removes what it can.
            if (errno != ENOENT) ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !emptyDirectory(child)) {
                ok = false;
                continue;
            }
            if (::unlinkat(::dirfd(dir), name, AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
        } else if (::unlinkat(::dirfd(dir), name, 0) != 0 && errno != ENOENT) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

}  // namespace

EntryKind entryKind(const QString& path) {
    if (path.isEmpty()) return EntryKind::Missing;
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0) return EntryKind::Missing;
    if (S_ISLNK(st.st_mode)) return EntryKind::SymbolicLink;
    if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    return EntryKind::Other;
}

bool removeTreeNoFollow(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray p = encoded(path);
    struct stat st;
    if (::lstat(p.constData(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(p.constData()) == 0 || errno == ENOENT;
    int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // The answer can be ignored because rmdir fails on a folder that still has entries.
    emptyDirectory(fd);
    if (::rmdir(p.constData()) != 0 && errno != ENOENT) return false;
    return ::lstat(p.constData(), &st) != 0 && errno == ENOENT;
}

bool makePrivateDirectory(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray p = encoded(path);
    // An existing entry is accepted here and then checked through one descriptor, so the object
    // tested is also the one whose mode changes.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
    int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // Only takes rights away: 0755 becomes 0700 and 0550 becomes 0500.
    if (ok && (st.st_mode & 0077) != 0) ok = ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
}

int createExclusive(const QString& path, mode_t mode) { return kd::createExclusive(path, mode); }

int renameNoReplace(const char* from, const char* to) { return kd::renameNoReplace(from, to); }

}  // namespace KdFileSystem
