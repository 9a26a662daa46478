#pragma once
// Shared pieces of the geology loader tests: a working database, a host
// that makes plain mesh entities, and synthetic model files in a temporary
// folder.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "DbHostApplicationServices.h"
#include "GeoFixture.h"
#include "GeoModelLoader.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbDatabase.h"
#include "QnDbDictionary.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "vyplat/Text.h"

// A mesh entity of the tests: keeps the mesh it was made from.
class GeoTestMesh : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(GeoTestMesh);
    GeoTestMesh() = default;
    GeoMeshData mesh;
};

// A host that makes GeoTestMesh entities and records what it is told.
class GeoTestHost : public GeoLoadHost, public GeologyPort {
public:
    // Triangle meshes become GeoTestMesh entities; no class at all while
    // makeMeshes is off.
    const EntityFactory& entities() const override
    {
        static const EntityFactory none;
        static const EntityFactory testMeshes = [] {
            EntityFactory f;
            f.define<GeoMeshData>([](const GeoMeshData& m) -> VyDbEntity* {
                auto* e = new GeoTestMesh();
                e->mesh = m;
                return e;
            });
            return f;
        }();
        return makeMeshes ? testMeshes : none;
    }
    void message(const CString& text, const CString& caption) override
    {
        messages.push_back(caption + L":" + text);
    }
    void progress(int step, int count, const CString& text) override
    {
        steps.push_back({step, count, text});
    }
    int configInt(const CString& section, const CString& key, int value) override
    {
        if (section == L"SPECIAL" && key == L"construction")
            return construction;
        if (section == L"STRUCURE" && key == L"sLableSize")
            return structureLabel > 0 ? structureLabel : value;
        return value;
    }
    void importRouteLine(const CString& code, const std::vector<QnGePoint>& points) override
    {
        routes.emplace_back(code, points);
    }
    CString constructionDbPath() override { return constructionPath; }
    void setProjectName(const CString& name) override { project = name; }

    struct Step {
        int step, count;
        CString text;
    };
    bool makeMeshes = true;
    int construction = 0;
    int structureLabel = 0;
    CString constructionPath;
    CString project;
    std::vector<CString> messages;
    std::vector<Step> steps;
    std::vector<std::pair<CString, std::vector<QnGePoint>>> routes;
};

// Registers the database's classes and GeoTestMesh, once per process.
inline void RegisterGeoTestClasses()
{
    static const bool registered = [] {
        if (!vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassInitialize();
        QnDbFiler::rxInit();
        QnDbFileMemFiler::rxInit();
        vydbRxInitObjectModel();
        VyDbDictionary::rxInit();
        GeoTestMesh::rxInit();
        return true;
    }();
    (void)registered;
}

class GeoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterGeoTestClasses();
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        char tmpl[] = "/tmp/orvgeoXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    // Writes a fixture of the version and answers its path.
    std::string model(double version, const std::string& name = "model.qnqmd",
                      bool boreholeLayers = true)
    {
        GeoFixtureOptions o;
        o.version = version;
        o.boreholeLayers = boreholeLayers;
        const std::string path = dir + "/" + name;
        std::string error;
        EXPECT_TRUE(WriteGeoFixture(path, o, &error)) << error;
        return path;
    }
    // Runs SQL on a fixture file.
    static void sql(const std::string& path, const std::string& text)
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(h, text.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "") << " in " << text;
        sqlite3_free(err);
        sqlite3_close(h);
    }
    static CString w(const std::string& s) { return CString(vyplat::utf8ToWide(s)); }
    static std::string u(const CString& s) { return vyplat::wideToUtf8(s.GetString()); }

    VyDbDatabase* db = nullptr;
    std::string dir;
};
