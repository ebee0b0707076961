// Two programs talking: this test and carbon_test_peer.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Carbon/AEManager.h"
#include "Carbon/AEWire.h"
#include "KdTestProcess.h"
#include "ListenGate.h"

using namespace kd::carbon;

namespace {

const QString kPeer = QStringLiteral("com.example.peer");
const QString kSelf = QStringLiteral("com.example.self");

// The child's exit status, or -1 when it did not end within ten seconds.
int waitForExit(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child that outlasts the limit is killed and reaped, so no process is left behind. Death by
    // a signal gives the same -1, so a result of 0 means a clean exit.
    kdtest::reap(pid, SIGKILL);
    return -1;
}

AppleEvent eventTo(const QString& identifier, const char (&cls)[5], const char (&id)[5]) {
    return AppleEvent(fourCC(cls), fourCC(id), AEDesc::bundleID(identifier));
}

// Each test talks to its own peer process, started in SetUp and told to quit in TearDown. A test
// that ends the peer itself must set peer to -1, or TearDown would reap a pid that is already
// gone.
class AEManagerLink : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(AEManager::socketPathForIdentifier(kPeer));
        peer = kdtest::spawn({CARBON_TEST_PEER, "serve", kPeer.toStdString()});
        ASSERT_GT(peer, 0);
        // Wait for the listener (bounded: thirty seconds, for a peer that starts slowly on a
        // busy machine).
        bool listening = false;
        for (int i = 0; i < 3000 && !(listening = AEManager::isPeerListening(kPeer)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(listening);
    }
    void TearDown() override {
        AEManager::shared().send(eventTo(kPeer, "aevt", "quit"), nullptr, kAECanInteract, kAEDefaultTimeout);
        if (peer > 0) kdtest::reap(peer, 0);
        // The listener and the expected user ID belong to the whole process; left as they are,
        // they would carry over into the next test.
        AEManager::shared().stopListening();
        kd::carbon::testing::setExpectedPeerUid(-1);
    }
    pid_t peer = -1;
};

}  // namespace

TEST_F(AEManagerLink, WaitedEventGetsTheHandlersReply) {
    AppleEvent event = eventTo(kPeer, "Test", "Echo");
    event.putParam(fourCC("PmSt"), AEDesc::int32(0x10001));
    // A 16-bit -1 must be read back as a 32-bit -1, so the sign has to survive the widening.
    event.putParam(fourCC("Parm"), AEDesc::int16(-1));
    AppleEvent reply;
    // A mode of 0x23 waits for the reply, where 0x20 returns as soon as the event is delivered.
    ASSERT_EQ(AEManager::shared().send(event, &reply, 0x23, kAEDefaultTimeout), noErr);
    EXPECT_EQ(reply.eventClass(), kCoreEventClass);
    EXPECT_EQ(reply.eventID(), kAEAnswer);
    // The event went out with no return ID set, so the reply shows that send generated one and
    // that the peer handed it back.
    EXPECT_NE(reply.returnID(), kAutoGenerateReturnID);
    EXPECT_EQ(reply.paramInt32(fourCC("PmSt")), 0x10001);
    EXPECT_EQ(reply.paramInt32(fourCC("Parm")), -1);
    ASSERT_TRUE(reply.param(fourCC("Rtrn")));
    EXPECT_EQ(reply.param(fourCC("Rtrn"))->toText(), QStringLiteral("pong"));
}

TEST_F(AEManagerLink, EachSendGetsItsOwnReturnId) {
    AppleEvent first, second;
    ASSERT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Echo"), &first, 0x23, kAEDefaultTimeout), noErr);
    ASSERT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Echo"), &second, 0x23, kAEDefaultTimeout), noErr);
    EXPECT_NE(first.returnID(), second.returnID());
}

