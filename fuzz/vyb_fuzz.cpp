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
#include "vyplat/Text.h"

namespace {

std::string gFolder;

void tearDown()
{
    if (!gFolder.empty()) {
        std::remove((gFolder + "/input.vyb").c_str());
        std::remove((gFolder + "/again.vyb").c_str());
        ::rmdir(gFolder.c_str());
    }
    vydbSetDocumentLink(nullptr);
    orvtest::unregisterClasses();
}

bool setUp()
{
    // The seeds name the sample classes TestEntity and TestSampleMesh.
    orvtest::registerClasses();
    vydbSetDocumentLink(&orvtest::sharedDocument());
    char pattern[] = "/tmp/vyb_fuzz_XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        gFolder = made;
    std::atexit(&tearDown);
    return !gFolder.empty();
}

bool writeBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    if (!ready)
        return 0;
    const std::string input = gFolder + "/input.vyb";
    if (!writeBytes(input, data, size))
        return 0;

    VyDbDatabase* db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
    auto* mine = new TestEntity();
    db->addWqDbEntity(mine);
    const int32_t mineId = mine->objectId().asIntId();

    const Ncad::ErrorStatus es = db->readFile(vyplat::utf8ToWide(input).c_str());
    if (es == Ncad::eOk) {
        const std::wstring again = vyplat::utf8ToWide(gFolder + "/again.vyb");
        if (db->saveAs(again.c_str()) != Ncad::eOk)
            std::abort();
        VyDbDatabase* copy = new VyDbDatabase(true);
        if (copy->readFile(again.c_str()) != Ncad::eOk)
            std::abort();
        delete copy;
    } else {
        // The caller's content stays: its entity is still there under its id
        // (a freed one shows under the address sanitizer).
        if (mine->database() != db || mine->objectId().asIntId() != mineId || mine->isErased())
            std::abort();
    }
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    return 0;
}
