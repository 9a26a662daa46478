#include "orvista/PackageImport.h"

#include "PackagePort.h"

#include "orvista/ItemTreeXml.h"
#include "orvista/SqliteGuard.h"

#include <ElementGeometry.h>
#include <PackageWriter.h>
#include <QnGeContext.h>
#include <QnGeMatrix.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <json/value.h>
#include <openctm.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvista {

namespace {

// A package unpacked and decoded ahead of its load. Its fields are written
// by its reading thread and read once that thread has been joined.
struct PackageReadAhead {
    std::wstring path, workBase;
    vyplat::FileStamp stamp;
    std::unique_ptr<CqnPublishVNP> package;
    PackageStatus status = PackageStatus::eBadArchive;
    std::thread reader;

    ~PackageReadAhead()
    {
        if (reader.joinable())
            reader.join();
    }
};

std::mutex gReadAheadMutex;
std::unique_ptr<PackageReadAhead> gReadAhead;

// The package read ahead, its reading done; null without one.
std::unique_ptr<PackageReadAhead> takeReadAhead()
{
    std::unique_ptr<PackageReadAhead> ahead;
    {
        const std::lock_guard<std::mutex> lock(gReadAheadMutex);
        ahead = std::move(gReadAhead);
    }
    if (ahead && ahead->reader.joinable())
        ahead->reader.join();
    return ahead;
}

const wchar_t* const kLayer = L"其他模型";
const wchar_t* const kDbFailed = L"读取VNP数据库失败";

PackagePlacement identity() { return PackageIdentity(); }

// a × b: b acts first.
PackagePlacement product(const PackagePlacement& a, const PackagePlacement& b)
{
    return PackageMultiply(a, b);
}

bool isIdentity(const PackagePlacement& m) { return m == identity(); }

// Whole megabytes, at least one.
unsigned long long megabytes(uint64_t bytes)
{
    return std::max<unsigned long long>(1, (bytes + (1u << 20) - 1) >> 20);
}

// What the user is told of a package whose meshes were refused: the member
// and the mesh, and what they asked for against what is allowed.
std::wstring refusedMeshMessage(const CqnPublishVNP::RefusedMesh& refused)
{
    const std::wstring member = vyplat::utf8ToWide(refused.member);
    CString text;
    if (refused.overBudget)
        text.Format(L"轻量化文件的网格（到成员 %ls 的第 %u 个网格为止）共需要 %llu MB 内存，"
                    L"超出本机允许的 %llu MB，未打开。",
                    member.c_str(), refused.index + 1, megabytes(refused.asked),
                    megabytes(refused.allowed));
    else
        text.Format(L"轻量化文件的成员 %ls 的第 %u 个网格声称的顶点和三角形需要 %llu MB 内存，"
                    L"远超其数据所能表示的 %llu MB，未打开。",
                    member.c_str(), refused.index + 1, megabytes(refused.asked),
                    megabytes(refused.allowed));
    return text.GetString();
}

// The framework's matrix of a placement, whatever its matrix form: the
// outside array carries the translation in elements 12 to 14.
QnGeMatrix frameworkMatrix(const PackagePlacement& m)
{
    double columns[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            columns[c * 4 + r] = m[r * 4 + c];
    return QnGeMatrix(columns, 16, QnGeContext::gMatrixForm);
}

const Json::Value& member(const Json::Value& v, const char* key)
{
    return v.isObject() ? v[key] : Json::Value::nullSingleton();
}

std::string text(const Json::Value& v) { return v.isString() ? v.asString() : std::string(); }

// Array entries or object members, in order.
std::vector<const Json::Value*> entries(const Json::Value& v)
{
    std::vector<const Json::Value*> out;
    if (v.isArray() || v.isObject())
        for (const Json::Value& item : v)
            out.push_back(&item);
    return out;
}

// Sixteen numbers given column by column for the framework's matrix,
// whose rows act on row vectors: this placement row by row.
bool columnsToPlacement(const double* n, PackagePlacement& m)
{
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(n[i]))
            return false;
        m[i] = n[i];
    }
    return true;
}