TEST_F(AEManagerLink, HandlerErrorComesBackAsResultAndErrn) {
    AppleEvent reply;
    // A handler's own error code comes out twice: as the result of send and as the error number
    // parameter of the reply, which is filled even though the call failed.
    EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Fail"), &reply, 0x23, kNoTimeOut), 42);
    EXPECT_EQ(reply.paramInt32(keyErrorNumber), 42);
}

TEST_F(AEManagerLink, EventWithoutHandlerIsReportedNotHandled) {
    EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "None"), nullptr, 0x23, kAEDefaultTimeout),
              errAEEventNotHandled);
}

TEST_F(AEManagerLink, PeerThatDoesNotAnswerTimesOut) {
    // Six ticks: a tenth of a second.
    EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Hang"), nullptr, 0x23, 6), errAETimeout);
    kdtest::reap(peer, SIGKILL);
    peer = -1;
}

TEST_F(AEManagerLink, EventWithoutReplyReturnsOnceDelivered) {
    // The same event that timed out above succeeds here: with 0x20 nobody waits for the handler,
    // so the six ticks do not run out.
    EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Hang"), nullptr, 0x20, 6), noErr);
    kdtest::reap(peer, SIGKILL);
    peer = -1;
}

TEST_F(AEManagerLink, PeerOfAnotherUserIsRefusedBySender) {
    // Adding one to the real user ID makes the genuine peer look like another user's, without a
    // second account.
    kd::carbon::testing::setExpectedPeerUid(long(::geteuid()) + 1);
    EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Echo"), nullptr, 0x23, kAEDefaultTimeout),
              errAEPeerNotTrusted);
}

TEST_F(AEManagerLink, SecondListenerUnderTheSameNameIsRefused) {
    // The refusal must leave the first listener's socket in place; if the file had been replaced,
    // the event below would not reach the peer.
    EXPECT_EQ(AEManager::shared().startListening(kPeer), connectionInvalid);
    // The peer still answers.
    EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Echo"), nullptr, 0x23, kAEDefaultTimeout), noErr);
}

// A raw connection to a listener, for senders that misbehave.
int connectTo(const QString& identifier) {
    const QByteArray path = QFile::encodeName(AEManager::socketPathForIdentifier(identifier));
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The address is zeroed first, which supplies the closing null that the copy leaves out; the
    // path has to be shorter than sun_path.
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits (thirty seconds at most, a safety net) until the connection has something to read
// or was closed by the other end; answers the bytes read, empty when it was closed.
std::optional<QByteArray> readWhenReady(int fd) {
    struct pollfd p {fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) != 1) return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        // Poll has reported data or a close, so the first recv returns at once. Later ones must
        // not block: they collect what is left and stop when the queue is empty. A closed
        // connection gives 0 on the first call and so an empty result, unlike the nullopt of a
        // timeout.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, bytes.isEmpty() ? 0 : MSG_DONTWAIT);
        if (n <= 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

TEST_F(AEManagerLink, SendersThatStallHalfwayDelayNobody) {
    AppleEvent echo = eventTo(kPeer, "Test", "Echo");
    // A raw connection bypasses send, so the return ID and the mode are set by hand. 4242 marks
    // this message so that its reply can be recognised.
    echo.setReturnID(4242);
    echo.setSendMode(kAEWaitReply);
    const QByteArray message = wire::encodeMessage(echo, wire::Kind::Event);
    ASSERT_GT(message.size(), 8);
    const qsizetype half = message.size() / 2;

    // Five senders, all ahead of the real one, send half a message each and stop.
    std::vector<int> stalled;
    for (int i = 0; i < 5; ++i) {
        const int fd = connectTo(kPeer);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, message.constData(), size_t(half), MSG_NOSIGNAL), ssize_t(half));
        stalled.push_back(fd);
    }

    // A real event still gets its reply inside the usual three seconds.
    AppleEvent reply;
    // 3 * 60 ticks are three seconds. The reply can arrive in time only if the peer does not read
    // its connections to the end one after another.
    ASSERT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Echo"), &reply, kAEWaitReply, 3 * 60), noErr);
    ASSERT_TRUE(reply.param(fourCC("Rtrn")));
    EXPECT_EQ(reply.param(fourCC("Rtrn"))->toText(), QStringLiteral("pong"));

    // The first sender finishes its message after all: it is handled once whole.
    ASSERT_EQ(::send(stalled[0], message.constData() + half, size_t(message.size() - half), MSG_NOSIGNAL),
              ssize_t(message.size() - half));
    const std::optional<QByteArray> answer = readWhenReady(stalled[0]);
    ASSERT_TRUE(answer && answer->size() > 4);
    const auto decoded = wire::decodeFrame(answer->mid(4));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, wire::Kind::Reply);
    EXPECT_EQ(decoded->event.returnID(), 4242);
    ASSERT_TRUE(decoded->event.param(fourCC("Rtrn")));
    EXPECT_EQ(decoded->event.param(fourCC("Rtrn"))->toText(), QStringLiteral("pong"));

    // The others are dropped without an answer once their time is up.
    for (size_t i = 1; i < stalled.size(); ++i) {
        SCOPED_TRACE(i);
        // An empty answer means that the peer closed the connection; nullopt would mean that it
        // stayed open for thirty seconds.
        const std::optional<QByteArray> end = readWhenReady(stalled[i]);
        ASSERT_TRUE(end) << "still open";
        EXPECT_TRUE(end->isEmpty());
    }
    for (int fd : stalled) ::close(fd);

    // And the peer goes on answering.
    EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Echo"), nullptr, kAEWaitReply, 3 * 60), noErr);
}

