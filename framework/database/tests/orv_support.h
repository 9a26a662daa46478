#pragma once
// Shared fixture and small test doubles of the object model tests.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "QnDbMemoryFiler.h"
#include "QnDbObject.h"
#include "QnDbObjectReactor.h"
#include "QnGsModel.h"
#include "QnGsNode.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbDatabaseReactor.h"
#include "VyDbDocumentLink.h"
#include "VyDbImpDatabase.h"
#include "VyDbLayerTable.h"
#include "VyDbTextureTable.h"
#include "WqLogger.h"

// Writes every notification it gets into a shared log.
class LogReactor : public QnDbObjectReactor {
public:
    LogReactor(std::vector<std::string>* log, const char* name, int* deaths = nullptr)
        : m_log(log),
          m_name(name),
          m_deaths(deaths)
    {
    }
    ~LogReactor() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    void openedForModify(const QnDbObject*) override { note("openedForModify"); }
    void modified(const QnDbObject*) override { note("modified"); }
    void erased(const QnDbObject*, int erasing) override
    {
        note("erased" + std::to_string(erasing));
    }
    void copied(const QnDbObject*, const QnDbObject*) override { note("copied"); }

    std::vector<std::string>* m_log;
    std::string m_name;
    int* m_deaths;

private:
    void note(const std::string& what) { m_log->push_back(m_name + ":" + what); }
};

class LogDbReactor : public VyDbDatabaseReactor {
public:
    LogDbReactor(std::vector<std::string>* log, int* deaths = nullptr)
        : m_log(log),
          m_deaths(deaths)
    {
    }
    ~LogDbReactor() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    void objectAppended(const VyDbDatabase*, const QnDbObject* o) override
    {
        m_log->push_back("appended:" + std::to_string(o->objectId().asIntId()));
    }
    void objectModified(const VyDbDatabase*, const QnDbObject* o) override
    {
        m_log->push_back("modified:" + std::to_string(o->objectId().asIntId()));
    }

    std::vector<std::string>* m_log;
    int* m_deaths;
};

class FakeNode : public QnGsNode {
public:
    explicit FakeNode(int* deaths = nullptr) : m_deaths(deaths) {}
    ~FakeNode() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    bool bounds(QnDbExtents& box) override
    {
        if (!hasBox)
            return false;
        box = nodeBox;
        return true;
    }
    void* drawGraphObject() override { return nullptr; }
    int setGeometryChanged(int changed) override
    {
        geometryChanged = changed;
        return 0;
    }
    int isGeometryChanged() override { return geometryChanged; }
    bool applyColorMaterial() override { return false; }
    bool readGeometryInfo(QnEntityGraphInfo*&, const wchar_t*) override { return false; }

    int geometryChanged = 0;
    bool hasBox = false;
    QnDbExtents nodeBox;
    int* m_deaths;
};

// Records what the database hands over and empties the lists like the
// graphics model does.
class FakeModel : public QnGsModel {
public:
    bool addSceneGraphRoot(QnGiDrawable*) override { return false; }
    bool add(QnGiDrawable*) override
    {
        ++adds;
        return true;
    }
    bool modi(QnGiDrawable*) override
    {
        ++modis;
        return true;
    }
    bool erase(QnGiDrawable*) override
    {
        ++erases;
        return true;
    }
    bool onadd(QnGiDrawable*) override
    {
        ++onadds;
        return true;
    }
    bool DealEntArrRelation(std::vector<QnDbObject*>& objects) override
    {
        if (objects.empty())
            return false;
        for (QnDbObject* o : objects)
            handedObjects.push_back(o->objectId().asIntId());
        objects.clear();
        return true;
    }
    bool DealEntArrRelation(std::vector<QnDbEntity*>& entities) override
    {
        if (entities.empty())
            return false;
        for (QnDbEntity* e : entities)
            handedEntities.push_back(e->objectId().asIntId());
        entities.clear();
        return true;
    }
    bool DealSingleEntRelation(QnDbEntity*) override { return true; }
    bool StartingMySelf() override { return true; }
    bool EndingMySelf() override { return true; }

    int adds = 0, modis = 0, erases = 0, onadds = 0;
    std::vector<long> handedObjects;
    std::vector<long> handedEntities;
};