struct Material {
    bool found = false;
    uint32_t colour = 0xFFF8F8;
    uint16_t transparency = 30;
    float us = 1, vs = 1;
    std::string image;
};

int hexPair(const std::string& s, size_t at)
{
    if (s.size() < at + 2)
        return -1;
    int value = 0;
    const auto r = std::from_chars(s.data() + at, s.data() + at + 2, value, 16);
    return r.ec == std::errc() && r.ptr == s.data() + at + 2 ? value : -1;
}

Material materialOf(const CqnPublishVNP& package, const std::string& mid)
{
    Material out;
    const auto it = package.materials.find(mid);
    if (it == package.materials.end())
        return out;
    const PackageMaterial& m = it->second;
    out.found = true;
    const int r = hexPair(m.colour, 0), g = hexPair(m.colour, 2), b = hexPair(m.colour, 4);
    out.colour =
        uint32_t(r < 0 ? 0 : r) | uint32_t(g < 0 ? 0 : g) << 8 | uint32_t(b < 0 ? 0 : b) << 16;
    // Opacity to a percentage of transparency, rounded so that what the
    // publisher wrote as (1 - t / 100) comes back as t.
    const float t = (1.0f - m.transparency) * 100.0f;
    out.transparency =
        uint16_t(std::isfinite(t) ? std::lround(std::min(100.0f, std::max(0.0f, t))) : 0);
    out.us = std::fabs(m.uScale) <= 1e-6f ? 1.0f : m.uScale;
    out.vs = std::fabs(m.vScale) <= 1e-6f ? 1.0f : m.vScale;
    out.image = m.image;
    return out;
}

// One OpenCTM mesh as the host takes it.
struct CtmMesh {
    LoadMeshData mesh; // with the normals the package holds
    std::vector<std::array<float, 2>> uv;
    bool hasUv = false;
};

bool readCtm(void* handle, CtmMesh& out)
{
    CTMcontext context = static_cast<CTMcontext>(handle);
    const CTMuint vertexCount = ctmGetInteger(context, CTM_VERTEX_COUNT);
    const CTMuint triangleCount = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
    const CTMfloat* v = ctmGetFloatArray(context, CTM_VERTICES);
    const CTMuint* idx = ctmGetIntegerArray(context, CTM_INDICES);
    out.mesh.normals.clear();
    out.uv.clear();
    out.hasUv = false;
    if (!v || !idx || vertexCount == 0 || triangleCount == 0)
        return false;
    // The arrays of the mesh before are written over: meshes of one size
    // (the usual case) neither allocate nor clear them again.
    out.mesh.points.resize(vertexCount);
    CGeDataPoint3D* points = out.mesh.points.data();
    for (CTMuint i = 0; i < vertexCount; ++i, v += 3)
        points[i] = {v[0], v[1], v[2]};
    out.mesh.triangles.resize(triangleCount);
    std::array<int32_t, 3>* triangles = out.mesh.triangles.data();
    for (CTMuint t = 0; t < triangleCount; ++t, idx += 3)
        for (int k = 0; k < 3; ++k)
            triangles[t][k] = idx[k] < vertexCount ? int32_t(idx[k]) : -1;
    if (ctmGetInteger(context, CTM_HAS_NORMALS) == CTM_TRUE)
        if (const CTMfloat* n = ctmGetFloatArray(context, CTM_NORMALS)) {
            out.mesh.normals.resize(vertexCount);
            for (CTMuint i = 0; i < vertexCount; ++i)
                out.mesh.normals[i] = {n[i * 3], n[i * 3 + 1], n[i * 3 + 2]};
        }
    if (ctmGetInteger(context, CTM_UV_MAP_COUNT) > 0)
        if (const CTMfloat* uv = ctmGetFloatArray(context, CTM_UV_MAP_1)) {
            out.hasUv = true;
            out.uv.resize(vertexCount);
            for (CTMuint i = 0; i < vertexCount; ++i)
                out.uv[i] = {uv[i * 2], uv[i * 2 + 1]};
        }
    return true;
}

