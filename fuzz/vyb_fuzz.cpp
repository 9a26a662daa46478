// Fuzz entry point of the object-database file reader.
//
// The input is written to a file and read into a database that already
// holds one entity of its own. A read that answers success is saved again
// and read back, which must succeed; a read that fails must leave the
// database's entity in place.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "QnDbEntity.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "fuzz_support.h"
#include "vyplat/Text.h"

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("vyb_fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The seeds name the sample classes TestEntity and TestSampleMesh.
    orvtest::startForProgram();
    const std::string input = scratch().write("input.vyb", data, size);
    if (input.empty())
        return 0;

    VyDbDatabase* db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
    auto* mine = new TestEntity();
    db->addWqDbEntity(mine);
    const int32_t mineId = mine->objectId().asIntId();

    const Ncad::ErrorStatus es = db->readFile(vyplat::utf8ToWide(input).c_str());
    if (es == Ncad::eOk) {
        const std::wstring again = vyplat::utf8ToWide(scratch().file("again.vyb"));
        vyfuzz::check(db->saveAs(again.c_str()) == Ncad::eOk);
        VyDbDatabase* copy = new VyDbDatabase(true);
        vyfuzz::check(copy->readFile(again.c_str()) == Ncad::eOk);
        delete copy;
    } else {
        // The caller's content stays: its entity is still there under its id
        // (a freed one shows under the address sanitizer).
        vyfuzz::check(mine->database() == db && mine->objectId().asIntId() == mineId &&
                      !mine->isErased());
    }
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    return 0;
}
