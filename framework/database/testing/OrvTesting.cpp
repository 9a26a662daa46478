/*
 * Defines the sample classes' runtime members and holds the set-up and compression helpers that
 * tests share. startForProgram() registers the classes before it installs the document link, and
 * its exit handler removes the link before the classes go. Both compression functions use the same
 * chunked deflater; packAsRecord() turns to a single compress2 call for records below the size
 * limit.
 */
#include "OrvTesting.h"

#include <cstdlib>
#include <utility>

#include <zlib.h>

#include "QnDbDictionary.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "OrvandelixTestSurface.h"

VYRX_DEFINE_FULL_MEMBERS(TestEntity, QnDbEntity, 1u);
VYRX_DEFINE_FULL_MEMBERS(TestObject, QnDbObject, 1u);
VYRX_DEFINE_FULL_MEMBERS(TestSampleMesh, VyDbEntity, 1u);

TestEntity::TestEntity() = default;
TestEntity::~TestEntity() = default;

bool TestEntity::subGetBounds(QnDbExtents& b) const
{
    if (!hasBox)
        return false;
    b = box;
    return true;
}

TestObject::TestObject() = default;
TestObject::~TestObject() = default;

TestSampleMesh::TestSampleMesh() = default;
TestSampleMesh::~TestSampleMesh() = default;

namespace orvtest {

void registerClasses()
{
    // The registry is started only when its class dictionary is missing, so a repeated call skips
    // this step.
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    QnDbFiler::rxInit();
    QnDbFileMemFiler::rxInit();
    vydbRxInitObjectModel();
    VyDbDictionary::rxInit();
    TestEntity::rxInit();
    TestObject::rxInit();
    TestSampleMesh::rxInit();
}

void unregisterClasses()
{
    vydbRxUninitObjectModel();
    vyRxClassUninitialize();
}

TestDocumentLink& sharedDocument()
{
    static TestDocumentLink link;
    return link;
}

void startForProgram()
{
    static const bool started = [] {
        registerClasses();
        vydbSetDocumentLink(&sharedDocument());
        // The sharedDocument() call above has already constructed the link, so this later
        // registered handler runs before the link's destructor.
        std::atexit([] {
            vydbSetDocumentLink(nullptr);
            unregisterClasses();
        });
        return true;
    }();
    (void)started;
}

void handOverAppended(VyDbDatabase* db)
{
    db->ImpDb()->announceAdded();
    db->ImpDb()->passPendingLists();
    db->ImpDb()->collectEntities();
}

bool writePackedAsRecords(const uint8_t* plain, size_t n, FILE* file)
{
    vyfiler::ByteBuffer packed;
    if (!vyfiler::deflateInChunks(plain, n, vyfiler::packThreads(), packed))
        return false;
    return std::fwrite(packed.data.get(), 1, packed.size, file) == packed.size;
}

bool packAsRecord(const uint8_t* plain, size_t n, PackedRecord& out)
{
    vyfiler::ByteBuffer packed;
    if (n < vyfiler::kChunkedRecordBytes) {
        // One deflater, as compress2 gives.
        uLongf m = compressBound(static_cast<uLong>(n));
        // compressBound gives the worst-case size, so the output fits; m goes in as the capacity
        // and comes back as the length written.
        if (!packed.reserve(m) ||
            compress2(packed.data.get(), &m, plain, static_cast<uLong>(n), 1) != Z_OK)
            return false;
        packed.size = m;
    } else if (!vyfiler::deflateInChunks(plain, n, vyfiler::packThreads(), packed)) {
        return false;
    }
    out.data = std::move(packed.data);
    out.size = packed.size;
    return true;
}

} // namespace orvtest
