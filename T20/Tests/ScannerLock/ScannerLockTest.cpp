// The scanner lock: one holder at a time across processes and inside one, nothing unsafe
// on disk, and a holder that dies never leaves the lock taken.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Lock/CExclusiveLock.h"

namespace {

// A child process that takes the lock, says so through a pipe, and waits to be killed.
struct LockHolderChild {
    // Above zero only while a child is running; Kill relies on this to do nothing on a second
    // call.
    pid_t pid = -1;

    bool Start(const char* name) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid = ::fork();
        // The child never returns into the test runner: it reports one byte and then stays in the
        // loop below until it is killed.
        if (pid == 0) {
            ::close(fds[0]);
            SExclusiveLock* lock = CreateExclusiveLockObject(name);
            const char answer = (lock != nullptr && LockObject(lock, 1)) ? 'L' : 'F';
            (void)!::write(fds[1], &answer, 1);
            // pause() returns after a handled signal, so the loop is what keeps the child, and
            // with it the lock, alive.
            for (;;) ::pause();
        }
        ::close(fds[1]);
        char answer = 0;
        // The read blocks until the child has tried the lock, so a true result means that it is
        // already held. The parent closed its own write end first, so a child that dies without
        // answering gives end of file instead of a hang.
        const bool ok = ::read(fds[0], &answer, 1) == 1 && answer == 'L';
        ::close(fds[0]);
        return ok;
    }

    // SIGKILL cannot be caught, so the child runs no unlock code and the lock is freed by the
    // process's end alone. The guard matters because kill() with 0 or -1 would signal a whole
    // group of processes.
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        // Waiting for the child to end lets the caller try the lock straight after Kill without a
        // race.
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

    // Covers a test that leaves early on a failed ASSERT; otherwise the child would go on holding
    // the lock for later tests.
    ~LockHolderChild() { Kill(); }
};

}  // namespace

TEST(ScannerLock, OneHolderAtATimeEvenInsideOneProcess) {
    SExclusiveLock* first = CreateExclusiveLockObject(kScannerLockName);
    SExclusiveLock* second = CreateExclusiveLockObject(kScannerLockName);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    EXPECT_EQ(LockObject(first, 1), 1);
    EXPECT_EQ(LockObject(first, 1), 0) << "not re-entrant";
    EXPECT_EQ(LockObject(second, 0), 0);
    EXPECT_EQ(LockObject(second, 1), 0);

    EXPECT_EQ(UnlockObject(second), 0);  // not the holder: changes nothing
    // Still refused, which shows that the unlock through the second object did not release the
    // first one's hold.
    EXPECT_EQ(LockObject(second, 0), 0);

    UnlockObject(first);
    EXPECT_EQ(LockObject(second, 0), 1);
    DestroyExclusiveLockObject(second);  // destroying a holder releases the lock
    EXPECT_EQ(LockObject(first, 0), 1);
    DestroyExclusiveLockObject(first);
}

TEST(ScannerLock, NullObjectIsNeverLocked) {
    // Null is accepted by all three calls: lock and unlock answer 0, and destroy simply returns.
    // Callers can therefore pass on a failed creation.
    EXPECT_EQ(LockObject(nullptr, 1), 0);
    EXPECT_EQ(UnlockObject(nullptr), 0);
    DestroyExclusiveLockObject(nullptr);
}

TEST(ScannerLock, AnotherProcessHoldingItKeepsUsOutUntilItIsKilled) {
    LockHolderChild child;
    ASSERT_TRUE(child.Start(kScannerLockName));

    SExclusiveLock* lock = CreateExclusiveLockObject(kScannerLockName);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(LockObject(lock, 0), 0);
    EXPECT_EQ(LockObject(lock, 1), 0) << "a held lock is refused at once, not waited for";

    child.Kill();
    EXPECT_EQ(LockObject(lock, 0), 1) << "a killed holder leaves the lock free";
    DestroyExclusiveLockObject(lock);
}

TEST(ScannerLock, LockFileIsPrivateAndSurvivesItsObjects) {
    const std::string folder = ExclusiveLockFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a directory would fail the S_ISDIR check
    // below.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the folder
    // lies under the runtime directory.
    EXPECT_EQ(folder.rfind(std::getenv("XDG_RUNTIME_DIR"), 0), 0u) << folder;

    // Creating the object is enough to make the file; no LockObject call is needed.
    DestroyExclusiveLockObject(CreateExclusiveLockObject("perm_check"));
    const std::string file = folder + "/perm_check";
    ASSERT_EQ(::lstat(file.c_str(), &st), 0) << "the file stays after its object is gone";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ScannerLock, ExistingFileIsNotTruncated) {
    const std::string path = ExclusiveLockFolder() + "/keep_me";
    { std::ofstream(path) << "content"; }
    ::chmod(path.c_str(), 0600);
    SExclusiveLock* lock = CreateExclusiveLockObject("keep_me");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(LockObject(lock, 1), 1);
    DestroyExclusiveLockObject(lock);
    std::string text;
    // The extraction stops at white space, so the content written above is a single word.
    std::ifstream(path) >> text;
    EXPECT_EQ(text, "content");
}

