// The virtual-scanner program as a daemon: several processes reach the scanner in turn, a
// second concurrent open is refused, ctl drives it, and stopping it unplugs the scanner.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CKestZQProtocol.h"
#include "DaemonProtocol.h"
#include "KdTestEnv.h"
#include "VirtualScannerClient.h"
#include "VirtualSheet.h"
#include "kd/ScannerErrors.h"

// Runs the virtual-scanner program as a real process and reaches it two ways: USB sessions through
// DaemonUsbTransport, and control commands sent by SendControl or by the program's own ctl command
// line. The fixture starts a daemon, waits until it can be found and ends it after the test.
// Forked children play the other applications and report through their exit codes. Daemon and
// clients meet through the environment they share, so a test has to call Start before it looks for
// the scanner or sends a command.
extern char** environ;

using namespace kd::proto;
namespace se = kd::scanerr;

namespace {

const std::string kProgram = std::string(KD_STAGE_DIR) + "/bin/virtual-scanner";

// Runs the program and waits for it, at most timeoutMs; -1 when it had to be killed.
int RunProgram(std::vector<std::string> args, int timeoutMs = 10000, std::string* output = nullptr) {
    args.insert(args.begin(), kProgram);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The file is shared by successive runs and truncated by each, so output has to be read before
    // the next run.
    const std::string out = kdtest::privateHome() + "/program-output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error joins the same open file, so messages from both streams land in order without
    // overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // Time is counted in 10 ms sleeps, not by a clock, so the real limit is slightly longer than
    // timeoutMs.
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (output) {
                std::ifstream in(out);
                output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            // Death by a signal also gives -1, so a crash cannot pass for an exit code.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // Reaps the killed process, which would otherwise stay as a zombie.
    waitpid(pid, &status, 0);
    return -1;
}

// Runs fn in a child process; its exit code, or -1 when it did not end in time.
int InChild(const std::function<int()>& fn, int timeoutMs = 10000) {
    pid_t pid = fork();
    // _exit skips the exit handlers and stdio buffers copied from the test process, so the child
    // neither repeats its output nor runs its cleanup. An exit status keeps eight bits, so fn's
    // result must lie in 0..255.
    if (pid == 0) _exit(fn());
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Takes the first scanner with the model's USB ids, or gives null when the current transport lists
// none. The transport must be set beforehand.
std::unique_ptr<CKestZQProtocol> FindScanner() {
    SScannerDesc pattern;
    pattern.transportType = kd::usb::kTransportUSB;
    pattern.vendorId = kd::usb::kScannerVendorId;
    pattern.productId = kd::usb::kScannerProductId;
    auto list = CDocUSBScanner::CreateScannerList(&pattern);
    if (list.empty()) return nullptr;
    return std::make_unique<CKestZQProtocol>(list[0]);
}

// What the agent's key poll does: open, INQUIRY, read the keys, close. 0 when the scanner
// answered as this model; otherwise the scanner error's low bits.
int ShortSession() {
    // The child installs a transport of its own instead of using the one copied from the parent by
    // fork.
    kd::usb::SetTransport(std::make_shared<VirtualScanner::DaemonUsbTransport>());
    auto scanner = FindScanner();
    // Failures return codes from 100 to 105, which fit an exit status and tell the caller which
    // step went wrong.
    if (!scanner) return 100;
    uint32_t err = scanner->OpenSession();
    // A busy device gets its own code, 102, because the concurrent-open test expects exactly that
    // refusal and not just some failure to open.
    if (err) return err == se::UsbBusy ? 102 : 101;
    bool supported = false;
    if (scanner->CheckDevice(&supported) || !supported) return 103;
    uint8_t keys[8];
    uint32_t n = 8;
    if (scanner->ExecRead(&n, keys, kKindPanelKeys)) return 104;
    scanner->CloseSession();
    // Key 1 is the top bit of the first byte, so callers press key 1 before running this;
    // otherwise a working session ends with 105.
    return keys[0] == 0x80 ? 0 : 105;
}

// Owns at most one daemon process per test and points the process-wide USB transport at it.
// Daemons are started by the test itself, so it can choose the arguments or restart one.
class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        kd::usb::SetTransport(std::make_shared<VirtualScanner::DaemonUsbTransport>());
    }
    void TearDown() override {
        // The daemon is stopped even when the test failed halfway, so the next test can start its
        // own.
        Stop();
        kd::usb::SetTransport(nullptr);
    }

    // Spawns "serve" with the given arguments and polls until the scanner is listed, for up to 500
    // * 10 ms = 5 s. A failure here returns from Start but not from the calling test, which goes
    // on to its next line.
    void Start(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "serve");
        // Inserted after "serve" so that the program's path ends up in front, as argv[0].
        args.insert(args.begin(), kProgram);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = kdtest::privateHome() + "/daemon.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Appends, so a test that restarts the daemon keeps the log of the first run.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        ASSERT_EQ(posix_spawn(&m_daemon, kProgram.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 500; ++i) {
            if (VirtualScanner::FindDaemonScanner(kd::usb::kScannerVendorId, kd::usb::kScannerProductId)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the daemon did not come up";
    }
    // True when the daemon ended by itself within timeoutMs.
    bool WaitForExit(int timeoutMs) {
        // No daemon, or one already reaped, counts as ended.
        if (m_daemon <= 0) return true;
        int status = 0;
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (waitpid(m_daemon, &status, WNOHANG) == m_daemon) {
                // Once reaped, the pid may be reused by the system; clearing it keeps Stop from
                // signalling a stranger.
                m_daemon = 0;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Asks with SIGTERM, allows 5 s for an orderly end, then kills. Does nothing when the daemon
    // has already been reaped, so TearDown may call it after a test that unplugged the scanner.
    void Stop() {
        if (m_daemon <= 0) return;
        kill(m_daemon, SIGTERM);
        if (!WaitForExit(5000)) {
            kill(m_daemon, SIGKILL);
            waitpid(m_daemon, nullptr, 0);
            m_daemon = 0;
        }
    }
    // Sends the command straight from this process, without the ctl program, and returns the
    // daemon's message so tests can search it.
    static std::string Control(std::vector<std::string> args, bool expectOk = true) {
        std::string message;
        EXPECT_EQ(VirtualScanner::SendControl(args, &message), expectOk) << message;
        return message;
    }

    // 0 while there is no daemon to stop or wait for.
    pid_t m_daemon = 0;
};

}  // namespace

TEST_F(DaemonTest, ServesTwoProcessesInTurn) {
    Start();
    Control({"key", "1"});
    EXPECT_EQ(InChild(ShortSession), 0);
    // Pressed again so the second session too finds key 1 in its key read.
    Control({"key", "1"});
    EXPECT_EQ(InChild(ShortSession), 0);
}

TEST_F(DaemonTest, RefusesASecondConcurrentOpen) {
    Start();
    auto holder = FindScanner();
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->OpenSession(), 0u);
    // The child goes through its own transport, so the refusal has to come from the daemon and not
    // from state in this process.
    EXPECT_EQ(InChild(ShortSession), 102);
    // In this process too: the device is held, not this object.
    auto second = FindScanner();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->OpenSession(), se::UsbBusy);
    holder->CloseSession();
    Control({"key", "1"});
    // Closing the holder's session is enough to free the device; holder itself still exists.
    EXPECT_EQ(InChild(ShortSession), 0);
}

