// PelPluginRemover: removes one output plug-in of a system-wide installation. Pellora runs
// it through pkexec, so it runs with administrator rights and trusts nothing it is given.
//
//   PelPluginRemover /absolute/path/Name.plugin
//
// The only folder it will remove is a real folder (not a symbolic link) named "*.plugin"
// lying directly in the plug-ins folder of the installation it belongs to:
// <prefix>/share/Pellora/PlugIns for the helper installed as <prefix>/lib/Pellora/PelPluginRemover.
// Nothing inside is followed: links are unlinked, never their targets.
//
// Exit status: 0 the folder is gone (or was not there), 1 something could not be removed,
// 2 the path was refused, 64 wrong usage.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRemoved = 0;
constexpr int kFailed = 1;
constexpr int kRefused = 2;
constexpr int kUsage = 64;

std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return {};
    return buffer;
}

std::string ownFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return {};
    buffer[n] = '\0';
    std::string exe(buffer);
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Empties the folder open at `fd` (closed here); true when every entry went.
bool emptyFolder(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !emptyFolder(child)) {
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

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: %s /absolute/path/Name.plugin\n", argc > 0 ? argv[0] : "PelPluginRemover");
        return kUsage;
    }
    const std::string folder = ownFolder();
    const std::string plugIns = folder.empty() ? std::string() : realPath(folder + "/../../share/Pellora/PlugIns");
    if (plugIns.empty()) {
        std::fprintf(stderr, "no plug-ins folder beside this program\n");
        return kRefused;
    }

    std::string target(argv[1]);
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    const std::size_t slash = target.rfind('/');
    const std::string name = target.substr(slash + 1);
    const std::string parent = slash == 0 ? std::string("/") : target.substr(0, slash);
    if (!endsWith(name, ".plugin") || name.find('/') != std::string::npos || realPath(parent) != plugIns) {
        std::fprintf(stderr, "refused: %s is not a plug-in of this installation\n", argv[1]);
        return kRefused;
    }

    const int base = ::open(plugIns.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return kFailed;
    struct stat st;
    if (::fstatat(base, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int missing = errno == ENOENT;
        ::close(base);
        return missing ? kRemoved : kFailed;
    }
    if (!S_ISDIR(st.st_mode)) {
        ::close(base);
        std::fprintf(stderr, "refused: %s is not a folder\n", argv[1]);
        return kRefused;
    }
    const int fd = ::openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) emptyFolder(fd);
    ::unlinkat(base, name.c_str(), AT_REMOVEDIR);
    const bool gone = ::fstatat(base, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    ::close(base);
    return gone ? kRemoved : kFailed;
}
