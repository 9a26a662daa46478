#pragma once
// What the tests, benchmarks and fuzz targets of the object database share:
// sample entity classes as a module would define them, a stand-in for the
// current document, and the start-up of the class registry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "QnDbObject.h"
#include "VyDbDocumentLink.h"
#include "VyDbEntity.h"
#include "VyRxObject.h"

class VyDbDatabase;

// A plain entity; a box can be given for its bounds.
class TestEntity : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(TestEntity);
    TestEntity();
    ~TestEntity() override;
    bool subGetBounds(QnDbExtents& box) const override;

    bool hasBox = false;
    QnDbExtents box;
};

// A plain database object that is no entity.
class TestObject : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(TestObject);
    TestObject();
    ~TestObject() override;
};

// A mesh entity of a module's class, with nothing of its own.
class TestSampleMesh : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(TestSampleMesh);
    TestSampleMesh();
    ~TestSampleMesh() override;
};

// Reading binds ids by opening objects, which needs a current document: this
// stands in for it. Without `active` there is no current document.
class TestDocumentLink : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return active ? &lock : nullptr; }
    void resetCurrentClient() override { ++resets; }

    std::recursive_mutex lock;
    bool active = true;
    int resets = 0;
};

namespace orvtest {

// Starts the class registry when it is not running yet and registers the
// object model, the filers, the dictionary and the sample classes above.
// May be called again.
void registerClasses();

// Ends what registerClasses() started: the object model and the registry.
void unregisterClasses();

// The document link every program of these tests installs once.
TestDocumentLink& sharedDocument();

// For a program outside the test fixtures (fuzz targets, benchmarks):
// registers the classes and installs the shared document once, and undoes
// both when the program ends.
void startForProgram();

// Hands entities appended to the database to its graphics model the way a
// command's end does: announces them, passes the pending lists over and
// collects the entities.
void handOverAppended(VyDbDatabase* db);

// The compression a large object record gets in a database file (level 1,
// in chunks on several threads): deflates the n bytes and writes the zlib
// stream to the file. False when the compression or the write fails. For
// benchmarks that set other code beside the database's own.
bool writePackedAsRecords(const uint8_t* plain, size_t n, FILE* file);

// The zlib stream a database file holds for a record of these n plain bytes
// (compress2's at level 1, or the chunks above for a large record), in
// memory. False when the compression fails.
struct PackedRecord {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};
bool packAsRecord(const uint8_t* plain, size_t n, PackedRecord& out);

} // namespace orvtest
