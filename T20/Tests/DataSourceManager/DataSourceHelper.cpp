// A second host process for the data source tests. One line on standard output:
//   hold FOLDER    opens the source through the manager, prints "open RC CC", then waits
//                  until it is killed
//   open FOLDER    opens it, prints "RC CC" (the manager's condition code), closes it again
//   button MODULE  loads the module by path, prints "RESULT KEYS LOCATION" of GetZQButtonStatus
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "TWAIN/DataSourceManager.h"
#include "kd/TwainUtil.h"

namespace {

TW_IDENTITY sApp{};

bool OpenManager(const char* folder) {
    KdDSMSetDataSourceFolder(folder);
    sApp.ProtocolMajor = 1;
    sApp.ProtocolMinor = 9;
    sApp.SupportedGroups = DG_CONTROL | DG_IMAGE;
    kd::twain::setPString(sApp.Manufacturer, "Other Vendor");
    kd::twain::setPString(sApp.ProductFamily, "Tests");
    kd::twain::setPString(sApp.ProductName, "Helper Host");
    return DSM_Entry(&sApp, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr) == TWRC_SUCCESS;
}

TW_UINT16 OpenSource(TW_IDENTITY* source, TW_UINT16* condition) {
    kd::twain::setPString(source->ProductName, "Kesto T-20 TWAIN");
    const TW_UINT16 rc = DSM_Entry(&sApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, source);
    TW_STATUS status{};
    DSM_Entry(&sApp, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    *condition = status.ConditionCode;
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    // Never outlive the test that started us.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char* mode = argv[1];
    if (std::strcmp(mode, "button") == 0) {
        void* module = ::dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            std::printf("noload %s\n", ::dlerror());
            return 1;
        }
        using ButtonStatus = int (*)(int*, int*);
        auto function = reinterpret_cast<ButtonStatus>(::dlsym(module, "GetZQButtonStatus"));
        if (function == nullptr) {
            std::printf("nosymbol\n");
            return 1;
        }
        int keys = 0;
        int location = 0;
        const int result = function(&keys, &location);
        std::printf("%d %d %d\n", result, keys, location);
        return 0;
    }
    if (!OpenManager(argv[2])) {
        std::printf("nomanager\n");
        return 1;
    }
    TW_IDENTITY source{};
    TW_UINT16 condition = 0;
    const TW_UINT16 rc = OpenSource(&source, &condition);
    if (std::strcmp(mode, "hold") == 0) {
        std::printf("open %u %u\n", rc, condition);
        std::fflush(stdout);
        for (;;) ::pause();
    }
    std::printf("%u %u\n", rc, condition);
    std::fflush(stdout);
    if (rc == TWRC_SUCCESS) DSM_Entry(&sApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    return 0;
}