TEST(ScannerLock, SymbolicLinkAtTheLockPathIsRefusedAndItsTargetUntouched) {
    // The target sits beside the lock folder, not in it, so following the link would reach a file
    // outside the folder.
    const std::string target = ExclusiveLockFolder() + "/../planted_target";
    { std::ofstream(target) << "victim"; }
    const std::string link = ExclusiveLockFolder() + "/linked";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Creation itself fails, so there is no object to destroy and no lock is ever tried on the
    // link.
    EXPECT_EQ(CreateExclusiveLockObject("linked"), nullptr);
    std::string text;
    std::ifstream(target) >> text;
    EXPECT_EQ(text, "victim");
}

TEST(ScannerLock, NamesThatWouldLeaveTheFolderAreRefused) {
    // The list covers the empty name, the two dot names, path separators and a space, which is
    // refused although it could not leave the folder.
    for (const char* name : {"", ".", "..", "../t_20", "a/b", "sp ace"})
        EXPECT_EQ(CreateExclusiveLockObject(name), nullptr) << '"' << name << '"';
    EXPECT_EQ(CreateExclusiveLockObject(nullptr), nullptr);
}

TEST(ScannerLock, SharedRuntimeFolderFallsBackToAPrivateOne) {
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string shared = saved + "/shared";
    // mkdir's mode is cut down by the umask, so the chmod after it is what really opens the folder
    // to everyone.
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ::chmod(shared.c_str(), 0777);
    ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    // The result is stored and the variable restored before any check, because a failing ASSERT
    // returns at once and would leave later tests with the shared folder.
    const std::string folder = ExclusiveLockFolder();
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_EQ(folder.rfind(shared, 0), std::string::npos) << "a folder others can write to is not used: " << folder;
    // An empty result, meaning no usable folder, is accepted too. Only a folder that was returned
    // has to belong to this user.
    if (!folder.empty()) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        // The mask 077 picks the group and other bits: 0700 passes, while 0750 would leave 050 and
        // fail.
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
}

namespace {

// Runs `body` with XDG_RUNTIME_DIR unset, as in a session without one.
template <typename Body>
void WithoutRuntimeFolder(Body body) {
    // The value is copied because the pointer from getenv need not stay valid once the variable is
    // unset. The variable must be set on entry.
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    // A failing ASSERT inside the lambda returns only from the lambda, so the variable is still
    // restored afterwards.
    body();
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

// The buffer is zeroed and its last byte is never offered to gethostname, so the text is
// terminated even when a long name is cut.
std::string HostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

}  // namespace

// Without a runtime folder the lock lives in a private folder of the user's home, where no
// other user can create its folder first. The name another user could take in the shared
// temporary folder (here: something already there) does not keep the scanner locked away.
TEST(ScannerLock, WithoutARuntimeFolderTheLockLivesInTheHome) {
    const std::string shared = "/tmp/kesto-t20-" + std::to_string(::geteuid());
    bool planted = false;
    struct stat st {};
    // Something is planted only when the name is free, and the flag limits the clean-up to what
    // this test made. lstat also sees a dangling link as taken.
    if (::lstat(shared.c_str(), &st) != 0) {
        std::ofstream(shared) << "taken by someone else";
        planted = true;
    }
    const std::string home = std::getenv("HOME");
    WithoutRuntimeFolder([&] {
        const std::string folder = ExclusiveLockFolder();
        EXPECT_EQ(folder, home + "/.cache/kesto-runtime-" + HostName() + "/kesto-t20");
        SExclusiveLock* lock = CreateExclusiveLockObject("home_fallback");
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(LockObject(lock, 0), 1);
        DestroyExclusiveLockObject(lock);
        // Both levels are checked, since a private inner folder could still be replaced by someone
        // able to write to the outer one.
        for (const std::string& path : {folder, home + "/.cache/kesto-runtime-" + HostName()}) {
            struct stat folderStat {};
            ASSERT_EQ(::lstat(path.c_str(), &folderStat), 0) << path;
            EXPECT_TRUE(S_ISDIR(folderStat.st_mode)) << path;
            EXPECT_EQ(folderStat.st_mode & 0777, 0700u) << path;
        }
    });
    if (planted) ::unlink(shared.c_str());
}

// The fallback folder is refused, and no lock made, when what leads to it is not the user's
// alone: a link planted at its name, or a home that others may write to.
TEST(ScannerLock, AFallbackFolderThatIsNotPrivateIsRefused) {
    const std::string home = std::getenv("HOME");
    const std::string fallback = home + "/.cache/kesto-runtime-" + HostName();
    const std::string elsewhere = home + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::function<void()> plant, undo;
    };
    // The lambdas capture by reference, so they may run only while the paths above are in scope.
    const Case cases[] = {
        {"a link at the folder's name",
         [&] {
             // A fallback folder left by an earlier test would make symlink fail because the name
             // exists. The mkdir then provides the parent, and its failure is harmless if .cache
             // is already there.
             std::filesystem::remove_all(fallback);
             ::mkdir((home + "/.cache").c_str(), 0700);
             ASSERT_EQ(::symlink(elsewhere.c_str(), fallback.c_str()), 0);
         },
         [&] { ::unlink(fallback.c_str()); }},
        {"a home others may write to", [&] { ::chmod(home.c_str(), 0777); }, [&] { ::chmod(home.c_str(), 0700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        WithoutRuntimeFolder([&] {
            EXPECT_EQ(ExclusiveLockFolder(), "");
            EXPECT_EQ(CreateExclusiveLockObject("refused"), nullptr);
        });
        // Undone before the next case, so that each refusal has a single cause and the home is
        // private again at the end.
        c.undo();
    }
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere, ec)) << "nothing was made through the link";
}
