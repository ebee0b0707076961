/*
 * Implements a named lock between processes as flock() on a file in the user's private folder.
 * Creation checks the name, opens and verifies the file and hands the descriptor to a heap object;
 * locking and unlocking then work on that descriptor and the held flag. The caller owns the object
 * until DestroyExclusiveLockObject. The held flag is not synchronised between threads.
 */
#include "Lock/CExclusiveLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kd/RuntimeFolder.h"

struct SExclusiveLock {
    int fd = -1;
    bool held = false;
};

namespace {

constexpr const char* kFolderName = "kesto-t20";

// The name becomes a file name inside the lock folder, so a slash must not pass. 64 characters are
// accepted, 65 are not.
bool ValidLockName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    const size_t length = std::strlen(name);
    if (length > 64) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string ExclusiveLockFolder() { return kd::privateRuntimeSubfolder(kFolderName); }

extern "C" {

SExclusiveLock* CreateExclusiveLockObject(const char* name) {
    if (!ValidLockName(name)) return nullptr;
    const std::string folder = ExclusiveLockFolder();
    if (folder.empty()) return nullptr;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return nullptr;
    // Opened relative to the folder's descriptor, so the file lands in the folder just opened even
    // if its path changes meanwhile. O_CLOEXEC keeps a program started by the host from inheriting
    // the descriptor and, with it, the lock.
    const int fd = ::openat(dir, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dir);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return nullptr;
    }
    auto* lock = new (std::nothrow) SExclusiveLock;
    if (lock == nullptr) {
        ::close(fd);
        return nullptr;
    }
    lock->fd = fd;
    return lock;
}

uint8_t LockObject(SExclusiveLock* lock, uint8_t wait) {
    if (lock == nullptr || lock->fd < 0) return 0;
    // flock() would succeed again on a descriptor that already has the lock, so the flag has to
    // refuse the second call.
    if (lock->held) return 0;  // not re-entrant
    for (;;) {
        if (::flock(lock->fd, LOCK_EX | LOCK_NB) == 0) {
            lock->held = true;
            return 1;
        }
        // A lock held elsewhere gives EWOULDBLOCK and ends here with 0, whatever wait says.
        if (errno == EINTR && wait) continue;
        return 0;
    }
}

int32_t UnlockObject(SExclusiveLock* lock) {
    if (lock == nullptr || !lock->held) return 0;
    ::flock(lock->fd, LOCK_UN);
    lock->held = false;
    return 0;
}

void DestroyExclusiveLockObject(SExclusiveLock* lock) {
    if (lock == nullptr) return;
    UnlockObject(lock);
    if (lock->fd >= 0) ::close(lock->fd);
    delete lock;
}

}  // extern "C"
