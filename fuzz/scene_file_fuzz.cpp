// Arbitrary bytes as a time-axis scene file, opened by a scene manager that
// already holds an axis of its own, over a working database of three
// entities (the seeds name their ids). A file that does not open leaves
// that axis alone and adds nothing; one that opens adds its axes, and the
// scene saved then opens again to as many axes of the same names.
#include "fuzz_support.h"

#include <string>

#include "ChronobarModule.h"
#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "VyDbDatabase.h"
#include "VySceneManager.h"
#include "vyplat/Text.h"

using vyfuzz::check;

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("scene_file_fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        orvtest::startForProgram();
        chronobar::registerClasses();
        return true;
    }();
    (void)started;
    const std::string input = scratch().write("input.scene", data, size);
    if (input.empty())
        return 0;

    VyDbDatabase* db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
    for (int i = 0; i < 3; ++i)
        db->addWqDbEntity(new TestEntity());
    {
        VySceneManager manager;
        auto* mine = new VyTimeAxis();
        mine->SetName(L"mine");
        manager.AddTimeAxis(mine);
        if (!manager.Open(vyplat::utf8ToWide(input))) {
            check(manager.GetTimeAxisSize() == 1 && manager.GetTimeAxis(0) == mine &&
                  mine->GetName() == L"mine");
        } else {
            check(manager.GetTimeAxisSize() >= 1 && manager.GetTimeAxis(0) == mine);
            const std::wstring again = vyplat::utf8ToWide(scratch().file("again.scene"));
            check(manager.Save(again));
            VySceneManager copy;
            check(copy.Open(again));
            check(copy.GetTimeAxisSize() == manager.GetTimeAxisSize());
            for (int i = 0; i < copy.GetTimeAxisSize(); ++i)
                check(copy.GetTimeAxis(i)->GetName() == manager.GetTimeAxis(i)->GetName() &&
                      copy.GetTimeAxis(i)->GetSize() == manager.GetTimeAxis(i)->GetSize());
        }
    }
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    return 0;
}
