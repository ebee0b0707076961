// Delivery of event messages between processes of the same user.
//
// Every program that receives events listens on a Unix domain socket named after its bundle
// identifier, "<identifier>.sock", in the private folder $XDG_RUNTIME_DIR/kd-events (made
// with mode 0700; a folder that is not ours or that others may enter is refused). A sender
// finds the peer by the bundle identifier in the event's 'bund' target. Both ends check the
// other's credentials (SO_PEERCRED): a peer of another user is refused.
//
// One connection carries one event and, when the sender waits, its reply. A reader thread
// of the listener accepts connections and collects their messages without waiting on any
// one sender; only whole messages are handed on, and a connection whose message is not
// whole within five seconds is closed unanswered. Handlers run on the thread that
// processes incoming events: the Qt event loop's thread after attachToEventLoop(), else
// whoever calls processIncoming(). While a sender waits for a
// reply it keeps handling events that arrive for its own listener, so two programs that
// ask each other something at the same moment do not lock each other up.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "Carbon/AEDesc.h"

namespace kd::carbon {

// (event, reply) -> result. The reply starts empty; a non-zero result reaches the sender
// as its send result and as 'errn' in the reply.
using AEEventHandler = std::function<OSErr(const AppleEvent& event, AppleEvent& reply)>;

class KD_CARBON_EXPORT AEManager {
public:
    // The process's manager.
    static AEManager& shared();

    // The folder of the sockets ($XDG_RUNTIME_DIR/kd-events), created when missing.
    // Empty when XDG_RUNTIME_DIR is unset or not absolute, or when the folder is not a
    // private folder of this user.
    static QString socketFolder();
    // socketFolder() + "/<identifier>.sock"; empty for an identifier that is not a plain
    // name (letters, digits, '.', '-', '_'; not starting with '.'), or without the folder.
    static QString socketPathForIdentifier(const QString& identifier);
    // Whether a program listens for events under `identifier` in this runtime folder now (a
    // socket left by a program that ended does not count). The probe connects and closes at
    // once without sending anything.
    static bool isPeerListening(const QString& identifier);
    // Waits up to timeoutMs (-1: without end) until a program listens under `identifier`,
    // for a sender whose peer has just been started. Whether one listens in the end.
    static bool waitForPeer(const QString& identifier, int timeoutMs);

    // Installs (or with an empty handler removes) the handler of one class and id.
    void installEventHandler(OSType eventClass, OSType eventID, AEEventHandler handler);
    void removeEventHandler(OSType eventClass, OSType eventID);
    bool hasEventHandler(OSType eventClass, OSType eventID) const;

    // Starts receiving events sent to `identifier`. The socket listens under a hidden name
    // first and only then takes its own, so a socket found under the name always answers.
    // A stale socket left by a program that ended is replaced; a socket where another
    // program still listens is not (connectionInvalid). noErr when already listening under
    // that identifier.
    OSErr startListening(const QString& identifier);
    void stopListening();
    bool isListening() const;
    QString listeningIdentifier() const;
    // Hands incoming events to the handlers from the Qt event loop of the calling thread.
    void attachToEventLoop();
    // Handles the events waiting now, and waits up to timeoutMs (0: do not wait, -1: until
    // one arrives) for the first. Answers the number of connections finished (events
    // handled, and connections refused or dropped).
    int processIncoming(int timeoutMs);

    // Sends the event to its target. sendMode: kAEWaitReply waits for the reply (filling
    // *reply when given), anything else returns once the event is delivered. timeoutTicks:
    // kAEDefaultTimeout, kNoTimeOut or ticks of 1/60 s. A return id of
    // kAutoGenerateReturnID is replaced by a fresh one.
    // Results: noErr; procNotFound (no such peer); errAEPeerNotTrusted; connectionInvalid;
    // errAETimeout; errAECorruptData (unreadable reply); the handler's own result.
    OSErr send(const AppleEvent& event, AppleEvent* reply, std::int32_t sendMode, std::int32_t timeoutTicks);

    AEManager(const AEManager&) = delete;
    AEManager& operator=(const AEManager&) = delete;

private:
    AEManager();
    ~AEManager();
    struct Private;
    std::unique_ptr<Private> d;
};

namespace testing {
// Makes both ends expect peers of this user id instead of the process's own (so a test can
// see a same-user peer refused as if it were foreign). Returns the previous override;
// a negative value removes it.
KD_CARBON_EXPORT long setExpectedPeerUid(long uid);
}  // namespace testing

}  // namespace kd::carbon
