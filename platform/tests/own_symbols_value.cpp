// The module's own copy of the function the process also defines.
extern "C" __attribute__((visibility("default"))) int vyPlatformTestWhoseCopy() { return 2; }
