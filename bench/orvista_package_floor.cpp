// The floor of opening a package to its first frame: a Qt 6 program started
// as the viewer starts (a QApplication, one QMainWindow whose view is the
// viewer's own host widget, beside a docked check-box tree, at the viewer's
// window size), the work that opening the package cannot leave out, done
// the plainest fast way, then a first frame of the meshes drawn as
// osgviewer draws them from .osgb (the same scene: the points as stored, in
// floats, under their placement, with per-point normals, white, one
// geometry per mesh), with the 8 samples a pixel that the view's graphics
// context asks for (as many as the driver grants, resolved into the window
// as the viewer's host resolves them).
//   1. While the window comes up the package is unpacked, and every mesh
//      decoded on the reader's threads, as the viewer reads the package it
//      starts on; once the view has made its GL context, the package is
//      opened with what was read. The base information is read for
//      the base matrix and the geometry index is walked.
//   2. Every mesh without normals of its own gets one per point: the unit
//      sum of the area-weighted normals of the triangles around it.
//   3. Every mesh is kept as the triangle-mesh entity keeps it, in slots
//      made room for at one go: one object per point, per normal and per
//      triangle, the triangles once more as drawn and once more as normal
//      triples, each list an array of pointers; its points are placed by
//      the element's placement times the base matrix.
//   4. Each entity is a record on the package's layer with its material's
//      colour and transparency, appended to the model's list (its id is its
//      place), its GUID in a hash index and in the record's fixed GUID text,
//      its photo path set, its id appended to the new-entity list.
//   5. The property database is opened and its type-code, count and
//      property queries run; the element tree is turned into item-tree XML,
//      which is read back into the tree, each entity item giving its entity
//      its name.
// Usage: OrvistaPackageFloor <package.vnp> <width> <height>; once the frame
// with the meshes is on the screen the points and triangles kept and the
// scene's bounding sphere go to the error output:
//   "floor kept <p> points and <t> triangles, sphere <x> <y> <z> <r>, <s>
//   samples a pixel".
#include "PackageWriter.h"
#include "QnGePoint.h"
#include "tagGeIndex3.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSurfaceFormat>
#include <QTreeWidget>
#include <lumevarqt/HostGLWidget.h>

#include "floor_viewer_window.h"

#include <json/value.h>
#include <openctm.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <pugixml.hpp>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// A 4x4 matrix acting on row vectors: translation in elements 12 to 14.
using Matrix = std::array<double, 16>;

Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// a × b: a acts first.
Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return out;
}

// Sixteen numbers given column by column: number i to row i / 4, column
// i mod 4, then transposed.
Matrix fromColumns(const double* n)
{
    Matrix m{};
    for (int i = 0; i < 16; ++i)
        m[(i % 4) * 4 + i / 4] = n[i];
    return m;
}

bool parseTrs(const std::string& text, Matrix& m)
{
    double n[16];
    const char* at = text.c_str();
    for (int i = 0; i < 16; ++i) {
        char* end = nullptr;
        n[i] = std::strtod(at, &end);
        if (end == at)
            return false;
        at = *end == ',' ? end + 1 : end;
    }
    m = fromColumns(n);
    return true;
}

// One entity as the database keeps it.
struct Entity {
    std::vector<QnGePoint*> points, normals;
    std::vector<tagGeIndex3*> faces, drawn, normalFaces;
    uint32_t layer = 0, colour = 0;
    uint16_t transparency = 0;
    char guid[128] = {}, number[128] = {}, name[128] = {}, showName[128] = {}, typeCode[128] = {};
    std::string photo;
    double photoScale = 0;
};

