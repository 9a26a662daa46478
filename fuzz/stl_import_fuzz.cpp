// Arbitrary bytes read as an STL file. What a read gives is three finite
// vertices per facet with finite normals, one per vertex or none; a binary
// read accounts for every whole 50 bytes after the header, as a facet kept or
// skipped. The import into a database that holds an entity adds exactly one
// sound mesh entity of the facets read, or nothing at all.
#include "OrvTesting.h"
#include "fuzz_support.h"
#include "geo_test_support.h"
#include "orvista/FormatTable.h"
#include "orvista/LoadFile.h"
#include "orvista/StlReader.h"

#include <vyplat/Text.h>

#include <cmath>
#include <cstdlib>

using namespace orvista;
using vyfuzz::check;

namespace {

template <class T> bool allFinite(const std::vector<T>& values)
{
    for (const T& v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

void checkRead(const stl::StlData& d)
{
    check(d.vertices.size() % 3 == 0 && allFinite(d.vertices));
    check(d.normals.size() % 3 == 0 && allFinite(d.normals));
    check(d.skippedFacets >= 0);
}

// The classes, registered once and released at exit.
void registerClasses()
{
    static const bool registered = [] {
        RegisterGeoTestClasses();
        static TestDocumentLink document;
        vydbSetDocumentLink(&document);
        std::atexit([] {
            vydbRxUninitObjectModel();
            vyRxClassUninitialize();
        });
        return true;
    }();
    (void)registered;
}

// A working database holding one entity, for one input.
class FuzzDatabase {
public:
    FuzzDatabase()
    {
        registerClasses();
        m_db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(m_db);
        auto* first = new GeoTestMesh();
        DbObjectId id;
        m_ready = m_db->addWqDbEntity(id, first) == Ncad::eOk;
        if (m_ready)
            first->close();
        else
            delete first;
    }
    ~FuzzDatabase()
    {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete m_db;
    }
    FuzzDatabase(const FuzzDatabase&) = delete;
    FuzzDatabase& operator=(const FuzzDatabase&) = delete;
    bool ready() const { return m_ready; }

private:
    VyDbDatabase* m_db = nullptr;
    bool m_ready = false;
};

void erase(const DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) == Ncad::eOk && entity) {
        entity->erase();
        entity->close();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("stl_import_fuzz");
    if (!scratch.ready())
        return 0;
    const std::string path = scratch.write("model.stl", data, size);
    if (path.empty())
        return 0;

    stl::StlData binary;
    const bool binaryRead = stl::ReadStlBinary(path, binary);
    check(binaryRead == (size >= 84));
    if (binaryRead) {
        checkRead(binary);
        check(binary.vertices.size() % 9 == 0 && binary.normals.size() == binary.vertices.size());
        check(static_cast<int64_t>(binary.vertices.size() / 9) + binary.skippedFacets ==
              static_cast<int64_t>((size - 84) / 50));
    }

    stl::StlData any;
    if (stl::ReadStl(path, any))
        checkRead(any);

    // The import: one entity more, or the database as it was.
    FuzzDatabase database;
    if (!database.ready())
        return 0;
    const size_t before = ModelSpaceEntities().size();
    GeoTestHost host;
    LoadResult result;
    const bool imported = FormatTable::Instance().findExtension(L"STL")->reader(
        host, vyplat::utf8ToWide(path), result);
    if (!imported) {
        check(ModelSpaceEntities().size() == before && result.ids.empty() && !result.error.empty());
        return 0;
    }
    check(ModelSpaceEntities().size() == before + 1 && result.ids.size() == 1 &&
          !result.xml.empty());
    const GeoTestMesh* e = GeoTestMesh::cast(result.ids[0].objectPtr());
    check(e != nullptr && !e->mesh.triangles.empty());
    check(e->mesh.points.size() == 3 * e->mesh.triangles.size());
    for (const CGeDataPoint3D& p : e->mesh.points)
        check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    for (size_t f = 0; f < e->mesh.triangles.size(); ++f)
        for (int k = 0; k < 3; ++k)
            check(e->mesh.triangles[f][size_t(k)] == int32_t(3 * f) + k);
    erase(result.ids[0]);
    return 0;
}