// The segments of an outline mesh: a triangle (a, b, b) is the segment a-b.
void outlinePoints(void* handle, WqArray<QnGePoint>& points)
{
    CTMcontext context = static_cast<CTMcontext>(handle);
    const CTMuint vertexCount = ctmGetInteger(context, CTM_VERTEX_COUNT);
    const CTMuint triangleCount = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
    const CTMfloat* v = ctmGetFloatArray(context, CTM_VERTICES);
    const CTMuint* idx = ctmGetIntegerArray(context, CTM_INDICES);
    if (!v || !idx)
        return;
    for (CTMuint t = 0; t < triangleCount; ++t) {
        const CTMuint a = idx[t * 3], b = idx[t * 3 + 1], c = idx[t * 3 + 2];
        if (b != c || a >= vertexCount || b >= vertexCount)
            continue;
        points.append(QnGePoint(v[a * 3], v[a * 3 + 1], v[a * 3 + 2]));
        points.append(QnGePoint(v[b * 3], v[b * 3 + 1], v[b * 3 + 2]));
    }
}

// What one load keeps: the package, the host and where its images go.
struct PackageLoad {
    PackageLoad(LoadHost h, CqnPublishVNP& p, LoadResult& r, DbObjectId l,
                const PackagePlacement& b)
        : host(h),
          package(p),
          result(r),
          layer(l),
          base(b)
    {
    }

    LoadHost host;
    CqnPublishVNP& package;
    LoadResult& result;
    DbObjectId layer;
    PackagePlacement base = identity();
    std::map<std::string, std::wstring> typeCodes;  // element id (UTF-8) -> "EntType"
    std::map<std::wstring, std::wstring> renamed;   // GUID -> the GUID it was indexed under
    std::map<std::wstring, DbObjectId> added;       // GUID as indexed -> entity
    std::map<std::string, std::wstring> keptImages; // image name -> lasting copy
    CtmMesh scratch;                                // the mesh being made, read anew for each
    int missingMeshes = 0;

    void* meshOf(const SubGeometryName& name) const
    {
        if (name.index < 0 || name.file.empty())
            return nullptr;
        return package.FindCtmContext(name.file, uint32_t(name.index));
    }

    // Tells the host how many points and triangles the elements' meshes
    // bring, each placed copy counted, so that it can make room at one go.
    void expectMeshes(const PackagePlan& plan)
    {
        std::size_t points = 0, triangles = 0;
        for (const PackageElement& element : plan.elements)
            for (const PackageSubGeometry& part : element.parts) {
                void* handle = part.name.kind == 1 ? nullptr : meshOf(part.name);
                if (!handle)
                    continue;
                CTMcontext context = static_cast<CTMcontext>(handle);
                const std::size_t copies = std::max<std::size_t>(1, part.trs.size());
                points += copies * ctmGetInteger(context, CTM_VERTEX_COUNT);
                triangles += copies * ctmGetInteger(context, CTM_TRIANGLE_COUNT);
            }
        host.sink.expectTriMeshes(points, triangles);
    }

    // The image as a file that outlives the package's work folder; "" when
    // it is missing or the host keeps no images.
    std::wstring keptImage(const std::string& name)
    {
        const auto known = keptImages.find(name);
        if (known != keptImages.end())
            return known->second;
        std::wstring& kept = keptImages[name];
        const std::wstring source = PackageImageFile(package.imagesFolder, name);
        const std::wstring folder = host.port<PackagePort>().imageFolder();
        if (source.empty() || folder.empty() || vyplat::pathKind(source) != vyplat::PathKind::File)
            return kept;
        std::string bytes;
        if (!vyplat::readFileBytes(source, bytes) || !vyplat::makeFolderPath(folder))
            return kept;
        // Packages read one after another may bring different images of
        // one name: each copy is named anew.
        std::wstring target = folder;
        if (!target.empty() && target.back() != L'/')
            target += L'/';
        target += vyplat::newGuidText() + L"_" + vyplat::fileNamePart(source);
        if (vyplat::writeFileAtomically(target, bytes))
            kept = target;
        return kept;
    }

