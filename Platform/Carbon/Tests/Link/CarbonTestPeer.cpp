// The other end for the link tests.
//   carbon_test_peer serve <identifier>
//       listens; 'Test'/'Echo' answers with its parameters and 'Rtrn' "pong"; 'Test'/'Fail'
//       answers 42; 'Test'/'Hang' never answers; 'aevt'/'quit' ends the program.
//   carbon_test_peer agent <identifier> <launch type> <data>
//       listens like the menu-bar agent: 'evPL'/'CkSt' answers the launch record
//       {PELCom_LaunchType, PELCom_DataForScan} as an XML property list in 'Rtrn' ('appa').
//   carbon_test_peer send <identifier> <class> <id> [<keyword> <long value>]...
//       sends one event without waiting; exit status 0 when it was delivered.
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Carbon/AEManager.h"

using namespace kd::carbon;

namespace {

OSType code(const char* s) {
    if (std::strlen(s) != 4) return 0;
    char c[5] = {s[0], s[1], s[2], s[3], 0};
    return fourCC(c);
}

int serve(const QString& identifier) {
    AEManager& manager = AEManager::shared();
    bool done = false;
    manager.installEventHandler(code("Test"), code("Echo"), [](const AppleEvent& event, AppleEvent& reply) {
        for (const auto& [keyword, desc] : event.params()) reply.putParam(keyword, desc);
        reply.putParam(code("Rtrn"), AEDesc::utf8(QStringLiteral("pong")));
        return noErr;
    });
    manager.installEventHandler(code("Test"), code("Fail"), [](const AppleEvent&, AppleEvent&) { return OSErr(42); });
    manager.installEventHandler(code("Test"), code("Hang"), [](const AppleEvent&, AppleEvent&) {
        ::sleep(60);
        return noErr;
    });
    manager.installEventHandler(kCoreEventClass, kAEQuitApplication, [&done](const AppleEvent&, AppleEvent&) {
        done = true;
        return noErr;
    });
    if (manager.startListening(identifier) != noErr) return 2;
    while (!done) manager.processIncoming(200);
    manager.stopListening();
    return 0;
}

int agent(const QString& identifier, long launchType, long long data) {
    AEManager& manager = AEManager::shared();
    bool done = false;
    const QByteArray record = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>PELCom_LaunchType</key><integer>%1</integer>"
        "<key>PELCom_DataForScan</key><integer>%2</integer></dict></plist>\n")
                                  .arg(launchType)
                                  .arg(data)
                                  .toUtf8();
    manager.installEventHandler(code("evPL"), code("CkSt"), [&record](const AppleEvent&, AppleEvent& reply) {
        reply.putParam(code("Rtrn"), AEDesc(typeAppParameters, record));
        return noErr;
    });
    manager.installEventHandler(kCoreEventClass, kAEQuitApplication, [&done](const AppleEvent&, AppleEvent&) {
        done = true;
        return noErr;
    });
    if (manager.startListening(identifier) != noErr) return 2;
    while (!done) manager.processIncoming(200);
    manager.stopListening();
    return 0;
}

int sendOne(int argc, char** argv) {
    AppleEvent event(code(argv[3]), code(argv[4]), AEDesc::bundleID(QString::fromUtf8(argv[2])));
    for (int i = 5; i + 1 < argc; i += 2) event.putParam(code(argv[i]), AEDesc::int32(std::atoi(argv[i + 1])));
    return AEManager::shared().send(event, nullptr, kAECanInteract, kAEDefaultTimeout) == noErr ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0) return serve(QString::fromUtf8(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "agent") == 0)
        return agent(QString::fromUtf8(argv[2]), std::atol(argv[3]), std::atoll(argv[4]));
    if (argc >= 5 && std::strcmp(argv[1], "send") == 0) return sendOne(argc, argv);
    std::fprintf(stderr, "usage: carbon_test_peer serve <id> | send <id> <class> <id> [<key> <value>]...\n");
    return 64;
}