// Registry and classes set up once; a database with default records that is
// the working database; a current document record.
class OrvDbTest : public ::testing::Test {
protected:
    static void registerClasses();
    void SetUp() override;
    void TearDown() override;

    VyDbImpDatabase* imp() const { return db->ImpDb(); }
    VyDbBlockTableRecord* modelSpace() const;
    VyDbLayerTableRecord* layerZero() const;
    // A new layer record added to the layer table.
    VyDbLayerTableRecord* addLayer(const wchar_t* name);
    // A new entity appended to model space.
    TestEntity* addEntity();

    VyDbDatabase* db = nullptr;
    TestDocumentLink link;
    VyDbDocumentLink* previousLink = nullptr;
};

// The current registered application name used by the extended-data tests.
void setTestAppName(const wchar_t* name);

// ---- streams through the memory filer ---------------------------------------

using ByteVector = std::vector<uint8_t>;

// The bytes a memory filer holds.
inline ByteVector memFilerBytes(const QnDbFileMemFiler& f)
{
    const QnDbMemFile* m = f.MemFile();
    return ByteVector(m->data(), m->data() + m->length());
}

// Loads a memory filer with the bytes, read position at the start.
inline bool loadMemFiler(QnDbFileMemFiler& f, const ByteVector& bytes)
{
    return f.MemFile()->assign(bytes.data(), bytes.size());
}

// The bytes an object files through a fresh memory filer.
template <class T> ByteVector streamOf(const T& object)
{
    QnDbFileMemFiler f;
    EXPECT_EQ(object.fileOutFields(&f), Ncad::eOk);
    return memFilerBytes(f);
}

// Reads an object from the bytes through a fresh memory filer.
template <class T> Ncad::ErrorStatus readInto(T& object, const ByteVector& bytes)
{
    QnDbFileMemFiler f;
    loadMemFiler(f, bytes);
    return object.fileInFields(&f);
}

// A copy of the text allocated with new[], as owners of texts free them.
inline wchar_t* heapText(const wchar_t* text)
{
    size_t n = std::wcslen(text);
    wchar_t* copy = new wchar_t[n + 1];
    std::wmemcpy(copy, text, n + 1);
    return copy;
}

// The bytes of a file (empty when it cannot be read).
inline ByteVector readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const ByteVector& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What a database holds, as the memory filer's bytes of each part.
struct DbSnapshot {
    std::vector<ByteVector> tables;
    std::vector<std::pair<long, ByteVector>> entities;
    int32_t counter = 0;
    long mainLight = 0, backLight = 0;
    bool operator==(const DbSnapshot& o) const
    {
        return tables == o.tables && entities == o.entities && counter == o.counter &&
               mainLight == o.mainLight && backLight == o.backLight;
    }
};

inline DbSnapshot dbSnapshot(VyDbDatabase* d)
{
    DbSnapshot s;
    VyDbImpDatabase* i = d->ImpDb();
    // Tables file every record only when told to (as a save does).
    i->blockTable()->SavedAll(true);
    i->layerTable()->SavedAll(true);
    i->textureTable()->SavedAll(true);
    i->materialTextureTable()->SavedAll(true);
    s.tables.push_back(streamOf(*i->blockTable()));
    s.tables.push_back(streamOf(*i->layerTable()));
    s.tables.push_back(streamOf(*i->textureTable()));
    s.tables.push_back(streamOf(*i->materialTextureTable()));
    s.tables.push_back(streamOf(*i->namedObjectsDictionary()));
    i->collectEntities();
    for (int k = 0; k < i->modelEntities().length(); ++k) {
        QnDbEntity* e = i->modelEntities()[k];
        if (e->isErased() == 0)
            s.entities.emplace_back(e->objectId().asIntId(), streamOf(*e));
    }
    s.counter = i->idCounter();
    s.mainLight = d->getMainLight().asIntId();
    s.backLight = d->getBackLight().asIntId();
    return s;
}

