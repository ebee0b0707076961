// Part files: a file is built under a hidden temporary name beside its final place and
// renamed into place when whole, so its final name never shows half a file. The part file
// is always created new (O_CREAT | O_EXCL | O_NOFOLLOW): nothing already at its name, a
// planted symbolic link included, is ever written through.
//
// Its name says whose it is: ".<name>.<pid>-<host>.<n>.part" (n counts per process, the
// host name with '.' and '/' as '_'). A run that was killed leaves its part files behind;
// the next run that writes into the folder clears them (clearStalePartFiles): only part
// files of this user and this host whose process has ended. A process that still runs
// keeps all of its files, whatever they are; so does every other host's.
#pragma once

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kd {

namespace detail {

inline std::string partFileHost() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
    std::string name(host);
    for (char& c : name)
        if (c == '.' || c == '/') c = '_';
    return name;
}

inline std::atomic<unsigned>& partFileCounter() {
    static std::atomic<unsigned> counter{0};
    return counter;
}

inline bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace detail

// The part file's name for a final path and a counter value.
inline std::string partFilePath(const std::string& finalPath, unsigned n) {
    const size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "-" + detail::partFileHost() + "." +
           std::to_string(n) + ".part";
}

// Creates a new part file beside `finalPath` with open flags `flags` (O_WRONLY or O_RDWR,
// plus any others) and `mode`; its descriptor, its path in *partPath; -1 with errno when
// none can be made.
inline int createPartFile(const std::string& finalPath, int flags, mode_t mode, std::string* partPath) {
    if (finalPath.empty()) {
        errno = ENOENT;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = partFilePath(finalPath, detail::partFileCounter().fetch_add(1));
        const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            if (partPath) *partPath = path;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// The process id of a part file of this host's name, or 0 when the name is no part file
// of this host.
inline pid_t partFileOwner(const std::string& name) {
    static const std::string kSuffix = ".part";
    if (name.size() < 2 + kSuffix.size() || name[0] != '.' ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return 0;
    const std::string stem = name.substr(0, name.size() - kSuffix.size());
    const size_t counterDot = stem.rfind('.');
    if (counterDot == std::string::npos || counterDot == 0 || !detail::allDigits(stem.substr(counterDot + 1))) return 0;
    const size_t tagDot = stem.rfind('.', counterDot - 1);
    if (tagDot == std::string::npos || tagDot == 0) return 0;
    const std::string tag = stem.substr(tagDot + 1, counterDot - tagDot - 1);
    const size_t dash = tag.find('-');
    if (dash == std::string::npos || tag.substr(dash + 1) != detail::partFileHost()) return 0;
    const std::string pid = tag.substr(0, dash);
    if (!detail::allDigits(pid) || pid.size() > 9) return 0;
    return pid_t(std::atol(pid.c_str()));
}

// Removes the part files in `folder` that runs of this user on this host left when they
// ended; the number removed. A file whose process still runs (or whose process id now
// belongs to another running process) stays.
inline int clearStalePartFiles(const std::string& folder) {
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        const pid_t owner = partFileOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

// The same, once per folder and process: what a writer calls before its first part file
// in a folder.
inline void clearStalePartFilesOnce(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> cleared;
    {
        std::lock_guard guard(lock);
        if (!cleared.insert(folder).second) return;
    }
    clearStalePartFiles(folder);
}

}  // namespace kd