    // A triangle mesh with the material and texture coordinates of its
    // sub-geometry; null when the mesh cannot be made.
    VyDbEntity* makeMesh(const CtmMesh& ctm, const Material& material, bool dropCoords,
                         std::wstring& imagePath)
    {
        LoadMeshSurface surface;
        imagePath.clear();
        if (material.found && ctm.hasUv) {
            if (!material.image.empty())
                imagePath = keptImage(material.image);
            if (!dropCoords)
                for (const auto& uv : ctm.uv)
                    surface.coords.emplace_back(double(uv[0] / material.us),
                                                double(uv[1] / material.vs));
        }
        surface.imagePath = imagePath.c_str();
        VyDbEntity* entity = host.sink.make(SurfaceMeshRecord{ctm.mesh, surface});
        if (!entity)
            return nullptr;
        entity->setLayer(layer, 1, false);
        entity->SetEntColor(static_cast<unsigned long>(material.colour));
        entity->setTransparency(material.transparency);
        return entity;
    }

    // Adds the entity under the element's GUID; false when the database
    // did not take it (the entity is deleted then).
    bool add(VyDbEntity* entity, const std::string& elementId)
    {
        const std::wstring source = vyplat::utf8ToWide(elementId);
        std::wstring guid = source;
        EntityExtras extras;
        extras.properties = EntityProperties::kGuidOnly;
        const DbObjectId id =
            host.sink.add(entity, DbObjectId(), L"", L"", guid, result.ids, extras);
        if (id.isNull())
            return false;
        if (guid != source)
            renamed[source] = guid;
        added[guid] = id;
        return true;
    }

    void single(const PackageElement& element)
    {
        const PackageSubGeometry& part = element.parts.front();
        void* handle = meshOf(part.name);
        CtmMesh& ctm = scratch;
        if (!handle || !readCtm(handle, ctm)) {
            ++missingMeshes;
            return;
        }
        const auto type = typeCodes.find(element.id);
        const bool qnqmd = type != typeCodes.end() && type->second == L"QNQmd";
        const Material material = materialOf(package, part.mid);
        std::wstring imagePath;
        VyDbEntity* entity = makeMesh(ctm, material, qnqmd, imagePath);
        if (!entity) {
            ++missingMeshes;
            return;
        }
        if (!part.trs.empty())
            entity->transformBy(frameworkMatrix(product(base, part.trs.front())));
        if (type != typeCodes.end())
            entity->SetEntTypeCode(CString(type->second.c_str()));
        if (material.found)
            entity->SetPhotoProperties(CString(imagePath.c_str()), 1.0);
        add(entity, element.id);
    }

    // Every sub-geometry placed once per "Trs" entry, outlines on the
    // entity itself.
    void multi(const PackageElement& element)
    {
        std::vector<VyDbEntity*> parts;
        struct Outline {
            QnGeMatrix matrix;
            WqArray<QnGePoint> points;
        };
        std::vector<Outline> outlines;
        bool any = false;
        for (const PackageSubGeometry& part : element.parts) {
            void* handle = meshOf(part.name);
            if (!handle) {
                ++missingMeshes;
                continue;
            }
            if (part.name.kind == 1) {
                any = true;
                WqArray<QnGePoint> points;
                outlinePoints(handle, points);
                for (const PackagePlacement& m : part.trs)
                    outlines.push_back({frameworkMatrix(product(base, m)), points});
                continue;
            }
            CtmMesh& ctm = scratch;
            if (!readCtm(handle, ctm)) {
                ++missingMeshes;
                continue;
            }
            any = true;
            const Material material = materialOf(package, part.mid);
            for (const PackagePlacement& m : part.trs) {
                std::wstring imagePath;
                VyDbEntity* copy = makeMesh(ctm, material, false, imagePath);
                if (!copy)
                    continue;
                copy->SetVyDbEntityMartix(frameworkMatrix(product(base, m)));
                parts.push_back(copy);
            }
        }
        if (!any)
            return;
        VyDbEntity* entity = host.sink.make(MultiMeshRecord{parts});
        for (VyDbEntity* left : parts)
            delete left;
        if (!entity) {
            result.error = L"无法创建多网格实体（缺少形体模块）。";
            return;
        }
        entity->setLayer(layer, 1, false);
        for (Outline& o : outlines)
            entity->SetEntityInfoOutLine(o.matrix, o.points);
        add(entity, element.id);
    }
};