void setText(char (&field)[128], const std::string& text)
{
    const size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

template <class T> std::vector<T*> takeSlots(size_t n)
{
    std::vector<T*> out(n);
    T::allocateMany(n, reinterpret_cast<void**>(out.data()));
    return out;
}

void keep(CTMcontext context, const Matrix& placement, Entity& out)
{
    const CTMuint n = ctmGetInteger(context, CTM_VERTEX_COUNT);
    const CTMuint t = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
    const CTMfloat* v = ctmGetFloatArray(context, CTM_VERTICES);
    const CTMuint* idx = ctmGetIntegerArray(context, CTM_INDICES);
    const CTMfloat* given = ctmGetInteger(context, CTM_HAS_NORMALS) == CTM_TRUE
                                ? ctmGetFloatArray(context, CTM_NORMALS)
                                : nullptr;
    out.points = takeSlots<QnGePoint>(n);
    const Matrix& m = placement;
    for (CTMuint i = 0; i < n; ++i) {
        const double x = v[3 * i], y = v[3 * i + 1], z = v[3 * i + 2];
        ::new (out.points[i]) QnGePoint(x * m[0] + y * m[4] + z * m[8] + m[12],
                                        x * m[1] + y * m[5] + z * m[9] + m[13],
                                        x * m[2] + y * m[6] + z * m[10] + m[14]);
    }
    out.faces = takeSlots<tagGeIndex3>(t);
    out.drawn = takeSlots<tagGeIndex3>(t);
    out.normalFaces = takeSlots<tagGeIndex3>(t);
    for (CTMuint f = 0; f < t; ++f) {
        const tagGeIndex3 face{int32_t(idx[3 * f]), int32_t(idx[3 * f + 1]),
                               int32_t(idx[3 * f + 2])};
        ::new (out.faces[f]) tagGeIndex3(face);
        ::new (out.drawn[f]) tagGeIndex3(face);
        ::new (out.normalFaces[f]) tagGeIndex3(face);
    }
    out.normals = takeSlots<QnGePoint>(n);
    std::vector<double> sum(3 * size_t(n), 0.0);
    if (!given)
        for (CTMuint f = 0; f < t; ++f) {
            const CTMuint* c = idx + 3 * f;
            const CTMfloat *a = v + 3 * c[0], *b = v + 3 * c[1], *d = v + 3 * c[2];
            const double ux = double(b[0]) - a[0], uy = double(b[1]) - a[1],
                         uz = double(b[2]) - a[2];
            const double wx = double(d[0]) - a[0], wy = double(d[1]) - a[1],
                         wz = double(d[2]) - a[2];
            const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
            for (int k = 0; k < 3; ++k) {
                sum[3 * c[k]] += nx;
                sum[3 * c[k] + 1] += ny;
                sum[3 * c[k] + 2] += nz;
            }
        }
    for (CTMuint i = 0; i < n; ++i) {
        double x = given ? given[3 * i] : sum[3 * i], y = given ? given[3 * i + 1] : sum[3 * i + 1],
               z = given ? given[3 * i + 2] : sum[3 * i + 2];
        const double len = std::sqrt(x * x + y * y + z * z);
        if (!given && len > 0) {
            x /= len;
            y /= len;
            z /= len;
        }
        ::new (out.normals[i]) QnGePoint(x, y, z);
    }
}

// The mesh under its placement as osgviewer's scene holds it.
osg::ref_ptr<osg::Node> drawn(CTMcontext context, const Entity& kept, const Matrix& placement)
{
    const CTMuint n = ctmGetInteger(context, CTM_VERTEX_COUNT);
    const CTMuint t = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
    const CTMfloat* v = ctmGetFloatArray(context, CTM_VERTICES);
    const CTMuint* idx = ctmGetIntegerArray(context, CTM_INDICES);
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array(n);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(n);
    for (CTMuint i = 0; i < n; ++i) {
        (*points)[i].set(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
        const QnGePoint& k = *kept.normals[i];
        (*normals)[i].set(float(k.x), float(k.y), float(k.z));
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setUseDisplayList(false);
    g->setUseVertexBufferObjects(true);
    g->setVertexArray(points.get());
    g->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
    colour->push_back(osg::Vec4(1, 1, 1, 1));
    g->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawElementsUInt(GL_TRIANGLES, 3 * t, idx));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g.get());
    osg::ref_ptr<osg::MatrixTransform> place =
        new osg::MatrixTransform(osg::Matrixd(placement.data()));
    place->addChild(geode.get());
    return place;
}

// The package's base matrix from its base information: "Basematrix" when it
// is not the identity, else the offset's move and turn when all four numbers
// are there.
Matrix baseMatrix(const Json::Value& info)
{
    Matrix b = identity();
    const Json::Value& numbers = info["Basematrix"];
    if (numbers.isArray() && numbers.size() == 16) {
        double n[16];
        for (Json::ArrayIndex i = 0; i < 16; ++i)
            n[i] = numbers[i].asDouble();
        b = fromColumns(n);
    }
    if (b != identity())
        return b;
    const Json::Value& offset = info["OffsetParam"];
    if (offset.isObject() && offset.isMember("BaseCoordX") && offset.isMember("BaseCoordY") &&
        offset.isMember("BaseLevel") && offset.isMember("BaseCoordAngle")) {
        const double a = offset["BaseCoordAngle"].asDouble();
        const double c = std::cos(a), s = std::sin(a);
        b = {c,
             s,
             0,
             0,
             -s,
             c,
             0,
             0,
             0,
             0,
             1,
             0,
             offset["BaseCoordX"].asDouble(),
             offset["BaseCoordY"].asDouble(),
             offset["BaseLevel"].asDouble(),
             1};
    }
    return b;
}

// The element tree's node as an item under `parent`.
void appendItem(const rapidjson::Value& node, pugi::xml_node parent, const char* parentId)
{
    const char* id = node.HasMember("Id") && node["Id"].IsString() ? node["Id"].GetString() : "";
    const char* name =
        node.HasMember("Txt") && node["Txt"].IsString() ? node["Txt"].GetString() : "";
    const bool entity = node.HasMember("IsE") && node["IsE"].IsInt() && node["IsE"].GetInt() == 1;
    pugi::xml_node item = parent.append_child("Item");
    item.append_attribute("ID") = id;
    item.append_attribute("Name") = name;
    item.append_attribute("Layer") = "其他模型";
    item.append_attribute("Type") = entity ? "Entity" : "Node";
    item.append_attribute("ParentID") = parentId;
    if (!entity && node.HasMember("Cid") && node["Cid"].IsArray())
        for (const rapidjson::Value& child : node["Cid"].GetArray())
            appendItem(child, item, id);
}

// The item-tree XML of the package's element tree.
std::string treeXml(const std::wstring& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    rapidjson::Document json;
    json.Parse(bytes.data(), bytes.size());
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    if (!json.HasParseError() && json.IsObject())
        appendItem(json, root, "");
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

// The tree's items of the XML's items below `element`; each entity item
// gives the entity of its GUID its name.
void loadItems(pugi::xml_node element, QTreeWidgetItem* parent,
               const std::unordered_map<std::string, uint32_t>& index, std::vector<Entity*>& model)
{
    for (pugi::xml_node child : element.children("Item")) {
        auto* item = new QTreeWidgetItem(parent);
        const char* name = child.attribute("Name").value();
        item->setText(0, QString::fromUtf8(name));
        item->setCheckState(0, Qt::Checked);
        if (std::strcmp(child.attribute("Type").value(), "Entity") == 0) {
            const auto found = index.find(child.attribute("ID").value());
            if (found != index.end())
                setText(model[found->second]->name, name);
        } else {
            loadItems(child, item, index, model);
        }
    }
}

struct Opened {
    std::vector<Entity*> model;
    std::vector<uint32_t> newIds;
    std::unordered_map<std::string, uint32_t> guids;
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    size_t points = 0, triangles = 0;
    std::string xml;
    vyplat::HeapRoomAhead room;
};

// The package's work after its unpacking and decoding, up to its item-tree
// XML; false when it cannot be read.
bool openPackage(std::unique_ptr<CqnPublishVNP> package, Opened& out)
{
    Json::Value info;
    if (!ReadPackageJson(package->baseInfoPath, info))
        return false;
    const Matrix base = baseMatrix(info);
    const uint32_t layer = 1;
    // The meshes to keep, with their placement, material and element.
    struct Part {
        CTMcontext context;
        Matrix placement;
        std::string mid, guid;
    };
    std::vector<Part> parts;
    size_t points = 0, triangles = 0;
    for (const Json::Value& group : package->geometryMetadata)
        for (const Json::Value& materials : group["Group"]) {
            const std::string groupMid = materials["Mid"].asString();
            for (const Json::Value& element : materials["Eles"]) {
                const Json::Value& subcid = element["Subcid"];
                if (!subcid.isObject())
                    continue;
                for (const std::string& name : subcid.getMemberNames()) {
                    const size_t dash = name.find('-'), kindDash = name.rfind('-');
                    if (dash == std::string::npos || kindDash == dash ||
                        name.substr(kindDash) == "-1")
                        continue;
                    void* context = package->FindCtmContext(
                        name.substr(0, dash),
                        uint32_t(std::stoul(name.substr(dash + 1, kindDash - dash - 1))));
                    const Json::Value& part = subcid[name];
                    const Json::Value& trs = part["Trs"];
                    Matrix m = identity();
                    if (!context || !trs.isArray() || trs.empty() ||
                        !parseTrs(trs[0].asString(), m))
                        continue;
                    const std::string mid = part["Mid"].asString();
                    parts.push_back({static_cast<CTMcontext>(context), m,
                                     mid.empty() ? groupMid : mid, element["Id"].asString()});
                    points += ctmGetInteger(parts.back().context, CTM_VERTEX_COUNT);
                    triangles += ctmGetInteger(parts.back().context, CTM_TRIANGLE_COUNT);
                }
            }
        }
    // Room for every point, normal and triangle list at one go, as the
    // reader makes it.
    QnGePoint::reserveSlots(2 * points);
    tagGeIndex3::reserveSlots(3 * triangles);
    // And room on the heap, backed on other threads, for what this thread
    // then allocates for them, as the program makes it: the entities' lists
    // (two pointers a point, three a triangle), the normal sums of a mesh,
    // the scene's float points and normals and its corners, and the driver's
    // copy of the scene's arrays.
    out.room.make(points * (16 + 24 + 2 * 24) + triangles * (24 + 2 * 12), 3);
    out.model.reserve(parts.size());
    for (const Part& part : parts) {
        auto* entity = new Entity;
        entity->layer = layer;
        keep(part.context, product(part.placement, base), *entity);
        const auto material = package->materials.find(part.mid);
        entity->colour = 0xFFF8F8;
        entity->transparency = 30;
        if (material != package->materials.end()) {
            unsigned r = 0, g = 0, b = 0;
            std::sscanf(material->second.colour.c_str(), "%2X%2X%2X", &r, &g, &b);
            entity->colour = r | g << 8 | b << 16;
            entity->transparency = uint16_t((1.0f - material->second.transparency) * 100.0f);
        }
        const uint32_t id = uint32_t(out.model.size());
        out.model.push_back(entity);
        out.guids[part.guid] = id;
        setText(entity->guid, part.guid);
        if (material != package->materials.end()) {
            entity->photo = vyplat::wideToUtf8(package->imagesFolder) + material->second.image;
            entity->photoScale = 1.0;
        }
        out.newIds.push_back(id);
        out.points += entity->points.size();
        out.triangles += entity->faces.size();
        out.scene->addChild(drawn(part.context, *entity, part.placement));
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(vyplat::toFsPath(package->propertyDbPath).c_str(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const char* const queries[] = {
            "SELECT ElementID,PropertyValue FROM stdProperty where PropertyName='EntType';",
            "SELECT COUNT(ElementID) FROM ElementProperty;",
            "SELECT ElementID, PropertyGroup, PropertyName,PropertyValue FROM ElementProperty;"};
        for (const char* query : queries) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) != SQLITE_OK)
                continue;
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto found = out.guids.find(reinterpret_cast<const char*>(
                    sqlite3_column_text(st, 0) ? sqlite3_column_text(st, 0)
                                               : reinterpret_cast<const unsigned char*>("")));
                if (found != out.guids.end() && query == queries[0])
                    setText(out.model[found->second]->typeCode,
                            reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    out.xml = treeXml(package->elementsTreePath);
    // The package's work folder goes as the reader's does.
    package.reset();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <package.vnp> <width> <height>\n", argv[0]);
        return 2;
    }
    // The heap as the program keeps it: large blocks from the heap itself,
    // kept when freed, grown 64 MiB ahead at a time, its first stretch on
    // large pages.
    vyplat::keepLargeBlocksInHeap();
    QSurfaceFormat::setDefaultFormat(lumevarqt::viewSurfaceFormat(0));
    QApplication app(argc, argv);
    // The package is unpacked and decoded on the reader's own threads while
    // the window comes up, as the viewer reads the package it starts on.
    std::unique_ptr<CqnPublishVNP> package;
    PackageStatus read = PackageStatus::eBadArchive;
    std::thread reader([&package, &read, path = vyplat::utf8ToWide(argv[1])] {
        package = std::make_unique<CqnPublishVNP>(path, 1);
        read = package->ReadPackage();
    });
    Opened opened;
    QMainWindow window;
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    auto* dock = new QDockWidget;
    dock->setWidget(tree);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    MultisampledFloorView* view = nullptr;
    view = new MultisampledFloorView([&opened, &view] {
        const osg::BoundingSphere sphere = opened.scene->getBound();
        std::fprintf(stderr,
                     "floor kept %zu points and %zu triangles, sphere %.9g %.9g %.9g %.9g, "
                     "%d samples a pixel\n",
                     opened.points, opened.triangles, sphere.center().x(), sphere.center().y(),
                     sphere.center().z(), sphere.radius(), view->samples());
        std::fflush(stderr);
        std::_Exit(0);
    });
    window.setCentralWidget(view);
    window.resize(std::atoi(argv[2]), std::atoi(argv[3]));
    window.show();
    // The view's context is made before the package is opened.
    QElapsedTimer waited;
    waited.start();
    while (!view->ready() && waited.elapsed() < 2000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);

    // The package is opened once the window is up, as the program's open
    // does, with what was read meanwhile.
    reader.join();
    if (read != PackageStatus::eOk || !openPackage(std::move(package), opened)) {
        std::fprintf(stderr, "package not read: %s\n", argv[1]);
        return 1;
    }
    pugi::xml_document doc;
    if (doc.load_string(opened.xml.c_str()))
        loadItems(doc.child("root"), tree->invisibleRootItem(), opened.guids, opened.model);
    view->setScene(opened.scene);
    app.exec();
    return 1; // the window went without a frame
}