TEST_F(DaemonTest, ScansASheetOverTheSocketAndKeepsCountersAcrossSessions) {
    // Lies outside the daemon's lifetime: both runs are given the same folder, which is how the
    // counter carries over.
    const std::string state = kdtest::privateHome() + "/state";
    Start({"--state-dir", state, "gen:text"});
    auto scanner = FindScanner();
    ASSERT_TRUE(scanner);
    ASSERT_EQ(scanner->OpenSession(), 0u);
    EXPECT_EQ(scanner->GetLocationID(), 0x7E100000u);
    SWindowInfo w;
    w.xResolution = w.yResolution = 300;
    w.width = 10208;
    w.length = 40;
    w.composition = kCompositionGrey;
    ASSERT_EQ(scanner->ExecSetWindow(w), 0u);
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    std::vector<uint8_t> buffer(kMaxImageRead);
    uint32_t valid = 0;
    bool ended = false;
    ASSERT_EQ(scanner->ReadImageData(buffer.data(), kMaxImageRead, &valid, &ended), 0u);
    EXPECT_TRUE(ended);
    // Sizes are in 1/1200 inch: at 300 dpi the width 10208 gives 2552 pixels and the length 40
    // gives 10 lines, at one byte per grey pixel.
    EXPECT_EQ(valid, 10u * 2552);
    scanner->CloseSession();

    // Restart: the count of scanned sheets is still there.
    Stop();
    Start({"--state-dir", state});
    // The same scanner object is reopened against the new daemon, so it must not depend on the
    // connection to the old one.
    ASSERT_EQ(scanner->OpenSession(), 0u);
    uint8_t counter[128];
    uint32_t n = 128;
    ASSERT_EQ(scanner->ExecRead(&n, counter, kKindCounterBlock), 0u);
    // The count is a big-endian word at byte 4. The second daemon has scanned nothing, so the 1
    // can come only from the saved state.
    EXPECT_EQ(GetBE32(counter + 4), 1u);
}