// The property database of a package, opened read-only and guarded: it
// comes from outside like the rest of the package.
struct Database {
    sqlite3* db = nullptr;
    SqliteGuard guard;
    ~Database()
    {
        if (db)
            sqlite3_close(db);
    }
    bool open(const std::wstring& path)
    {
        if (vyplat::pathKind(path) != vyplat::PathKind::File ||
            OpenSqliteReadOnly(path, &db) != SqliteOpenStatus::kOk)
            return false;
        guard.attach(db);
        return true;
    }
    // Runs one statement, handing each row to "row". A table the file does
    // not have gives no rows; false when a view or trigger of the file was
    // refused, the statement spent its budget of steps or met a damaged page.
    template <class Row> bool select(const char* sql, Row row)
    {
        guard.startStatement();
        sqlite3_stmt* st = nullptr;
        const int prepared = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (prepared != SQLITE_OK) {
            sqlite3_finalize(st);
            return prepared == SQLITE_ERROR && guard.refusedObject().empty();
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }
};

std::wstring columnText(sqlite3_stmt* st, int column)
{
    const unsigned char* t = sqlite3_column_text(st, column);
    return t ? vyplat::utf8ToWide(reinterpret_cast<const char*>(t)) : std::wstring();
}

// EntType rows of table stdProperty: element id -> type code. False (and
// nothing) when the table could not be read whole.
bool readTypeCodes(Database& db, std::map<std::string, std::wstring>& out)
{
    std::map<std::string, std::wstring> read;
    const bool whole =
        db.select("SELECT ElementID,PropertyValue FROM stdProperty "
                  "WHERE PropertyName='EntType';",
                  [&](sqlite3_stmt* st) {
                      const unsigned char* id = sqlite3_column_text(st, 0);
                      const unsigned char* value = sqlite3_column_text(st, 1);
                      if (id && value && *value)
                          read[reinterpret_cast<const char*>(id)] =
                              vyplat::utf8ToWide(reinterpret_cast<const char*>(value));
                  });
    if (whole)
        out = std::move(read);
    return whole;
}

struct PropertyRow {
    std::wstring element, group, name, value;
};

// The property groups of table ElementProperty on the entities of this
// load: consecutive rows of one element form its groups, consecutive rows
// of one group name one group. An element indexed under another GUID is
// found by it, and its element id property ("自定义属性"/"构件ID") names it.
// The table is read whole before any entity changes: false, with nothing
// changed, when it cannot be.
bool applyProperties(Database& db, const std::map<std::wstring, DbObjectId>& added,
                     const std::map<std::wstring, std::wstring>& renamed)
{
    std::vector<PropertyRow> rows;
    if (!db.select("SELECT ElementID,PropertyGroup,PropertyName,PropertyValue "
                   "FROM ElementProperty;",
                   [&](sqlite3_stmt* st) {
                       rows.push_back({columnText(st, 0), columnText(st, 1), columnText(st, 2),
                                       columnText(st, 3)});
                   }))
        return false;
    std::wstring element;
    std::vector<CString> groups;
    std::vector<std::vector<CString>> names, values;
    // The element's id as this load indexed it.
    std::wstring indexed;
    auto flush = [&]() {
        const auto it = element.empty() ? added.end() : added.find(indexed);
        if (it != added.end() && !groups.empty()) {
            QnDbEntity* opened = nullptr;
            if (vydbOpenQnDbEntity(opened, it->second, WqDb::kForWrite) == Ncad::eOk && opened) {
                if (VyDbEntity* entity = VyDbEntity::cast(opened))
                    entity->SetExtProperties(groups, names, values);
                opened->close();
            }
        }
        groups.clear();
        names.clear();
        values.clear();
    };
    bool newGroup = true;
    for (const PropertyRow& row : rows) {
        const std::wstring& id = row.element;
        const std::wstring& group = row.group;
        if (id != element) {
            flush();
            element = id;
            const auto to = renamed.find(id);
            indexed = to == renamed.end() ? id : to->second;
            newGroup = true;
        }
        if (newGroup || group != groups.back().GetString()) {
            groups.emplace_back(group.c_str());
            names.emplace_back();
            values.emplace_back();
            newGroup = false;
        }
        const bool elementId = indexed != id && group == L"自定义属性" && row.name == L"构件ID";
        names.back().emplace_back(row.name.c_str());
        values.back().emplace_back(elementId ? indexed.c_str() : row.value.c_str());
    }
    flush();
    return true;
}

} // namespace

