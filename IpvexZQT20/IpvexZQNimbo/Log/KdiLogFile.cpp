#include "Log/KdiLogFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kdi {

int openLogFile(const char* path, bool truncate) {
    if (!path || !*path) return -1;
    // O_NONBLOCK keeps a FIFO planted under the name from blocking the open; it is then
    // refused as not a regular file.
    const int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & S_IWOTH) != 0 || (truncate && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, (flags & ~O_NONBLOCK) | O_APPEND);
    return fd;
}

std::string privateLogPath(const char* name) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || folder[0] != '/' || !name || !*name) return {};
    struct stat st {};
    if (::lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return std::string(folder) + "/" + name;
}

}  // namespace Kdi
