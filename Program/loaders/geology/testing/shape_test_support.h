#pragma once
// Tests that read into a working database through the shape library's
// entities (they link OrvGeologyShapes): the shape module loaded once for
// the program and a current document while a test runs.
#include "FormwellModule.h"
#include "OrvTesting.h"
#include "VyRxDynamicLinker.h"
#include "VySpTriMesh.h"
#include "geo_test_support.h"

class ShapeTest : public GeoTest {
protected:
    void SetUp() override
    {
        GeoTest::SetUp();
        static const bool loaded = [] {
            vyrxEntryPoint(kVyRxLoadModule, nullptr);
            ::testing::AddGlobalTestEnvironment(new ShapeModule());
            return true;
        }();
        (void)loaded;
        previous = vydbSetDocumentLink(&document);
    }
    void TearDown() override
    {
        vydbSetDocumentLink(previous);
        GeoTest::TearDown();
    }
    static VySpTriMesh* mesh(const DbObjectId& id) { return VySpTriMesh::cast(id.objectPtr()); }

    TestDocumentLink document; // opening entities needs a current document
    VyDbDocumentLink* previous = nullptr;

private:
    // Unloads the shape module when the program ends, before the registry
    // goes.
    class ShapeModule : public ::testing::Environment {
    public:
        void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }
    };
};