SubGeometryName SplitSubGeometryName(std::string_view name)
{
    SubGeometryName out;
    const size_t dash = name.find('-');
    if (dash == 0)
        return out; // "%[^-]" matches nothing
    out.file = std::string(name.substr(0, dash));
    if (dash == std::string_view::npos)
        return out;
    std::string_view rest = name.substr(dash + 1);
    auto number = [&rest](int& value) {
        // "%d": blanks, an optional sign, digits.
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '+')
            rest.remove_prefix(1);
        int v = 0;
        const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), v);
        if (r.ec != std::errc())
            return false;
        value = v;
        rest.remove_prefix(size_t(r.ptr - rest.data()));
        return true;
    };
    if (!number(out.index) || rest.empty() || rest.front() != '-')
        return out;
    rest.remove_prefix(1);
    number(out.kind);
    return out;
}

bool ReadPackageBase(const Json::Value& baseInfo, PackagePlan& plan)
{
    if (!baseInfo.isObject())
        return false;
    plan.base = identity();
    const Json::Value& matrix = member(baseInfo, "Basematrix");
    if (matrix.isArray() && matrix.size() == 16) {
        double n[16];
        bool numbers = true;
        for (Json::ArrayIndex i = 0; i < 16; ++i) {
            numbers = numbers && matrix[i].isNumeric();
            n[i] = numbers ? matrix[i].asDouble() : 0.0;
        }
        PackagePlacement m;
        if (numbers && columnsToPlacement(n, m))
            plan.base = m;
    }
    plan.baseIsIdentity = isIdentity(plan.base);
    const Json::Value& name = member(member(baseInfo, "CoordStrParam"), "BaseCoordName");
    plan.hasCoordName = name.isString();
    plan.coordName = text(name);
    const Json::Value& offset = member(baseInfo, "OffsetParam");
    const char* keys[] = {"BaseCoordX", "BaseCoordY", "BaseLevel", "BaseCoordAngle"};
    double v[4];
    plan.hasOffset = offset.isObject();
    for (int i = 0; i < 4 && plan.hasOffset; ++i) {
        const Json::Value& item = offset[keys[i]];
        plan.hasOffset = item.isNumeric() && std::isfinite(item.asDouble());
        v[i] = plan.hasOffset ? item.asDouble() : 0.0;
    }
    if (plan.hasOffset) {
        // Turned about z through the origin, then moved to the base point.
        const double c = std::cos(v[3]), s = std::sin(v[3]);
        plan.offset = {c, -s, 0, v[0], s, c, 0, v[1], 0, 0, 1, v[2], 0, 0, 0, 1};
    }
    return true;
}

