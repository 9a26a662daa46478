/*
 * Sets up and clears away what the database tests share. SetUp() registers the classes, sets the
 * application name, installs the test document link and only then creates the database and makes
 * it the working one; TearDown() undoes this in reverse. The helpers look up or add records in
 * that database. The logger class keeps the lines it receives in memory for tests to read, and a
 * global environment takes the class registry down after the last test.
 */
#include "orv_support.h"

#include <cwchar>

#include "QnDbDictionary.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbBlockReference.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "resbuf.h"

VYRX_DEFINE_BARE_MEMBERS(CLoggerWrapper, WqLogger);

namespace {
wchar_t gAppName[kRegAppNameChars] = {};
wchar_t* appNameField() { return gAppName; }
} // namespace

void setTestAppName(const wchar_t* name)
{
    // The name must not point into this buffer, which is wiped before the copy. At most
    // kRegAppNameChars - 1 characters are taken, so a longer name is cut and the final zero
    // remains.
    std::wmemset(gAppName, 0, kRegAppNameChars);
    std::wcsncpy(gAppName, name, kRegAppNameChars - 1);
}

void OrvDbTest::registerClasses()
{
    // The qualifier matters: without it the method would call itself.
    orvtest::registerClasses();
    vySetAppNameFieldProvider(&appNameField);
}

void OrvDbTest::SetUp()
{
    registerClasses();
    setTestAppName(L"ORVTEST");
    previousLink = vydbSetDocumentLink(&link);
    db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
}

void OrvDbTest::TearDown()
{
    // The working database is cleared before the deletion so that the host never points at a
    // deleted one.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    db = nullptr;
    vydbSetDocumentLink(previousLink);
}

VyDbBlockTableRecord* OrvDbTest::modelSpace() const
{
    // Starts as null, so a lookup that sets nothing gives the caller null.
    VyDbBlockTableRecord* record = nullptr;
    imp()->blockTable()->getAt(L"*Model3D", record, WqDb::kForRead, false);
    return record;
}

VyDbLayerTableRecord* OrvDbTest::layerZero() const
{
    VyDbLayerTableRecord* record = nullptr;
    imp()->layerTable()->getAt(L"0", record, WqDb::kForRead, false);
    return record;
}

VyDbLayerTableRecord* OrvDbTest::addLayer(const wchar_t* name)
{
    auto* layer = new VyDbLayerTableRecord();
    layer->setName(name);
    // A failed add is reported but does not stop the test, and the layer is returned all the same.
    EXPECT_EQ(imp()->layerTable()->add(layer), Ncad::eOk);
    return layer;
}

TestEntity* OrvDbTest::addEntity()
{
    auto* e = new TestEntity();
    EXPECT_EQ(db->addWqDbEntity(e), Ncad::eOk);
    return e;
}

int CLoggerWrapper::sMade = 0;
int CLoggerWrapper::sDestroyed = 0;

CLoggerWrapper::CLoggerWrapper() { ++sMade; }
CLoggerWrapper::~CLoggerWrapper() { ++sDestroyed; }

bool CLoggerWrapper::open()
{
    ++opens;
    return true;
}

bool CLoggerWrapper::open(const wchar_t* path)
{
    ++opens;
    openedPath = path ? path : L"";
    return true;
}

void CLoggerWrapper::subLog(int level, const char* file, int line, const char* function,
                            const wchar_t* message)
{
    // Null strings are stored as empty ones, since a string cannot be built from null. The last
    // field tells a wide message from a narrow one.
    lines.push_back({level, file ? file : "", line, function ? function : "",
                     message ? message : L"", std::string(), true});
}

void CLoggerWrapper::subLog(int level, const char* file, int line, const char* function,
                            const char* message)
{
    lines.push_back({level, file ? file : "", line, function ? function : "", std::wstring(),
                     message ? message : "", false});
}

void CLoggerWrapper::install()
{
    // The check allows repeated calls without initialising the registry twice. The dictionary must
    // exist before the object model and the logger class are registered.
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    vydbRxInitObjectModel();
    CLoggerWrapper::rxInit();
}

void CLoggerWrapper::uninstall()
{
    if (VyRxClass* cls = CLoggerWrapper::desc())
        deleteVyRxClass(cls);
}

std::vector<CLoggerWrapper::Line> sysLoggerLines()
{
    // The cast gives null when the system logger is of another class; the caller then gets an
    // empty list, otherwise a copy of the lines.
    auto* writer = CLoggerWrapper::cast(WqLogger::getSysLogger());
    return writer ? writer->lines : std::vector<CLoggerWrapper::Line>();
}

namespace {
// The run-time registry lives for the whole test program; it is torn down
// once at the end so that leak checking sees only real leaks.
class RegistryEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        // Loggers go first, while the class registry they are registered in still exists.
        WqLogger::releaseLoggers();
        if (vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassUninitialize();
    }
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object and deletes it.
const ::testing::Environment* const gRegistryEnvironment =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());
} // namespace