TEST(AEManagerAlone, AbsentPeerIsNotFound) {
    EXPECT_EQ(AEManager::shared().send(eventTo(QStringLiteral("com.example.nobody"), "Test", "Echo"), nullptr, 0x23,
                                       kAEDefaultTimeout),
              procNotFound);
}

TEST(AEManagerAlone, TargetMustBeAPlainBundleIdentifier) {
    // An identifier becomes a file name in the socket folder, so names with separators, a leading
    // dot or a space, and the empty name, give no path, and send then reports that there is no
    // such program.
    const char* bad[] = {"../escape", ".hidden", "a/b", "", "sp ace"};
    for (const char* name : bad) {
        EXPECT_TRUE(AEManager::socketPathForIdentifier(QString::fromUtf8(name)).isEmpty()) << name;
        EXPECT_EQ(AEManager::shared().send(eventTo(QString::fromUtf8(name), "Test", "Echo"), nullptr, 0x23, 6),
                  procNotFound)
            << name;
    }
    // The text is a valid identifier, but its descriptor is plain text and not a bundle ID, and
    // that alone makes it no target.
    AppleEvent noBundle(fourCC("Test"), fourCC("Echo"), AEDesc::utf8(kPeer));
    EXPECT_EQ(AEManager::shared().send(noBundle, nullptr, 0x23, 6), procNotFound);
}