TEST_F(DaemonTest, UnplugDuringAScanGivesScannerNotFound) {
    Start({"gen:long"});
    auto scanner = FindScanner();
    ASSERT_TRUE(scanner);
    ASSERT_EQ(scanner->OpenSession(), 0u);
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    std::vector<uint8_t> buffer(65536);
    uint32_t n = uint32_t(buffer.size());
    // A first successful read proves the scan was under way before the unplug.
    ASSERT_EQ(scanner->ExecRead(&n, buffer.data(), kKindImage), 0u);
    Control({"unplug"});
    // ExecRead takes the length by pointer, so the full buffer size is set again before the second
    // read.
    n = uint32_t(buffer.size());
    EXPECT_EQ(scanner->ExecRead(&n, buffer.data(), kKindImage), se::ScannerNotFound);
    // Unplugging ends the daemon by itself, without a signal from Stop.
    EXPECT_TRUE(WaitForExit(5000));
    EXPECT_FALSE(FindScanner());
}

TEST_F(DaemonTest, ControlCommandsDriveTheScanner) {
    Start();
    const std::string sheet = kdtest::privateHome() + "/page.pgm";
    // A plain-text 2 x 2 grey image; the temporary stream closes at the end of the statement, so
    // the file is complete before it is loaded.
    std::ofstream(sheet) << "P2 2 2 255\n0 255 255 0\n";
    // Relative paths are resolved by the control command, not by the daemon.
    ASSERT_EQ(chdir(kdtest::privateHome().c_str()), 0);
    std::string output;
    EXPECT_EQ(RunProgram({"ctl", "load", "page.pgm", "gen:blank"}, 10000, &output), 0) << output;
    EXPECT_NE(output.find("2 in the feeder"), std::string::npos) << output;
    // A slant after a relative path or two stays a slant.
    EXPECT_EQ(RunProgram({"ctl", "load", "page.pgm@-2.5", "page.pgm,page.pgm@4"}, 10000, &output), 0) << output;
    // The comma joins two files into one sheet, so two arguments add two sheets: 2 + 2 = 4.
    EXPECT_NE(output.find("4 in the feeder"), std::string::npos) << output;
    const std::string listed = Control({"status"});
    EXPECT_NE(listed.find(sheet + "@-2.5"), std::string::npos) << listed;
    // Both names of a pair become absolute, not just the first.
    EXPECT_NE(listed.find(sheet + "," + sheet + "@4"), std::string::npos) << listed;
    EXPECT_EQ(RunProgram({"ctl", "card", "on"}), 0);
    EXPECT_EQ(RunProgram({"ctl", "fault", "jam"}), 0);
    EXPECT_EQ(RunProgram({"ctl", "fault", "stall", "READ.4"}), 0);
    EXPECT_EQ(RunProgram({"ctl", "key", "2"}), 0);
    EXPECT_EQ(RunProgram({"ctl", "status"}, 10000, &output), 0);
    EXPECT_NE(output.find("feeder: 4 sheet(s)"), std::string::npos) << output;
    EXPECT_NE(output.find("card: yes"), std::string::npos) << output;
    // Key 2 is the bit below key 1's 0x80.
    EXPECT_NE(output.find("keys: 0x40"), std::string::npos) << output;
    // A jam given without a command is listed against READ.0, the same name READ_IMAGE gets below.
    EXPECT_NE(output.find("jam@READ.0"), std::string::npos) << output;
    EXPECT_NE(output.find("stall@READ.4"), std::string::npos) << output;
    // A fault for a later sheet of the batch, with or without its command.
    EXPECT_EQ(RunProgram({"ctl", "fault", "busy", "READ_IMAGE", "after", "2"}), 0);
    EXPECT_EQ(RunProgram({"ctl", "fault", "residue", "after", "1"}), 0);
    // Residue is listed without a command, unlike busy and jam.
    EXPECT_NE(Control({"status"}).find("busy@READ.0/after2 residue/after1"), std::string::npos) << Control({"status"});
    EXPECT_EQ(RunProgram({"ctl", "fault", "clear"}), 0);
    EXPECT_NE(Control({"status"}).find("faults: none"), std::string::npos);

    // Unknown kinds, commands, counts and keys fail with 1, as do two commands for one fault. The
    // feeder still answers afterwards, since unplug succeeds below.
    EXPECT_EQ(RunProgram({"ctl", "fault", "fire"}), 1);
    EXPECT_EQ(RunProgram({"ctl", "fault", "jam", "WRITE"}), 1);
    EXPECT_EQ(RunProgram({"ctl", "fault", "jam", "after", "x"}), 1);
    EXPECT_EQ(RunProgram({"ctl", "fault", "jam", "SCAN", "READ", "after", "1"}), 1);
    EXPECT_EQ(RunProgram({"ctl", "key", "9"}), 1);
    EXPECT_EQ(RunProgram({"ctl", "load", "missing.pgm"}), 1);
    EXPECT_EQ(RunProgram({"ctl", "card", "maybe"}), 1);
    EXPECT_EQ(RunProgram({"ctl", "unplug"}), 0);
    EXPECT_TRUE(WaitForExit(5000));
    // With the daemon gone, ctl must report that and end instead of waiting for an answer.
    EXPECT_EQ(RunProgram({"ctl", "status"}, 10000, &output), 1);
    EXPECT_NE(output.find("no virtual scanner is running"), std::string::npos) << output;
}