bool ReadPackageElements(const Json::Value& metadata, PackagePlan& plan)
{
    if (!metadata.isArray() && !metadata.isObject())
        return false;
    for (const Json::Value* group : entries(metadata))
        for (const Json::Value* materialGroup : entries(member(*group, "Group"))) {
            const std::string groupMid = text(member(*materialGroup, "Mid"));
            for (const Json::Value* item : entries(member(*materialGroup, "Eles"))) {
                ++plan.total;
                const Json::Value& subcid = member(*item, "Subcid");
                if (!subcid.isObject())
                    continue;
                PackageElement element;
                element.id = text(member(*item, "Id"));
                for (const std::string& key : subcid.getMemberNames()) {
                    const Json::Value& value = subcid[key];
                    PackageSubGeometry part;
                    part.name = SplitSubGeometryName(key);
                    part.mid = text(member(value, "Mid"));
                    if (part.mid.empty())
                        part.mid = groupMid;
                    for (const Json::Value* trs : entries(member(value, "Trs"))) {
                        PackagePlacement m;
                        if (trs->isString() && ParsePackageMatrixText(trs->asString(), m))
                            part.trs.push_back(m);
                    }
                    element.parts.push_back(std::move(part));
                }
                plan.elements.push_back(std::move(element));
            }
        }
    return true;
}

std::wstring PackageImageFile(const std::wstring& imagesFolder, const std::string& imageName)
{
    const std::wstring name = vyplat::ansiToWide(imageName);
    if (name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"/\\:") != std::wstring::npos || imagesFolder.empty())
        return std::wstring();
    for (wchar_t c : name)
        if (c < 0x20)
            return std::wstring();
    return imagesFolder + name;
}

bool ImportPackage(LoadHost host, const std::wstring& path, LoadResult& result)
{
    if (vyplat::pathKind(path) != vyplat::PathKind::File) {
        host.context.progress(-1, 0, CString());
        result.error = L"文件不存在：" + path;
        return false;
    }
    // The package read ahead when it is of this file as it is now, else
    // read now.
    PackageStatus read = PackageStatus::eBadArchive;
    std::unique_ptr<CqnPublishVNP> owned =
        TakePackageReadAhead(path, host.port<PackagePort>().workFolder(), read);
    if (!owned) {
        owned = std::make_unique<CqnPublishVNP>(path, 1, host.port<PackagePort>().workFolder());
        read = owned->ReadPackage();
    }
    CqnPublishVNP& package = *owned;
    if (!package.ok() || read == PackageStatus::eBadArchive) {
        host.context.progress(-1, 0, CString());
        result.error = L"轻量化文件无法解压：" + path;
        return false;
    }
    if (read == PackageStatus::eTooLarge) {
        host.context.progress(-1, 0, CString());
        result.error = refusedMeshMessage(package.refusedMesh);
        return false;
    }
    PackagePlan plan;
    Json::Value baseInfo;
    if (!ReadPackageJson(package.baseInfoPath, baseInfo) || !ReadPackageBase(baseInfo, plan)) {
        result.error = L"轻量化文件的基本信息（BaseInfo.json）无法读取。";
        return false;
    }
    PackagePlacement base = plan.base;
    if (plan.baseIsIdentity) {
        if (plan.hasCoordName) {
            const CString current = host.port<PackagePort>().coordName();
            const CString named(vyplat::utf8ToWide(plan.coordName).c_str());
            // An unknown current system takes the package's name silently.
            if (current.IsEmpty() || current == L"未知") {
                host.port<PackagePort>().setCoordName(named);
            } else if (current != named) {
                CString question;
                question.Format(L"当前坐标系名称：%ls\nVNP文件坐标系名称：%ls", current.GetString(),
                                named.GetString());
                if (!host.context.confirm(question, L"坐标系不一致")) {
                    result.error = L"坐标系不一致，未打开轻量化文件。";
                    return false;
                }
            }
        }
        if (plan.hasOffset)
            base = plan.offset;
    }
    if (frameworkMatrix(base).isSingular4x4())
        base = identity();
    if (!ReadPackageElements(package.geometryMetadata, plan)) {
        result.error = L"轻量化文件的几何索引（GeometryMetadata.json）无法读取。";
        return false;
    }

    VyDbDatabase* database = host.sink.database();
    if (!database) {
        result.error = L"没有可用的模型数据库。";
        return false;
    }
    PackageLoad load(host, package, result, host.sink.layer(CString(kLayer)), base);
    // A property database that is there but cannot be read is said once;
    // the meshes load without what it holds.
    bool propertiesFailed = false;
    {
        Database db;
        if (db.open(package.propertyDbPath))
            propertiesFailed = !readTypeCodes(db, load.typeCodes);
    }

    load.expectMeshes(plan);
    host.context.progress(0, plan.total, CString());
    int k = 0, shown = -1;
    for (const PackageElement& element : plan.elements) {
        ++k;
        // The display is told only when its percentage changes: each step
        // repaints it.
        const int percent = int((int64_t(k - 1) * 100 + 1) / plan.total);
        if (percent != shown) {
            shown = percent;
            CString step;
            step.Format(L"读取轻量化文件（%d%%）", percent);
            host.context.progress(k, plan.total, step);
        }
        if (element.parts.empty())
            continue;
        const PackageSubGeometry& only = element.parts.front();
        // One placed copy per "Trs" entry: a lone mesh placed more than once
        // becomes a multi-mesh like any other element of several parts.
        if (element.parts.size() == 1 && only.name.kind != 1 && only.trs.size() <= 1)
            load.single(element);
        else
            load.multi(element);
    }
    host.context.progress(-1, 0, CString());
    if (load.missingMeshes > 0) {
        CString line;
        line.Format(L"轻量化文件中有 %d 个子几何找不到网格，已跳过。", load.missingMeshes);
        host.context.log(line);
    }

    {
        Database db;
        if (!db.open(package.propertyDbPath) || !applyProperties(db, load.added, load.renamed))
            propertiesFailed = true;
    }
    if (propertiesFailed)
        host.context.message(kDbFailed, L"错误");
    // The item tree names each entity by the GUID it was indexed under.
    result.xml = ReplaceItemTreeIds(BuildTreeFromVnpJson(package.elementsTreePath), load.renamed);
    if (result.ids.empty()) {
        if (result.error.empty())
            result.error = L"轻量化文件中没有可读取的网格。";
        return false;
    }
    result.error.clear();
    return true;
}

