// Fuzz entry point of the entity cache. The input is written to a file and
// read as a configuration file into a database holding one entity (which a
// failed read must leave in place), as a slice of entities, and as an index.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "VyDbDatabase.h"
#include "VyDbDatahttp.h"
#include "VyDbDocumentLink.h"
#include "vyplat/Text.h"

namespace {

std::string gFolder;

void tearDown()
{
    if (!gFolder.empty()) {
        std::remove((gFolder + "/input.bin").c_str());
        ::rmdir(gFolder.c_str());
    }
    vydbSetDocumentLink(nullptr);
    orvtest::unregisterClasses();
}

bool setUp()
{
    orvtest::registerClasses();
    vydbSetDocumentLink(&orvtest::sharedDocument());
    char pattern[] = "/tmp/cache_fuzz_XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        gFolder = made;
    std::atexit(&tearDown);
    return !gFolder.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    if (!ready)
        return 0;
    const std::string input = gFolder + "/input.bin";
    FILE* f = std::fopen(input.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::wstring path = vyplat::utf8ToWide(input);

    VyDbDatabase* db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
    auto* mine = new TestEntity();
    db->addWqDbEntity(mine);
    const int32_t mineId = mine->objectId().asIntId();
    {
        VyDbDatahttp cache;
        cache.SetOperDatabase(db);
        if (cache.ReadConFigFile(path.c_str()) != Ncad::eOk &&
            (mine->database() != db || mine->objectId().asIntId() != mineId))
            std::abort();
    }
    {
        VyDbDatahttp cache;
        cache.SetOperDatabase(db);
        cache.ReadEntity(path.c_str());
        if (!cache.entities().isEmpty())
            cache.relevance();
    }
    {
        VyDbDatabase other(true);
        other.readFile(path.c_str());
    }
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    return 0;
}
