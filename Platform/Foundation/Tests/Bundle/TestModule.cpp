// A module with one exported function; its address lies inside the module's bundle.
extern "C" __attribute__((visibility("default"))) int kdFoundationTestModuleAnswer() { return 42; }
