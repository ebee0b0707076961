// The daemon's socket messages against golden bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "DaemonProtocol.h"
#include "KdTestEnv.h"
#include "kd/RuntimeFolder.h"

using namespace VirtualScanner::ipc;
using Bytes = std::vector<uint8_t>;

// Pins the daemon's wire format to literal bytes, then feeds the decoders payloads cut short or
// with lengths that lie. The last two tests check where the socket folder lands and which folders
// are refused. They change process-wide state, the folder's mode and XDG_RUNTIME_DIR, and put it
// back for whatever runs next.
TEST(DaemonProtocol, FramesAreLengthPrefixedLittleEndian) {
    EXPECT_EQ(EncodeFrame(kHello, {kRoleSession}), (Bytes{0x02, 0, 0, 0, 0x01, 0x02}));
    Bytes read;
    PutLE32(read, 0x200000);
    // The length counts the type byte but not itself: 1 + 4 payload bytes = 5.
    EXPECT_EQ(EncodeFrame(kRead, read), (Bytes{0x05, 0, 0, 0, 0x03, 0x00, 0x00, 0x20, 0x00}));
    const uint8_t data[3] = {7, 8, 9};
    // A reply has no type byte: status 8, byte count 3, then the data.
    EXPECT_EQ(EncodeReply(8, data, 3), (Bytes{8, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9}));
    EXPECT_EQ(EncodeStrings({"key", "1"}), (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 'k', 'e', 'y', 1, 0, 0, 0, '1'}));
}

TEST(DaemonProtocol, DecodingRefusesMalformedPayloads) {
    int32_t status = 0;
    Bytes bytes;
    EXPECT_TRUE(DecodeReply({5, 0, 0, 0, 1, 0, 0, 0, 42}, status, bytes));
    EXPECT_EQ(status, 5);
    EXPECT_EQ(bytes, Bytes{42});
    // Announces two data bytes, but one follows.
    EXPECT_FALSE(DecodeReply({5, 0, 0, 0, 2, 0, 0, 0, 42}, status, bytes));
    // Three bytes cannot even hold the status word.
    EXPECT_FALSE(DecodeReply({5, 0, 0}, status, bytes));

    std::vector<std::string> strings;
    EXPECT_TRUE(DecodeStrings(EncodeStrings({"load", "gen:text"}), strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"load", "gen:text"}));
    EXPECT_FALSE(DecodeStrings({1, 0, 0, 0, 9, 0, 0, 0, 'a'}, strings));
    // A count of 0xFFFFFFFF with no strings behind it must fail cleanly.
    EXPECT_FALSE(DecodeStrings({0xFF, 0xFF, 0xFF, 0xFF}, strings));
}

TEST(DaemonProtocol, SocketLivesInAPrivateFolderOfTheRuntimeFolder) {
    const std::string folder = SocketFolder();
    EXPECT_EQ(folder, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner");
    std::string error;
    ASSERT_TRUE(PrepareSocketFolder(folder, true, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder others can enter is refused, and so is a missing one when not creating.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // Permission to create does not extend to repairing an existing folder's mode.
    EXPECT_FALSE(PrepareSocketFolder(folder, true, &error));
    EXPECT_FALSE(PrepareSocketFolder(folder + "-missing", false, &error));
    ::chmod(folder.c_str(), 0700);
}

// Without a runtime folder the socket goes where the data source's scanner lock goes: the
// user's private runtime folder in the home, never a name in the shared temporary folder.
TEST(DaemonProtocol, WithoutARuntimeFolderTheSocketLivesInTheHome) {
    // Copied into a string because unsetenv may invalidate the pointer getenv returned.
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string runtime = kd::userRuntimeFolder();
    const std::string folder = SocketFolder();
    std::string error;
    // The result is kept and asserted after the variable is restored; a failing ASSERT here would
    // leave the test with it unset.
    const bool prepared = PrepareSocketFolder(folder, true, &error);
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    ASSERT_FALSE(runtime.empty());
    EXPECT_EQ(runtime.rfind(std::string(std::getenv("HOME")) + "/.cache/kesto-runtime-", 0), 0u) << runtime;
    EXPECT_EQ(folder, runtime + "/kesto-virtual-scanner");
    EXPECT_TRUE(prepared) << error;
    EXPECT_EQ(SocketPath(), saved + "/kesto-virtual-scanner/scanner.sock") << "with the runtime folder back";
}
