#pragma once
// What the plug-in modules' tests share: the class registry for the whole
// test program, the dynamic linker, and module lists written for a test.
#include "OrvTesting.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "vyplat/Text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace plugintest {

// Starts the class registry with the object model; it is taken down when the
// program ends, so the leak check finds nothing left.
inline void startRegistry()
{
    orvtest::registerClasses();
    static const bool stopsAtExit = std::atexit([] { orvtest::unregisterClasses(); }) == 0;
    (void)stopsAtExit;
}

inline VyRxDictionary* registryEntry(const wchar_t* name)
{
    return VyRxDictionary::cast(vyrxSysRegistry()->at(name));
}

inline VyRxDynamicLinker* linker()
{
    return VyRxDynamicLinker::cast(vyrxSysRegistry()->at(L"DynamicLinker"));
}

// Loads the modules named in `text` through a module list written for the
// call (and removed after it); the linker's answer.
inline bool loadModuleList(const std::string& text)
{
    static int written = 0;
    const std::string path =
        "/tmp/plugintest-" + std::to_string(getpid()) + "-" + std::to_string(++written) + ".dlcfg";
    std::ofstream(path) << text;
    const bool loaded = linker() && linker()->loadModuleList(vyplat::utf8ToWide(path).c_str());
    std::remove(path.c_str());
    return loaded;
}

} // namespace plugintest
