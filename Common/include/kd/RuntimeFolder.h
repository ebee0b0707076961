// The user's private runtime folder, where the processes of one user meet: the scanner
// lock of the data source (and so of the menu-bar agent, which takes it through the data
// source) and the virtual scanner's socket. Every one of them asks here, so they agree.
//
// It is $XDG_RUNTIME_DIR when that is an absolute path to a private folder: a real folder
// (not a link) owned by this user that nobody else can reach. Without one, it is
// "<home>/.cache/kesto-runtime-<host>", made with mode 0700 inside the user's home, where
// no other user can create it first (a name in the shared temporary folder could be taken
// by anyone before us, and so block scanning). The host name keeps machines that share one
// home apart. The home and its ".cache" must be folders of this user that nobody else may
// write to. Empty when no private folder can be had; callers then refuse to work rather
// than use a shared place.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kd {

// A real folder (not a link) owned by this user, with no access for group or others.
inline bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Creates `path` with mode 0700 when missing; the path when it is then a private folder,
// empty otherwise (one that someone else made first, or a link planted there, is refused).
inline std::string makePrivateFolder(const std::string& path) {
    if (path.empty() || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)) return {};
    return isPrivateFolder(path) ? path : std::string();
}

namespace detail {

// A real folder of this user that nobody else may write to (it may be readable).
inline bool isOwnFolder(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

inline std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

}  // namespace detail

inline std::string userRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && isPrivateFolder(runtime)) return runtime;
    std::string home = detail::homeFolder();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (!detail::isOwnFolder(home)) return {};
    const std::string cache = home + "/.cache";
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (!detail::isOwnFolder(cache)) return {};
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::snprintf(host, sizeof host, "localhost");
    std::string name = "kesto-runtime-";
    for (const char* c = host; *c != '\0'; ++c) name += *c == '/' ? '_' : *c;
    return makePrivateFolder(cache + "/" + name);
}

// The private folder `name` inside the runtime folder, made when missing; empty when there
// is none.
inline std::string privateRuntimeSubfolder(const char* name) {
    const std::string runtime = userRuntimeFolder();
    return runtime.empty() ? std::string() : makePrivateFolder(runtime + "/" + name);
}

}  // namespace kd