// Sheets are read on the daemon's only thread: what is not a regular file, or is larger than
// any sheet can be, is refused with one line before anything is read from it, and the daemon
// goes on serving.
TEST_F(DaemonTest, LoadRefusesWhatIsNotASheetFileAndKeepsServing) {
    Start();
    const std::string home = kdtest::privateHome();
    const std::string fifo = home + "/sheet.fifo";
    // Opening a FIFO for reading normally blocks until a writer appears, which would stall the
    // daemon's only thread.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = home + "/huge.pgm";
    {
        std::ofstream(huge) << "P5 2552 4200 255\n";
    }
    // Extends the file to one byte past the limit, mostly as a hole. The header is well formed, so
    // the size alone is the reason for refusal.
    ASSERT_EQ(truncate(huge.c_str(), off_t(VirtualScanner::VirtualSheet::kMaxSheetFileBytes) + 1), 0);
    const std::string good = home + "/good.pgm";
    std::ofstream(good) << "P2 2 2 255\n0 255 255 0\n";
    struct Case {
        std::string sheet;
        const char* says;
    };
    // Besides a device, a FIFO, a directory and an oversized file, the cases put the bad file
    // second in a pair and behind a slant, so the check has to cover both halves and look past the
    // suffix.
    const Case cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {fifo, "sheet.fifo: not a regular file"},
        {home, ": not a regular file"},
        {good + "," + "/dev/zero", "/dev/zero: not a regular file"},
        {"/dev/zero@3", "/dev/zero: not a regular file"},
        {huge, "huge.pgm: too large for a sheet"},
    };
    // Counts the good sheets alone. After the third case the feeder must hold 3; a refused sheet,
    // or the good half of the refused pair, would make it more.
    size_t loaded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        std::string output;
        EXPECT_EQ(RunProgram({"ctl", "load", c.sheet}, 20000, &output), 1) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        // One newline means one line of message, with nothing else printed around it.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        // Still serving: a good sheet goes in beside the ones before, nothing else did, and a
        // USB session works.
        EXPECT_EQ(RunProgram({"ctl", "load", good}, 20000, &output), 0) << output;
        ++loaded;
        EXPECT_NE(Control({"status"}).find("feeder: " + std::to_string(loaded) + " sheet(s)"), std::string::npos);
        Control({"key", "1"});
        EXPECT_EQ(InChild(ShortSession), 0);
    }
    // The daemon refuses them at start too.
    std::string output;
    // The fixture's daemon is still running, yet the message is about the sheet and not about a
    // second daemon.
    EXPECT_EQ(RunProgram({"serve", "/dev/zero"}, 20000, &output), 1) << output;
    EXPECT_NE(output.find("/dev/zero: not a regular file"), std::string::npos) << output;
}

