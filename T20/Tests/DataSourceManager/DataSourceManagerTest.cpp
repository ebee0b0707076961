// A host drives the staged data source module through the Data Source Manager, with the
// virtual scanner daemon plugged in for this test's private runtime folder and a second
// host process beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ModuleHost.h"
#include "TWAIN/DataSourceManager.h"
#include "kd/TwainUtil.h"

namespace {

const std::string kTwainFolder = std::string(KD_STAGE_DIR) + "/lib/twain";

// A pid of -1 marks a child that never started or is already reaped. out is the read end of the
// pipe that carries the child's standard output.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Signal 0 sends nothing and gives the child the chance to end by itself.
void Reap(Child& child, int signal = 0);

// Kills and reaps the child when the scope ends early (a failed assertion), so no process
// outlives the test.
struct ChildGuard {
    // A reference, not a copy: when the test body has already reaped the child, the guard sees pid
    // -1 and does nothing. A copy would still hold the old pid, which the system may have given to
    // another process.
    Child& child;
    ~ChildGuard() { Reap(child, SIGKILL); }
};

// Runs args[0] as a path, without a PATH search, with its standard output on a pipe. The parent
// closes its own write end, otherwise a read would never see end of file after the child is gone.
Child Spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs a null pointer at the end. The pointers borrow the strings in args, which
        // stay alive until the new program replaces this one.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// One line of the child's output, waiting at most `seconds`.
std::string ReadLine(const Child& child, double seconds) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{child.out, POLLIN, 0};
        // Waking every 100 ms lets the loop look at the deadline again even when the child stays
        // silent.
        if (::poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        // Reading one byte at a time leaves everything after the newline in the pipe for a later
        // call.
        if (::read(child.out, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    // On end of file or timeout the caller gets whatever arrived so far, possibly an empty string,
    // and its comparison with the expected line then fails.
    return line;
}

// Polls for the exit 100 times, 100 ms apart, so a child has about 10 seconds to end. In the last
// round it is killed and waited for without a limit. Setting pid to -1 at the end turns a second
// call into a no-op.
void Reap(Child& child, int signal) {
    if (child.pid <= 0) return;
    if (signal != 0) ::kill(child.pid, signal);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(child.pid, &status, WNOHANG) == child.pid) break;
        if (i == 99) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::close(child.out);
    child.pid = -1;
}

// Runs a program to its end and answers its first line.
std::string RunProgram(const std::vector<std::string>& args, double seconds = 20) {
    Child child = Spawn(args);
    ChildGuard guard{child};
    // The line is read before the child is reaped, because Reap closes the pipe.
    const std::string line = ReadLine(child, seconds);
    Reap(child);
    return line;
}

// Answers "RESULT KEYS LOCATION" from a fresh process that loads the module by path, without the
// manager. The tests mostly compare the result together with its trailing space, so "0 " cannot
// match a longer number.
std::string ButtonStatus() { return RunProgram({KD_HELPER_PATH, "button", KD_T20_MODULE_PATH}); }

// Reap waits for the command to end, so two calls in a row run one after the other.
void Ctl(const std::vector<std::string>& words) {
    std::vector<std::string> args{KD_VIRTUAL_SCANNER_PATH, "ctl"};
    args.insert(args.end(), words.begin(), words.end());
    Child child = Spawn(args);
    Reap(child);
}

// Lives at file scope because the callback is a plain function and gets no pointer to the test.
std::vector<TW_INT16> sHeard;

TW_UINT16 Callback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
    sHeard.push_back(static_cast<TW_INT16>(msg));
    return TWRC_SUCCESS;
}

class ManagerHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One daemon serves all the tests of the suite, so a card or key state set by one test is
        // still there for the next.
        daemon = Spawn({KD_VIRTUAL_SCANNER_PATH, "serve"});
        const std::string socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
        struct stat st {};
        // Waits up to 100 × 100 ms = 10 seconds for the socket path to appear, since the daemon
        // needs time to start.
        for (int i = 0; i < 100 && ::stat(socket.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        KdDSMSetDataSourceFolder(kTwainFolder.c_str());
    }
    static void TearDownTestSuite() { Reap(daemon, SIGTERM); }

    void SetUp() override {
        app = modulehost::HostIdentity("Kesto Electronics", "Test Host", "Tests");
        ASSERT_EQ(Dsm(nullptr, DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
        TW_CALLBACK callback{};
        callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&Callback);
        ASSERT_EQ(Dsm(nullptr, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
        sHeard.clear();
    }
    void TearDown() override {
        // Reached with open still true when an assertion ended the test early. The source has to
        // be closed before the manager is.
        if (open) Dsm(nullptr, DAT_IDENTITY, MSG_CLOSEDS, &source);
        Dsm(nullptr, DAT_PARENT, MSG_CLOSEDSM, nullptr);
    }

    TW_UINT16 Dsm(TW_IDENTITY* dest, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DSM_Entry(&app, dest, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 OpenSource() {
        // Starts from an empty identity, so nothing filled in by an earlier open is sent along.
        // The source is asked for by its product name alone.
        source = TW_IDENTITY{};
        kd::twain::setPString(source.ProductName, "Kesto T-20 TWAIN");
        const TW_UINT16 rc = Dsm(nullptr, DAT_IDENTITY, MSG_OPENDS, &source);
        open = rc == TWRC_SUCCESS;
        return rc;
    }
    TW_UINT16 CloseSource() {
        const TW_UINT16 rc = Dsm(nullptr, DAT_IDENTITY, MSG_CLOSEDS, &source);
        // After a failed close the flag stays set, and TearDown tries once more.
        if (rc == TWRC_SUCCESS) open = false;
        return rc;
    }

    static Child daemon;
    TW_IDENTITY app{};
    TW_IDENTITY source{};
    bool open = false;
};

Child ManagerHost::daemon;

}  // namespace

TEST_F(ManagerHost, ListsTheDataSourceAmongTheStagedOnes) {
    TW_IDENTITY identity{};
    bool found = false;
    TW_UINT16 rc = Dsm(nullptr, DAT_IDENTITY, MSG_GETFIRST, &identity);
    // The limit of 50 stops a list that never ends; rc is then still TWRC_SUCCESS and the check
    // for TWRC_ENDOFLIST fails.
    for (int i = 0; rc == TWRC_SUCCESS && i < 50; ++i) {
        if (kd::twain::pstring(identity.ProductName) == "Kesto T-20 TWAIN") {
            found = true;
            EXPECT_EQ(kd::twain::pstring(identity.ProductFamily), "Kesto T-20 Driver");
            EXPECT_NE(identity.Id, 0u);
        }
        rc = Dsm(nullptr, DAT_IDENTITY, MSG_GETNEXT, &identity);
    }
    EXPECT_EQ(rc, TWRC_ENDOFLIST);
    EXPECT_TRUE(found) << KdDSMLastLoadError();
}

TEST_F(ManagerHost, OpenEnableDisableCloseWithASecondProcessBeside) {
    ASSERT_EQ(ButtonStatus().substr(0, 2), "0 ") << "the scanner answers before anyone holds it";

    ASSERT_EQ(OpenSource(), TWRC_SUCCESS) << KdDSMLastLoadError();
    EXPECT_EQ(ButtonStatus().substr(0, 3), "-2 ") << "the key poll stays away while a host holds the source";
    EXPECT_EQ(RunProgram({KD_HELPER_PATH, "open", kTwainFolder}), "1 4") << "another host's OPENDS: max connections";

    TW_USERINTERFACE ui{};
    ui.ShowUI = 0;
    ASSERT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    // No event loop runs between the two calls, so the message must have arrived before ENABLEDS
    // returned.
    EXPECT_EQ(sHeard, std::vector<TW_INT16>{MSG_XFERREADY}) << "the callback came inside ENABLEDS";

    TW_PENDINGXFERS pending{};
    // The source announced a transfer, so the pending transfers are dropped first, then the source
    // is disabled, then closed: TWAIN states 6, 5, 4 and 3 in turn.
    ASSERT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    ASSERT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    ASSERT_EQ(CloseSource(), TWRC_SUCCESS);

    // Everything is released: the key poll reaches the scanner and reads its keys.
    Ctl({"card", "on"});
    Ctl({"key", "1"});
    std::istringstream answer(ButtonStatus());
    // An answer such as "nosymbol" writes 0 into result, but the later extractions leave keys and
    // location at -9, so the check of keys still fails.
    int result = -9, keys = -9, location = -9;
    answer >> result >> keys >> location;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(keys, 0x10001);
    EXPECT_NE(location, 0);
    // The daemon is shared, so the card is taken away again for the tests that follow.
    Ctl({"card", "off"});
}

TEST_F(ManagerHost, AHolderKilledWithTheSourceOpenLeavesNothingLocked) {
    Child holder = Spawn({KD_HELPER_PATH, "hold", kTwainFolder});
    ChildGuard guard{holder};
    // The helper prints this line only after its open call has returned, so the poll below surely
    // meets a held source.
    ASSERT_EQ(ReadLine(holder, 20), "open 0 0");
    EXPECT_EQ(ButtonStatus().substr(0, 3), "-2 ");
    // SIGKILL gives the holder no chance to close anything itself. Reap returns only once the
    // process is gone, so the next poll cannot race with its end.
    Reap(holder, SIGKILL);
    const std::string after = ButtonStatus();
    EXPECT_EQ(after.substr(0, 2), "0 ") << after;
    ASSERT_EQ(OpenSource(), TWRC_SUCCESS) << "a host opens the source at once";
    ASSERT_EQ(CloseSource(), TWRC_SUCCESS);
}
