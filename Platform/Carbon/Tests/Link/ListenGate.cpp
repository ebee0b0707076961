// Preloaded into a test's child program: holds the program's first listen() until the test
// lets it go, so a test can look at what others see of a program caught as it starts to
// listen. Without KD_TEST_LISTEN_GATE it is a plain listen().
//
// With KD_TEST_LISTEN_GATE=<folder>: the first listen() creates <folder>/held, then waits
// for one byte on the FIFO <folder>/go (made by the test), then listens.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

std::atomic<bool> gHeldOnce{false};

void holdUntilReleased(const char* folder) {
    const std::string held = std::string(folder) + "/held";
    const std::string go = std::string(folder) + "/go";
    const int marker = ::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marker >= 0) ::close(marker);
    const int fifo = ::open(go.c_str(), O_RDONLY | O_CLOEXEC);
    if (fifo < 0) return;
    char byte = 0;
    while (::read(fifo, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fifo);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int listen(int fd, int backlog) {
    using Listen = int (*)(int, int);
    static const Listen real = reinterpret_cast<Listen>(::dlsym(RTLD_NEXT, "listen"));
    const char* folder = std::getenv("KD_TEST_LISTEN_GATE");
    if (folder != nullptr && *folder != '\0' && !gHeldOnce.exchange(true)) {
        const int saved = errno;
        holdUntilReleased(folder);
        errno = saved;
    }
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, backlog);
}