// The daemon's pipe carries what --rate says, and says so; a rate that is no rate is a
// usage error.
TEST_F(DaemonTest, TheRateOptionSetsThePipesRate) {
    // Zero, a word, a negative number and a number with trailing text are refused with exit code
    // 2, the usage error, where a failed command gives 1.
    for (const char* bad : {"0", "fast", "-35", "35x"}) {
        std::string output;
        EXPECT_EQ(RunProgram({"serve", "--rate", bad}, 10000, &output), 2) << bad;
        EXPECT_NE(output.find("--rate needs megabytes a second"), std::string::npos) << output;
    }
    // The option as last argument, with no value after it, is a usage error as well.
    EXPECT_EQ(RunProgram({"serve", "--rate"}), 2);
    Start({"--rate", "35"});
    EXPECT_NE(Control({"status"}).find("pipe: 35 MB/s"), std::string::npos) << Control({"status"});
}

TEST_F(DaemonTest, OneDaemonPerRuntimeFolder) {
    Start();
    std::string output;
    // The second program inherits this environment and so the same runtime folder. It must end by
    // itself within the timeout; being killed would give -1 instead of 1.
    EXPECT_EQ(RunProgram({"serve"}, 10000, &output), 1);
    EXPECT_NE(output.find("already running"), std::string::npos) << output;
}

TEST(VirtualScannerProgram, HelpDocumentsTheCommands) {
    std::string output;
    ASSERT_EQ(RunProgram({"--help"}, 10000, &output), 0);
    for (const char* word : {"serve", "--state-dir", "--rate", "ctl", "load", "key N", "card on|off", "count N", "fault KIND",
                             "unplug", "status", "gen:text", "XDG_RUNTIME_DIR"})
        EXPECT_NE(output.find(word), std::string::npos) << word;
    // Unknown commands and unknown options are both usage errors.
    EXPECT_EQ(RunProgram({"frobnicate"}), 2);
    EXPECT_EQ(RunProgram({"serve", "--bogus"}), 2);
}

TEST(VirtualScannerProgram, NoDaemonMeansNoScanner) {
    // Set by hand because this test does without the fixture. It has to be cleared again below, as
    // the transport is shared by the whole process.
    kd::usb::SetTransport(std::make_shared<VirtualScanner::DaemonUsbTransport>());
    EXPECT_FALSE(FindScanner());
    kd::usb::SetTransport(nullptr);
}
