// A host that carries the data source in its own frameworks folder hears its callbacks as
// "DSM Notification" posts, never through the manager.
#include <gtest/gtest.h>

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Foundation/Bundle.h"
#include "Foundation/NotificationCenter.h"
#include "KdTestEnv.h"
#include "ModuleHost.h"
#include "TWAIN/DataSourceManager.h"
#include "kd/TwainUtil.h"

namespace fs = std::filesystem;

namespace {

// Stays empty when the test passes; it is here to show that the manager route was not used.
std::vector<TW_INT16> sRouteHeard;

TW_UINT16 RouteCallback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
    sRouteHeard.push_back(static_cast<TW_INT16>(msg));
    return TWRC_SUCCESS;
}

}  // namespace

TEST(FrameworksRoute, CallbacksArePostedAsNotifications) {
    // The virtual scanner, plugged in for this test.
    const pid_t daemon = ::fork();
    if (daemon == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execl(KD_VIRTUAL_SCANNER_PATH, KD_VIRTUAL_SCANNER_PATH, "serve", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Declared before the assertions, so the daemon is stopped and reaped even when one of them
    // ends the test early.
    struct DaemonGuard {
        pid_t pid;
        ~DaemonGuard() {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    } daemonGuard{daemon};
    const std::string socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
    struct stat st {};
    // Gives the daemon up to 10 seconds to create its socket.
    for (int i = 0; i < 100 && ::stat(socket.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // An application bundle with a copy of the data source in its Frameworks folder. The
    // libraries the module needs are loaded first from the stage.
    const fs::path app = fs::path(kdtest::privateHome()) / "Host.app";
    fs::create_directories(app / "Frameworks");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads the bundle.
    std::ofstream(app / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.host</string></dict></plist>
)";
    const fs::path staged = fs::path(KD_T20_MODULE_PATH).parent_path();
    // Copies the whole folder around the module, not just the library, and gives the copy the name
    // T20.ds.
    fs::copy(staged, app / "Frameworks" / "T20.ds", fs::copy_options::recursive);
    // The handle is not kept or closed, so the staged module and its libraries stay loaded for the
    // rest of the process.
    ASSERT_NE(::dlopen(KD_T20_MODULE_PATH, RTLD_NOW | RTLD_LOCAL), nullptr) << ::dlerror();
    // The main bundle and the manager's folder must point into the same application: that is the
    // case under test.
    kd::Bundle::setMainBundlePath(QString::fromStdString(app.string()));
    KdDSMSetDataSourceFolder((app / "Frameworks").c_str());

    std::vector<QVariantMap> posts;
    // The address of posts is only the key under which the observer is registered and later
    // removed. The lambda holds posts by reference.
    kd::NotificationCenter::defaultCenter().addObserver(
        &posts, QStringLiteral("DSM Notification"), [&](kd::Notification& n) { posts.push_back(n.userInfo); });

    TW_IDENTITY host = modulehost::HostIdentity("Kesto Electronics", "Host With Frameworks");
    ASSERT_EQ(DSM_Entry(&host, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
    TW_CALLBACK callback{};
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&RouteCallback);
    // The callback is registered although it must stay silent. Without it, an empty sRouteHeard
    // would prove nothing.
    ASSERT_EQ(DSM_Entry(&host, nullptr, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
    TW_IDENTITY source{};
    kd::twain::setPString(source.ProductName, "Kesto T-20 TWAIN");
    ASSERT_EQ(DSM_Entry(&host, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS)
        << KdDSMLastLoadError();

    TW_USERINTERFACE ui{};
    EXPECT_EQ(DSM_Entry(&host, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_TRUE(sRouteHeard.empty()) << "nothing went through the manager";
    // Stops here when the count is wrong, because the lines below index posts[0]. The post is
    // expected by the time ENABLEDS has returned, as no event loop runs in between.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].value(QStringLiteral("DG")).toULongLong(), DG_CONTROL);
    EXPECT_EQ(posts[0].value(QStringLiteral("DAT")).toUInt(), DAT_CALLBACK);
    EXPECT_EQ(posts[0].value(QStringLiteral("MSG")).toUInt(), MSG_INVOKE_CALLBACK);
    // The origin and data values are not known in advance, so they are only required to be present
    // and not zero.
    EXPECT_NE(posts[0].value(QStringLiteral("ORIGIN")).toULongLong(), 0u);
    EXPECT_NE(posts[0].value(QStringLiteral("DATA")).toULongLong(), 0u);

    TW_PENDINGXFERS pending{};
    // From here on failures are only recorded, so the source and the manager are still closed in
    // order.
    EXPECT_EQ(DSM_Entry(&host, &source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(DSM_Entry(&host, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(DSM_Entry(&host, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    DSM_Entry(&host, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr);
    // Must happen before posts goes out of scope, or a later notification would write into a dead
    // vector.
    kd::NotificationCenter::defaultCenter().removeObserver(&posts);
    // The main bundle path outlives this test, so Host.app is taken out again for whatever runs
    // next in the process.
    kd::Bundle::setMainBundlePath(QString());
}