TEST(AEManagerAlone, SocketFolderIsPrivate) {
    const QString folder = AEManager::socketFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(folder, qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/kd-events"));
}

TEST(AEManagerAlone, FolderOthersMayEnterIsRefused) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The folder is made before AEManager looks, with mode 0755 in place of 0700, so it must be
    // refused and not quietly used.
    const QString runtime = QString::fromLocal8Bit(saved) + QStringLiteral("/open-runtime");
    ASSERT_TRUE(QDir().mkpath(runtime + QStringLiteral("/kd-events")));
    ::chmod(QFile::encodeName(runtime + QStringLiteral("/kd-events")).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_TRUE(AEManager::socketFolder().isEmpty());
    EXPECT_EQ(AEManager::shared().startListening(kSelf), connectionInvalid);
    qputenv("XDG_RUNTIME_DIR", QByteArray("relative/path"));
    EXPECT_TRUE(AEManager::socketFolder().isEmpty());
    // The variable is read anew on each call, so the saved value must be back before other tests
    // in this process look for their sockets.
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(AEManagerAlone, StaleSocketOfAnEndedProgramIsReplaced) {
    const QString path = AEManager::socketPathForIdentifier(kSelf);
    ASSERT_FALSE(path.isEmpty());
    // A socket file nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
    // Binding without listening and then closing leaves a file that refuses connections, just as a
    // program that ended abruptly would. startListening must tell this from a live socket and
    // replace it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);

    ASSERT_EQ(AEManager::shared().startListening(kSelf), noErr);
    EXPECT_EQ(AEManager::shared().listeningIdentifier(), kSelf);
    AEManager::shared().stopListening();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(AEManagerAlone, EventsFromAnotherProgramReachTheHandler) {
    AEManager& manager = AEManager::shared();
    ASSERT_EQ(manager.startListening(kSelf), noErr);
    std::int32_t status = 0, launch = 0;
    int calls = 0;
    // The handler writes to locals of this test, so it has to be removed before the function
    // returns.
    manager.installEventHandler(fourCC("thZQ"), fourCC("Cnct"), [&](const AppleEvent& event, AppleEvent&) {
        ++calls;
        status = event.paramInt32(fourCC("PmSt")).value_or(-99);
        launch = event.paramInt32(fourCC("PmLa")).value_or(-99);
        return noErr;
    });
    const pid_t child =
        kdtest::spawn({CARBON_TEST_PEER, "send", kSelf.toStdString(), "thZQ", "Cnct", "PmSt", "65537", "PmLa", "1"});
    // Events are handed to the handler inside processIncoming, so calls stays 0 unless this loop
    // runs; 50 rounds bound the wait.
    for (int i = 0; i < 50 && calls == 0; ++i) manager.processIncoming(100);
    EXPECT_EQ(waitForExit(child), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, 65537);
    EXPECT_EQ(launch, 1);
    manager.removeEventHandler(fourCC("thZQ"), fourCC("Cnct"));
    manager.stopListening();
}

TEST(AEManagerAlone, ListenerRefusesAPeerOfAnotherUser) {
    AEManager& manager = AEManager::shared();
    ASSERT_EQ(manager.startListening(kSelf), noErr);
    int calls = 0;
    manager.installEventHandler(fourCC("thZQ"), fourCC("Scan"), [&](const AppleEvent&, AppleEvent&) {
        ++calls;
        return noErr;
    });
    kd::carbon::testing::setExpectedPeerUid(long(::geteuid()) + 1);
    const pid_t child = kdtest::spawn({CARBON_TEST_PEER, "send", kSelf.toStdString(), "thZQ", "Scan", "Parm", "3"});
    EXPECT_EQ(waitForExit(child), 0);  // delivered to the socket...
    int accepted = 0;
    // processIncoming answers the number of connections it took, refused ones included: 1 here
    // while calls stays 0. That shows the event arrived and was turned away.
    for (int i = 0; i < 20 && accepted == 0; ++i) accepted = manager.processIncoming(100);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(calls, 0);  // ...but never handed to the handler
    kd::carbon::testing::setExpectedPeerUid(-1);
    manager.removeEventHandler(fourCC("thZQ"), fourCC("Scan"));
    manager.stopListening();
}

TEST(AEManagerAlone, SendingToItselfIsHandledWhileWaiting) {
    AEManager& manager = AEManager::shared();
    ASSERT_EQ(manager.startListening(kSelf), noErr);
    manager.installEventHandler(fourCC("thZQ"), fourCC("Data"), [](const AppleEvent&, AppleEvent& reply) {
        // The length is given because the data starts with a zero byte. Two bytes under a
        // four-byte type are still read as a number, high byte first, so 00 01 gives 1.
        reply.putParam(fourCC("Rtrn"), AEDesc(typeSInt32, QByteArray("\x00\x01", 2)));
        return noErr;
    });
    AppleEvent reply;
    // Sender and listener share one thread, and there is no timeout, so send has to process
    // incoming events while it waits or it would never return.
    EXPECT_EQ(manager.send(eventTo(kSelf, "thZQ", "Data"), &reply, 0x23, kNoTimeOut), noErr);
    EXPECT_EQ(reply.paramInt32(fourCC("Rtrn")), 1);
    manager.removeEventHandler(fourCC("thZQ"), fourCC("Data"));
    manager.stopListening();
}

TEST_F(AEManagerLink, PeerListensOnlyInItsOwnRuntimeFolder) {
    EXPECT_TRUE(AEManager::isPeerListening(kPeer));
    EXPECT_FALSE(AEManager::isPeerListening(kSelf));
    // Another session: the same peer is not there.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString other = QString::fromLocal8Bit(saved) + QStringLiteral("/other-session");
    ASSERT_TRUE(QDir().mkpath(other));
    ::chmod(QFile::encodeName(other).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(other));
    EXPECT_FALSE(AEManager::isPeerListening(kPeer));
    // The quit event below finds the peer only through the original folder.
    qputenv("XDG_RUNTIME_DIR", saved);

    // A peer that ended listens nowhere.
    ASSERT_EQ(AEManager::shared().send(eventTo(kPeer, "aevt", "quit"), nullptr, kAECanInteract, kAEDefaultTimeout),
              noErr);
    EXPECT_EQ(waitForExit(peer), 0);
    peer = -1;
    EXPECT_FALSE(AEManager::isPeerListening(kPeer));
}

// A program caught as it starts to listen shows no socket under its name that would refuse
// a sender: whoever finds the socket can connect, and a sender that waits for the peer is
// answered once it goes on. Nothing of its start is left in the folder.
TEST(AEManagerStarting, ASocketFoundUnderItsNameAlwaysAnswers) {
    const QString socket = AEManager::socketPathForIdentifier(kPeer);
    QFile::remove(socket);
    kdtest::ListenGate gate(QDir::tempPath() + QStringLiteral("/listen-gate"));
    const pid_t peer = gate.spawn({CARBON_TEST_PEER, "serve", kPeer.toStdString()});
    ASSERT_GT(peer, 0);
    // The gate stops the peer just as it starts to listen, which makes a very short moment last
    // long enough to look at.
    ASSERT_TRUE(gate.waitUntilHeld()) << "the peer never came to listen";
    EXPECT_FALSE(QFileInfo::exists(socket)) << "a socket that takes no connection yet is out under the name";
    EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Echo"), nullptr, 0x23, kAEDefaultTimeout),
              procNotFound);

    // The thread is created before the release, so it can find the peer still held and has to wait
    // for it. The reply is checked in the thread itself; a failed assertion there ends only the
    // lambda.
    std::thread sender([] {
        ASSERT_TRUE(AEManager::waitForPeer(kPeer, 30000));
        AppleEvent reply;
        EXPECT_EQ(AEManager::shared().send(eventTo(kPeer, "Test", "Echo"), &reply, 0x23, kAEDefaultTimeout), noErr);
        ASSERT_TRUE(reply.param(fourCC("Rtrn")));
        EXPECT_EQ(reply.param(fourCC("Rtrn"))->toText(), QStringLiteral("pong"));
    });
    gate.release();
    // The quit event waits until the thread has its reply; sent earlier, it could end the peer
    // before the echo is answered.
    sender.join();

    ASSERT_EQ(AEManager::shared().send(eventTo(kPeer, "aevt", "quit"), nullptr, kAECanInteract, kAEDefaultTimeout),
              noErr);
    EXPECT_EQ(waitForExit(peer), 0);
    EXPECT_FALSE(QFileInfo::exists(socket));
    // Sockets are listed only with QDir::System, and names with a leading dot only with
    // QDir::Hidden; without both, a leftover would go unnoticed and the list would be empty
    // anyway.
    EXPECT_EQ(QDir(AEManager::socketFolder())
                  .entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{})
        << "the hidden name the socket listened under first is gone";
}
