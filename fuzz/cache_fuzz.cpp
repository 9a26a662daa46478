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
#include "fuzz_support.h"
#include "vyplat/Text.h"

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("cache_fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orvtest::startForProgram();
    const std::string input = scratch().write("input.bin", data, size);
    if (input.empty())
        return 0;
    const std::wstring path = vyplat::utf8ToWide(input);

    VyDbDatabase* db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
    auto* mine = new TestEntity();
    db->addWqDbEntity(mine);
    const int32_t mineId = mine->objectId().asIntId();
    {
        VyDbDatahttp cache;
        cache.SetOperDatabase(db);
        if (cache.ReadConFigFile(path.c_str()) != Ncad::eOk)
            vyfuzz::check(mine->database() == db && mine->objectId().asIntId() == mineId);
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
