// virtual-scanner: plugs the virtual scanner in as a daemon, and drives it.
#include "ScannerDaemon.h"

int main(int argc, char** argv) { return VirtualScanner::RunVirtualScannerProgram(argc, argv); }
