// What the geology cut benchmarks share: the class registry and the shape
// library's classes set up once, with one document whose lock the database
// takes, and the switch to the small bodies of the smoke run.
#pragma once

#include <cstdlib>
#include <mutex>

#include "FormwellModule.h"
#include "VyDbDocumentLink.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"

namespace geocutbench {

class OneDocument : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};

inline void ensureRegistry()
{
    static OneDocument document;
    static const bool done = [] {
        if (!vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassInitialize();
        vydbRxInitObjectModel();
        vyrxEntryPoint(1, nullptr);
        vydbSetDocumentLink(&document);
        return true;
    }();
    (void)done;
}

// ORV_CUT_BENCH_SMALL=1: the smoke run's small bodies.
inline bool small() { return std::getenv("ORV_CUT_BENCH_SMALL") != nullptr; }

} // namespace geocutbench
