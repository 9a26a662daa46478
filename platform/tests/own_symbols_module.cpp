// A module that calls a function by a name the test program's process also
// defines (its own definition is in own_symbols_value.cpp, so that the call
// goes through the dynamic linker).
extern "C" int vyPlatformTestWhoseCopy();

extern "C" __attribute__((visibility("default"))) int vyPlatformTestCallWhoseCopy()
{
    return vyPlatformTestWhoseCopy();
}
