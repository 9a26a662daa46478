#pragma once
// The loaders' tests read files into a working database through the shape
// library's host, as the program does, without a display.
#include "ShapeLoadHost.h"
#include "orvista/LoadFile.h"
#include "shape_test_support.h"

#include <vyplat/Folders.h>

class LoadTest : public ShapeTest {
protected:
    static std::wstring guidOf(const DbObjectId& id)
    {
        CString guid, code, name, showName, typeCode;
        if (VySpTriMesh* m = mesh(id))
            m->GetBaseProperties(guid, code, name, showName, typeCode);
        return guid.GetString();
    }
    static std::wstring layerOf(const DbObjectId& id)
    {
        VySpTriMesh* m = mesh(id);
        return m && m->layer() ? m->layer() : L"";
    }
    // Every entity of the database erased.
    static void eraseAll()
    {
        for (const DbObjectId& id : orvista::ModelSpaceEntities()) {
            QnDbEntity* e = nullptr;
            if (vydbOpenQnDbEntity(e, id, WqDb::kForWrite) == Ncad::eOk && e) {
                e->erase();
                e->close();
            }
        }
    }

    ShapeLoadHost host;
};

// A load test that starts from an empty model and keeps its files in a
// folder of its own, removed afterwards.
class ScratchLoadTest : public LoadTest {
protected:
    explicit ScratchLoadTest(const wchar_t* prefix) : m_prefix(prefix) {}
    void SetUp() override
    {
        LoadTest::SetUp();
        eraseAll();
        folder = vyplat::makeUniqueFolder(m_prefix);
    }
    void TearDown() override
    {
        eraseAll();
        vyplat::removeFolderTree(folder);
        LoadTest::TearDown();
    }
    std::wstring folder;

private:
    const wchar_t* m_prefix;
};
