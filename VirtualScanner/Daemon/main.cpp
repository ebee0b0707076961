// virtual-scanner: plugs the virtual scanner in as a daemon, and drives it.
#include <cstdio>
#include <cstring>

#include "ScannerDaemon.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("virtual-scanner %s\n", KD_VERSION);
        return 0;
    }
    return VirtualScanner::RunVirtualScannerProgram(argc, argv);
}
