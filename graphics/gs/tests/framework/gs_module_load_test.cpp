// The framework loads the graphics module by file name from the program's
// folder, makes a document's graphics objects through its class factory,
// lets it go at shutdown and loads it again on the next start. This program
// does not link the module, so what is loaded is what the framework loaded.
// (The loader keeps the file mapped after it is freed: the scene-graph
// libraries it brought in bind symbols to it.)
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "DbHostApplicationServices.h"
#include "QnGsClassFactory.h"
#include "QnGsClient.h"
#include "QnGsManager.h"
#include "QnGsModel.h"
#include "VyApDocManager.h"
#include "VyApDocument.h"
#include "VyDbDatabase.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "VyRxClient.h"
#include "VyRxDictionary.h"
#include "lumevar_host_app.h"
#include "vyplat/Module.h"
#include "vyplat/Text.h"

namespace {

std::string modulePath() { return vyplat::wideToUtf8(vyplat::moduleFolder()) + "libLumevar.so"; }

bool moduleResident()
{
    void* handle = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

} // namespace

TEST(LumevarModuleLoad, StartUpBindsTheModuleAndShutdownReleasesIt)
{
    ASSERT_FALSE(moduleResident());
    for (int run = 0; run < 2; ++run) {
        LumevarTestApp app;
        vyInitialize(&app);
        ASSERT_TRUE(moduleResident()) << run;
        QnGsClient* gs = GetOrCreateVyRxClient()->gsClient();
        ASSERT_EQ(gs->moduleCount(), 1) << run;
        QnGsSysInfo* record = gs->moduleRecord(0);
        ASSERT_NE(record->module(), nullptr);
        EXPECT_EQ(record->GetRunClassView(), nullptr);
        QnGsClassFactory* factory = record->CreateClassFactory();
        ASSERT_NE(factory, nullptr);
        QnGsModel* model = factory->createModel();
        EXPECT_NE(model, nullptr);
        factory->deleteModel(model);
        factory->deleteModel(nullptr);
        record->DeleteClassFactory(factory);

        // A new document gets the module's model and utilities.
        ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan) << run;
        VyApDocument* doc = vyDocManagerPtr()->curDocument();
        ASSERT_NE(doc, nullptr);
        VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
        ASSERT_NE(db, nullptr);
        EXPECT_NE(db->gsModel(), nullptr);
        EXPECT_NE(vygsGetGsUtils(), nullptr);
        EXPECT_TRUE(app.failures.empty());

        vyUninitialize();
        EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), nullptr) << run;
    }
}

// Counts its deletions.
class ServiceObject : public VyRxObject {
public:
    explicit ServiceObject(int* deaths) : m_deaths(deaths) {}
    ~ServiceObject() override { ++*m_deaths; }

private:
    int* m_deaths;
};

TEST(LumevarModuleLoad, UnloadMessageRemovesTheService)
{
    void* handle = dlopen(modulePath().c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<int (*)(int, void*)>(dlsym(handle, "vyrxEntryPoint"));
    ASSERT_NE(entry, nullptr);
    vyRxClassInitialize();
    auto* services = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(entry(1, handle), 0);
    int deaths = 0;
    uint32_t id = 0;
    services->atPut(L"Lumevar", new ServiceObject(&deaths), id);
    EXPECT_EQ(entry(7, handle), 0); // other messages do nothing
    EXPECT_NE(services->at(L"Lumevar"), nullptr);
    EXPECT_EQ(entry(2, handle), 0);
    EXPECT_EQ(services->at(L"Lumevar"), nullptr);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(entry(2, handle), 0); // nothing registered any more
    EXPECT_EQ(deaths, 1);
    vyRxClassUninitialize();
    dlclose(handle);
}
