#pragma once
// The texture plug-in loaded from a module list for each test, with a fresh
// working database under the shared test document.
#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "PluginTesting.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"

#include <gtest/gtest.h>

class PatinelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        plugintest::startRegistry();
        ASSERT_TRUE(plugintest::loadModuleList("Formwell.dll\nPatinel.dll\n"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(plugintest::linker()->loadModule(L"Patinel.dll", false, true));
        previous = vydbSetDocumentLink(&orvtest::sharedDocument());
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
    }
    void TearDown() override
    {
        // The images the commands took are freed with the module, the copies
        // the texture table holds with the database: each once.
        plugintest::linker()->unloadModule(L"Patinel.dll", false);
        // Deleted while still the working database, so its images reach the
        // graphics utilities that made their textures and free them.
        delete db;
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        vydbSetDocumentLink(previous);
    }

    VyDbDatabase* db = nullptr;
    VyDbDocumentLink* previous = nullptr;
};
