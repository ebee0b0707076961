// The installed agent program: starts offscreen, refuses a second copy, and quits cleanly on
// the platform's quit event.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "Carbon/AEManager.h"
#include "KdTestProcess.h"

using namespace kd::carbon;

namespace {

const QString kAgentID = QStringLiteral("com.kestoElectronics.PerchApp");

// The child's exit status, or -1 when it is still running after `ms`.
int waitExit(pid_t pid, int ms) {
    // The bound is inclusive, so an ms of 0 still polls once, while 10000 polls 501 times, 20 ms
    // apart.
    for (int waited = 0; waited <= ms; waited += 20) {
        int status = 0;
        // A successful waitpid reaps the child, so its pid must not be waited for again. A child
        // that died from a signal yields 128, which fails a check for 0.
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        QThread::msleep(20);
    }
    return -1;
}

}  // namespace

TEST(PerchProgram, StartsRefusesASecondCopyAndQuitsOnTheQuitEvent) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString socket = AEManager::socketPathForIdentifier(kAgentID);
    ASSERT_FALSE(socket.isEmpty());
    const pid_t agent = kdtest::spawn({PERCH_PROGRAM});
    ASSERT_GT(agent, 0);
    for (int i = 0; i < 500 && !QFileInfo::exists(socket); ++i) QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(socket)) << "the agent never listened";

    const pid_t second = kdtest::spawn({PERCH_PROGRAM});
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitExit(second, 10000), 0) << "a second agent kept running";
    EXPECT_EQ(waitExit(agent, 0), -1) << "the first agent ended";

    // The quit event goes out with a timeout of 300 ticks, five seconds at 60 a second; the wait
    // for the exit itself follows below.
    EXPECT_EQ(AEManager::shared().send(AppleEvent(kCoreEventClass, kAEQuitApplication, AEDesc::bundleID(kAgentID)),
                                       nullptr, 0x20, 300),
              noErr);
    const int status = waitExit(agent, 10000);
    // Only an agent still running is killed; one that ended was already reaped by waitExit.
    if (status == -1) kdtest::reap(agent, SIGKILL);
    EXPECT_EQ(status, 0);
}
