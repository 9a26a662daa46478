// The process's copy of the function the test modules also define: linked
// into the test program, it comes first for every module loaded as modules
// are.
extern "C" __attribute__((visibility("default"))) int vyPlatformTestWhoseCopy() { return 1; }
