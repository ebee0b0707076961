// twain-scan run as a program: it lists and opens a fake scanning source through the
// manager, sets the capabilities its options ask for, takes every page by file or memory
// transfer, reports every TWAIN failure with its condition code, and always disables and
// closes the source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FakeScanningSource.h"
#include "kd/Twain.h"

namespace fs = std::filesystem;

namespace {

// Runs the scan program as a child process against a private copy of the fake source and judges it
// from outside: by exit code, output, written files and the source's log. The fixture builds a
// temporary folder for each test and collects the environment that steers the fake; Scan adds the
// folders to the arguments and RunTool starts the child and gathers its output. An exitCode of -1
// means that the program could not be started through pipes or did not end by itself. The log
// grows across runs, so tests that scan more than once remove it where an old line could mislead
// them.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, so a missing page shows up as a content
// mismatch and a missing log as no lines.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program with extra environment variables; bounded to 60 s.
Result RunTool(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        // Set in the child only, so the test process and later runs keep their own environment.
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        std::string program = KD_TWAIN_SCAN;
        argv.push_back(program.data());
        // argv holds pointers into program and copy, so both must stay alive and unchanged until
        // execv. The copy is needed because execv takes pointers to non-const characters.
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent has just closed its write ends. Otherwise its own copies would keep the pipes
    // open and the loop below would never see the end of the output.
    Result r;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int open = 2;
    // Both pipes are served in one loop: reading one to its end first could leave the child
    // blocked on the other once that is full.
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // Waits at most 200 ms at a time, so the deadline is checked even if the child prints
        // nothing.
        if (::poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as well, since the end of the output may come without new data;
            // read then returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other stream can go on alone.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, size_t(n));
            }
        }
    }
    // A stream still open here means that the deadline has passed. The child is killed so that
    // waitpid does not wait for it any longer.
    if (open > 0) ::kill(pid, SIGKILL);
    for (pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, and one whose execv failed gives 127, so neither can
    // pass for the exit codes 0, 1 and 2 the tests expect.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class TwainScanToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps test programs that run at the same time apart, the counter the
        // tests within one of them.
        root = fs::path(tmp ? tmp : "/tmp") / ("twain-scan-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        twain = root / "twain";
        output = root / "out";
        log = root / "source.log";
        fs::create_directories(twain / "FakeScanner.ds");
        // The module lies in a folder of its own with the ending .ds, inside the folder given as
        // --source-folder. The output folder is not created here; that is left to the program.
        fs::copy_file(KD_SCAN_FAKE_MODULE, twain / "FakeScanner.ds" / "FakeScanner.so");
        env["FAKE_SCAN_LOG"] = log.string();
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed clean-up does not turn into a
        // test failure.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    Result Scan(std::vector<std::string> args) {
        // The common options go in front, so a test's own arguments follow them.
        args.insert(args.begin(), {"--source-folder", twain.string(), "--output", output.string()});
        return RunTool(args, env);
    }
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Compares whole lines: "ENDXFER 0" is not found in a log that only has "ENDXFER 01" or
    // "ENDXFER 2".
    bool Logged(const std::string& line) {
        for (const std::string& l : Log())
            if (l == line) return true;
        return false;
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        // A folder that does not exist gives an empty list, the same as an empty one; a test that
        // must tell them apart checks the folder itself.
        if (fs::exists(output))
            for (const auto& e : fs::directory_iterator(output)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The source ended disabled and closed.
    void ExpectClosedCleanly() {
        const auto lines = Log();
        // Stops this helper before back() is called on an empty list.
        ASSERT_FALSE(lines.empty());
        // Being last matters as much as being there, and the exact text rules out "CLOSEDS while
        // enabled", which the source writes when it was not disabled first.
        EXPECT_EQ(lines.back(), "CLOSEDS");
    }

    fs::path root, twain, output, log;
    std::map<std::string, std::string> env;
};

}  // namespace

TEST_F(TwainScanToolTest, ListsTheSources) {
    Result r = RunTool({"--list", "--source-folder", twain.string()}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The version shown is the Info string of the source's identity, not its major and minor
    // numbers.
    EXPECT_EQ(r.out, "Fake Scanning Source  (Fake Maker, Fake Scanners, version 2.0)\n");

    // The folder does not exist, and the message must name it.
    Result none = RunTool({"--list", "--source-folder", (root / "nothing").string()}, env);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no data source found in " + (root / "nothing").string()), std::string::npos) << none.err;

    // A wrong name must be answered with the names that would have worked.
    Result unknown = Scan({"--source", "Other Scanner"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("no data source named 'Other Scanner' (found: Fake Scanning Source)"), std::string::npos)
        << unknown.err;
}

TEST_F(TwainScanToolTest, FileTransferWritesEveryPageInTheAskedFormat) {
    struct Case {
        std::vector<std::string> args;
        const char* extension;
        // What the source should have been told: the expected file text is built from these
        // numbers, so an option that is not passed on changes the comparison.
        int format, pixelType, resolution;
    };
    const Case cases[] = {
        {{}, "tif", TWFF_TIFF, TWPT_GRAY, 300},
        {{"--format", "jpeg", "--color", "--resolution", "200"}, "jpg", TWFF_JFIF, TWPT_RGB, 200},
        {{"--format", "bmp", "--bw", "--source", "Fake Scanning Source"}, "bmp", TWFF_BMP, TWPT_BW, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // Pages left by the previous case have another extension and would spoil the comparison of
        // Files, and its log lines would satisfy the checks of this case.
        fs::remove_all(output);
        fs::remove(log);
        Result r = Scan(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> expected;
        for (int page = 1; page <= 3; ++page) {
            const std::string name = "page-00" + std::to_string(page) + "." + c.extension;
            expected.push_back(name);
            // The text contains the page number, so pages written in the wrong order or over each
            // other are noticed.
            EXPECT_EQ(ReadFile(output / name), FakeFileText(page, c.format, c.pixelType, c.resolution));
            EXPECT_TRUE(Logged("FILE " + std::to_string(c.format) + " " + (output / name).string()));
        }
        // Compares the complete list, so a file too many fails as well as one missing.
        EXPECT_EQ(Files(), expected);
        EXPECT_TRUE(Logged("ENABLEDS ShowUI 0"));
        // The source logs the pages left, here 2, 1 and 0. The 0 shows that all three were ended
        // and not just transferred.
        EXPECT_TRUE(Logged("ENDXFER 0"));
        EXPECT_TRUE(Logged("DISABLEDS"));
        ExpectClosedCleanly();
        EXPECT_NE(r.out.find("3 page(s) written to " + output.string()), std::string::npos) << r.out;
    }
}

TEST_F(TwainScanToolTest, ASourceWithTheClassicFileSetUpGetsThePathThere) {
    env["FAKE_SCAN_MECHS"] = "file";
    // Two pages are needed to see that the path is set up anew each time: with only one set-up,
    // the second page would land in page-001.tif.
    Result r = Scan({"--count", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"page-001.tif", "page-002.tif"}));
    EXPECT_TRUE(Logged("SET CAP0103 type 4 item 1"));  // TWSX_FILE
    EXPECT_EQ(ReadFile(output / "page-002.tif"), FakeFileText(2, TWFF_TIFF, TWPT_GRAY, 300));
}

TEST_F(TwainScanToolTest, OptionsBecomeCapabilities) {
    // Three sheets in duplex hold 6 pages, so the 4 files expected below come from the count and
    // not from an empty feeder.
    Result r = Scan({"--duplex", "--count", "4", "--resolution", "600", "--gray", "--deskew", "--auto-size"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Files().size(), 4u);
    EXPECT_TRUE(Logged("SET CAP1151 type 6 item 1"));        // ICAP_AUTOMATICDESKEW
    EXPECT_TRUE(Logged("SET CAP8000 type 2 item 1"));        // page-size detection, INT32
    EXPECT_TRUE(Logged("SET CAP0001 type 1 item 4"));        // CAP_XFERCOUNT, INT16
    EXPECT_TRUE(Logged("SET CAP0101 type 4 item 1"));        // ICAP_PIXELTYPE grey
    EXPECT_TRUE(Logged("SET CAP1118 type 7 item 600"));      // ICAP_XRESOLUTION, FIX32 600.0
    EXPECT_TRUE(Logged("SET CAP1119 type 7 item 600"));
    EXPECT_TRUE(Logged("SET CAP1013 type 6 item 1"));        // CAP_DUPLEXENABLED
    EXPECT_TRUE(Logged("SET CAP100b type 6 item 0"));        // no progress window
    EXPECT_TRUE(Logged("SET CAP0103 type 4 item 3"));        // file transfer, request with the call

    // Without --duplex duplex is switched off (the source keeps its last settings), and
    // every page is asked for.
    fs::remove_all(output);
    // The run above logged the very lines that must be absent below.
    fs::remove(log);
    r = Scan({});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Files().size(), 3u);
    EXPECT_TRUE(Logged("SET CAP1013 type 6 item 0"));
    // The count is -1 as a signed 16-bit value, extended to the 32 bits of Item: it is logged as
    // 4294967295.
    EXPECT_TRUE(Logged("SET CAP0001 type 1 item " + std::to_string(uint32_t(-1))));
    // Options that were not given must not be sent to the source at all, unlike duplex, which is
    // switched off explicitly.
    EXPECT_FALSE(Logged("SET CAP1151 type 6 item 1"));
    EXPECT_FALSE(Logged("SET CAP8000 type 2 item 1"));
}

// Every byte of the PNM file is the page's, however the source lays out its strips (rows
// padded or not, top-down or bottom-up) and whatever length it announced beforehand (its
// own, none, or a longer one, which give headers of other lengths than the page's).
TEST_F(TwainScanToolTest, MemoryTransferWritesPnmFromStrips) {
    struct Case {
        const char* option;
        const char* extension;
        const char* header;
        // Sets how the expected pixels are built: 1 gives 41 bytes a row, 3 gives 123, and 0 gives
        // 6 bytes of packed bits.
        int samples;  // 0: one bit
    };
    const Case cases[] = {
        {"--gray", "pgm", "P5\n41 30\n255\n", 1},
        {"--color", "ppm", "P6\n41 30\n255\n", 3},
        {"--bw", "pbm", "P4\n41 30\n", 0},
    };
    struct Layout {
        const char* strips;
        const char* announced;
    };
    const Layout layouts[] = {
        {"padded", "30"},
        {"tight", "30"},
        {"padded,bottom-up", "-1"},
        {"tight,bottom-up", "-1"},
        {"tight", "12345"},
    };
    // Each of the five layouts runs with each of the three pixel types. The files must come out
    // the same for all layouts, so the expected bytes do not depend on the layout.
    for (const Layout& layout : layouts) {
        env["FAKE_SCAN_STRIPS"] = layout.strips;
        env["FAKE_SCAN_LENGTH"] = layout.announced;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.extension) + ", strips " + layout.strips + ", announced length " + layout.announced);
            fs::remove_all(output);
            // With a second page the test also sees whether the program starts afresh after a
            // page, instead of carrying over rows or an offset.
            Result r = Scan({"--transfer", "memory", c.option, "--count", "2"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            ASSERT_EQ(Files(), (std::vector<std::string>{std::string("page-001.") + c.extension,
                                                         std::string("page-002.") + c.extension}));
            for (int page = 1; page <= 2; ++page) {
                const std::string data = ReadFile(output / (std::string("page-00") + std::to_string(page) + "." + c.extension));
                // The header must give the 30 rows really received, even after an announcement of
                // -1 or 12345.
                ASSERT_EQ(data.compare(0, std::strlen(c.header), c.header), 0) << data.substr(0, 16);
                std::string pixels;
                for (int y = 0; y < FAKE_HEIGHT; ++y) {
                    if (c.samples == 0) {
                        // The source's set bit is white; PBM's is black.
                        std::string row((FAKE_WIDTH + 7) / 8, '\0');
                        for (int x = 0; x < FAKE_WIDTH; ++x)
                            if (!(FakePixel(page, x, y, 0) & 1)) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
                        // Padding bits after the last pixel come from the inverted zero bits.
                        for (int x = FAKE_WIDTH; x < (FAKE_WIDTH + 7) / 8 * 8; ++x) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
                        // A row is 6 bytes: 41 pixels and 7 padding bits.
                        pixels += row;
                    } else {
                        for (int x = 0; x < FAKE_WIDTH; ++x)
                            for (int s = 0; s < c.samples; ++s) pixels += char(FakePixel(page, x, y, c.samples == 1 ? 0 : s));
                    }
                }
                // Compares everything after the header, so missing rows, leftover row padding and
                // extra bytes at the end all fail.
                EXPECT_EQ(data.substr(std::strlen(c.header)), pixels) << "page " << page;
            }
            // A length announced and not kept is worth a word; none announced is not.
            EXPECT_EQ(r.err.find("the source announced") != std::string::npos, std::string(layout.announced) == "12345")
                << r.err;
        }
    }
}

// A page that fails halfway leaves no file behind, whole or partial.
TEST_F(TwainScanToolTest, AMemoryTransferThatFailsLeavesNoFile) {
    // The image information still succeeds and the first request for a strip fails, so the program
    // is already working on the page when the error comes.
    env["FAKE_SCAN_FAIL"] = "IMAGEMEMXFER:2";
    for (const char* option : {"--gray", "--color", "--bw"}) {
        SCOPED_TRACE(option);
        fs::remove_all(output);
        Result r = Scan({"--transfer", "memory", option});
        EXPECT_EQ(r.exitCode, 1);
        // Files is also empty when the folder is missing. This shows that the program got as far
        // as creating it.
        EXPECT_TRUE(fs::is_directory(output));
        // The message is evaluated only when the check fails, so front is not called on an empty
        // list.
        EXPECT_TRUE(Files().empty()) << Files().front();
    }
}

TEST_F(TwainScanToolTest, EveryTwainFailureIsReportedWithItsConditionCode) {
    struct Case {
        // The value for FAKE_SCAN_FAIL, operation and condition code. The same code must appear in
        // the message, which shows that the program asked the source for its status.
        const char* fail;
        std::vector<std::string> args;
        const char* message;
        bool enabled;  // the source was enabled before the failure
    };
    const Case cases[] = {
        {"OPENDS:4", {}, "opening the data source 'Fake Scanning Source': failure (return code 1), condition code 4 (the source is in use)", false},
        {"CAP1118:10", {"--resolution", "300"}, "setting the resolution (ICAP_XRESOLUTION 300 dpi): failure (return code 1), condition code 10 (bad value)", false},
        {"ENABLEDS:1", {}, "enabling the data source: failure (return code 1), condition code 1 (failure in the source)", false},
        {"IMAGEFILEXFER:9", {}, "file transfer of page 1: failure (return code 1), condition code 9 (operation not supported)", true},
        {"IMAGEINFO:11", {"--transfer", "memory"}, "image information of page 1: failure (return code 1), condition code 11 (out of sequence)", true},
        {"IMAGEINFO:11", {}, "image information of page 1: failure (return code 1), condition code 11 (out of sequence)", true},
        {"IMAGEMEMXFER:2", {"--transfer", "memory"}, "memory transfer of page 1: failure (return code 1), condition code 2 (not enough memory)", true},
        {"ENDXFER:5", {}, "ending the page's transfer: failure (return code 1), condition code 5 (operation error)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        // Otherwise the RESET and DISABLEDS of an earlier case would pass for this one's.
        fs::remove(log);
        env["FAKE_SCAN_FAIL"] = c.fail;
        Result r = Scan(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(std::string("twain-scan: ") + c.message), std::string::npos) << r.err;
        // After a failure between enabling and disabling, the program must drop the waiting pages
        // and then disable the source. The other cases fail before the source is enabled, so there
        // is nothing to undo but the open.
        if (c.enabled) {
            EXPECT_TRUE(Logged("RESET"));
            EXPECT_TRUE(Logged("DISABLEDS"));
        }
        // A source that refused to open has no session to close, so its log holds no CLOSEDS.
        if (std::string(c.fail) != "OPENDS:4") ExpectClosedCleanly();
    }
}

TEST_F(TwainScanToolTest, APageAnnouncedLaterIsWaitedForAndOneNeverAnnouncedTimesOut) {
    env["FAKE_SCAN_LATER"] = "1";
    // The program sees 65535 as the count after pages 1 and 2 and 0 after page 3. It must go on
    // for the first and stop at the second, which the three files below confirm.
    env["FAKE_SCAN_UNKNOWN"] = "1";  // -1 pending while pages remain
    Result r = Scan({});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Logged("XFERREADY later"));
    EXPECT_EQ(Files().size(), 3u);

    fs::remove(log);
    fs::remove_all(output);
    // The source accepts MSG_ENABLEDS and then stays silent, so the run can end only by the
    // program's own time limit, cut to one second here.
    env["FAKE_SCAN_LATER"] = "never";
    r = Scan({"--timeout", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no page became ready within 1 s"), std::string::npos) << r.err;
    // Giving up on the wait must still take back the enabling, although no page was ever ready.
    EXPECT_TRUE(Logged("DISABLEDS"));
    ExpectClosedCleanly();
    EXPECT_TRUE(Files().empty());
}

TEST_F(TwainScanToolTest, BadOptionsAreUsageErrors) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--format", "gif"}, {"--count", "0"}, {"--resolution"}, {"--transfer", "picture"}, {"--frobnicate"}}) {
        // Calls RunTool directly, without the folders that Scan would add, so the option under
        // test stands alone on the command line.
        Result r = RunTool(args, env);
        // Usage errors have a code of their own, apart from the 1 of a scan that failed.
        EXPECT_EQ(r.exitCode, 2) << args[0];
        // One line that names the option.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(args[0]), std::string::npos) << r.err;
    }
    // The source writes its first line when it is asked to open, so a missing log shows that the
    // options were rejected before that.
    EXPECT_FALSE(fs::exists(log));
}