void ReadPackageAhead(const std::wstring& path, const std::wstring& workBase)
{
    DropPackageReadAhead();
    auto ahead = std::make_unique<PackageReadAhead>();
    if (!vyplat::fileStamp(path, ahead->stamp))
        return;
    ahead->path = path;
    ahead->workBase = workBase;
    PackageReadAhead* read = ahead.get();
    try {
        read->reader = std::thread([read] {
            try {
                auto package = std::make_unique<CqnPublishVNP>(read->path, 1, read->workBase);
                read->status = package->ReadPackage();
                read->package = std::move(package);
            } catch (const std::exception&) {
                // The load reads the file itself.
                read->package.reset();
            }
        });
    } catch (const std::system_error&) {
        return; // no thread: the load reads the file itself
    }
    const std::lock_guard<std::mutex> lock(gReadAheadMutex);
    gReadAhead = std::move(ahead);
}

void DropPackageReadAhead() { takeReadAhead(); }

void WaitForPackageReadAhead()
{
    std::unique_ptr<PackageReadAhead> ahead = takeReadAhead();
    const std::lock_guard<std::mutex> lock(gReadAheadMutex);
    if (!gReadAhead)
        gReadAhead = std::move(ahead);
}

std::unique_ptr<CqnPublishVNP>
TakePackageReadAhead(const std::wstring& path, const std::wstring& workBase, PackageStatus& status)
{
    std::unique_ptr<PackageReadAhead> ahead = takeReadAhead();
    vyplat::FileStamp now;
    if (!ahead || !ahead->package || ahead->path != path || ahead->workBase != workBase ||
        !vyplat::fileStamp(path, now) || now != ahead->stamp)
        return nullptr; // a read of another file or version goes with its work folder
    status = ahead->status;
    return std::move(ahead->package);
}

} // namespace orvista