// A stream written out by hand from a documented field order in the memory
// filer's encoding (little-endian; Int16 2 bytes, ObjectId 4, Boolean 4,
// Bool 1, Double 8, String = UInt64 count of UTF-16 units with the
// terminator, then the units).
class HandBytes {
public:
    HandBytes& le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    HandBytes& i16(int v) { return le(static_cast<uint16_t>(v), 2); }
    HandBytes& i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
    HandBytes& u8(int v) { return le(static_cast<uint8_t>(v), 1); }
    HandBytes& flag(bool v) { return u8(v ? 1 : 0); } // Bool
    HandBytes& boolean(int32_t v) { return i32(v); }  // Boolean
    HandBytes& id(int32_t v) { return i32(v); }       // ObjectId
    HandBytes& dbl(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return le(bits, 8);
    }
    HandBytes& point(double x, double y, double z) { return dbl(x).dbl(y).dbl(z); }
    HandBytes& str(const std::wstring& s)
    {
        // UTF-16 units written out by hand: a pair for characters past U+FFFF.
        std::vector<uint16_t> units;
        for (wchar_t c : s) {
            uint32_t v = static_cast<uint32_t>(c);
            if (v > 0xFFFF) {
                v -= 0x10000;
                units.push_back(static_cast<uint16_t>(0xD800 + (v >> 10)));
                units.push_back(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
            } else {
                units.push_back(static_cast<uint16_t>(v));
            }
        }
        le(units.size() + 1, 8);
        for (uint16_t u : units)
            le(u, 2);
        return le(0, 2);
    }
    // A fixed field of UTF-16 units, zero-padded.
    HandBytes& fixed(const std::wstring& s, size_t byteCount)
    {
        for (size_t i = 0; i < byteCount / 2; ++i)
            le(i < s.size() ? static_cast<uint16_t>(s[i]) : 0, 2);
        return *this;
    }
    HandBytes& zeros16(int count)
    {
        for (int i = 0; i < count; ++i)
            i16(0);
        return *this;
    }
    // Base fields of an object without extended data.
    HandBytes& base(int32_t own, int32_t owner, int32_t layer)
    {
        return i16(2).id(own).id(owner).id(layer).i16(-1).i16(0).zeros16(8);
    }
    HandBytes& colour(int r, int g, int b_, int index, const std::wstring& name)
    {
        return u8(1).u8(r).u8(g).u8(b_).i16(index).flag(false).fixed(name, 24);
    }

    std::vector<uint8_t> b;
};

// Stands in for the logging plug-in's writer: registered under the writer's
// class name, it records what the front hands it.
class CLoggerWrapper : public WqLogger {
public:
    VYRX_DECLARE_MEMBERS(CLoggerWrapper);
    CLoggerWrapper();
    ~CLoggerWrapper() override;

    struct Line {
        int level;
        std::string file;
        int line;
        std::string function;
        std::wstring wide;  // the message of the wide subLog
        std::string narrow; // the message of the narrow subLog
        bool isWide;
    };

    bool open() override;
    bool open(const wchar_t* path) override;
    void flush() override { ++flushes; }
    void subLog(int level, const char* file, int line, const char* function,
                const wchar_t* message) override;
    void subLog(int level, const char* file, int line, const char* function,
                const char* message) override;

    // Registers the class (after vydbRxInitObjectModel) and removes it.
    static void install();
    static void uninstall();

    int opens = 0;
    int flushes = 0;
    std::wstring openedPath;
    std::vector<Line> lines;
    static int sMade;
    static int sDestroyed;
};

// The lines the current system logger recorded; empty when it is no
// recording writer.
std::vector<CLoggerWrapper::Line> sysLoggerLines();

// Runs `write` while files may not grow past `limit` bytes, so that writes
// fail for every user (folder rights do not stop root); answers what
// `write` answered.
template <class Write> Ncad::ErrorStatus underFileSizeLimit(size_t limit, Write write)
{
    rlimit previous{};
    if (::getrlimit(RLIMIT_FSIZE, &previous) != 0)
        return Ncad::eInvalidInput;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = static_cast<rlim_t>(limit);
    Ncad::ErrorStatus es = Ncad::eInvalidInput;
    if (::setrlimit(RLIMIT_FSIZE, &small) == 0) {
        es = write();
        ::setrlimit(RLIMIT_FSIZE, &previous);
    }
    std::signal(SIGXFSZ, previousHandler);
    return es;
}
