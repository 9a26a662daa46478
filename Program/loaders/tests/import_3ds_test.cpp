// 3D Studio files: fixtures written with lib3ds for the node hierarchy,
// pivots, material colours and damaged meshes, and the public sample files,
// whose triangles and colours are checked against what assimp reads.
#include "../3ds/ChunkCheck3ds.h"
#include "../3ds/CornerNormals.h"
#include "load_test_support.h"
#include "orvista/FormatTable.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/LoadFile.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace orvista;
using namespace std::string_literals;

namespace {

// A 3DS file built with lib3ds and saved to a path.
class Fixture3ds {
public:
    Fixture3ds() : m_file(lib3ds_file_new()) {}
    ~Fixture3ds() { lib3ds_file_free(m_file); }
    Fixture3ds(const Fixture3ds&) = delete;
    Fixture3ds& operator=(const Fixture3ds&) = delete;

    void material(const char* name, std::array<float, 3> diffuse, std::array<float, 3> specular,
                  std::array<float, 3> ambient = {{0, 0, 0}})
    {
        Lib3dsMaterial* m = lib3ds_material_new();
        std::strncpy(m->name, name, sizeof m->name - 1);
        for (int i = 0; i < 3; ++i) {
            m->diffuse[i] = diffuse[size_t(i)];
            m->specular[i] = specular[size_t(i)];
            m->ambient[i] = ambient[size_t(i)];
        }
        lib3ds_file_insert_material(m_file, m);
    }
    // Faces as vertex numbers, all of the one material ("" for none).
    void mesh(const char* name, const std::vector<std::array<float, 3>>& points,
              const std::vector<std::array<unsigned, 3>>& faces, const char* material = "")
    {
        Lib3dsMesh* m = lib3ds_mesh_new(name);
        lib3ds_mesh_new_point_list(m, Lib3dsDword(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            for (int k = 0; k < 3; ++k)
                m->pointL[i].pos[k] = points[i][size_t(k)];
        lib3ds_mesh_new_face_list(m, Lib3dsDword(faces.size()));
        for (size_t i = 0; i < faces.size(); ++i) {
            for (int k = 0; k < 3; ++k)
                m->faceL[i].points[k] = Lib3dsWord(faces[i][size_t(k)]);
            std::strncpy(m->faceL[i].material, material, sizeof m->faceL[i].material - 1);
        }
        lib3ds_file_insert_mesh(m_file, m);
    }
    // An object node at a position (no rotation, unit scale).
    void node(unsigned id, unsigned parent, const char* name, const char* instance,
              std::array<float, 3> position, std::array<float, 3> pivot = {{0, 0, 0}})
    {
        Lib3dsNode* n = lib3ds_node_new_object();
        n->node_id = Lib3dsWord(id);
        n->parent_id = Lib3dsWord(parent);
        std::strncpy(n->name, name, sizeof n->name - 1);
        Lib3dsObjectData& d = n->data.object;
        std::strncpy(d.instance, instance, sizeof d.instance - 1);
        for (int k = 0; k < 3; ++k)
            d.pivot[k] = pivot[size_t(k)];
        Lib3dsLin3Key* pos = lib3ds_lin3_key_new();
        for (int k = 0; k < 3; ++k)
            pos->value[k] = position[size_t(k)];
        lib3ds_lin3_track_insert(&d.pos_track, pos);
        Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
        scale->value[0] = scale->value[1] = scale->value[2] = 1.0f;
        lib3ds_lin3_track_insert(&d.scl_track, scale);
        Lib3dsQuatKey* rot = lib3ds_quat_key_new();
        rot->axis[2] = 1.0f;
        lib3ds_quat_track_insert(&d.rot_track, rot);
        lib3ds_file_insert_node(m_file, n);
    }
    // The file's own name, at most 12 characters.
    void name(const char* text) { std::strncpy(m_file->name, text, sizeof m_file->name - 1); }
    bool save(const std::wstring& path) const
    {
        return lib3ds_file_save(m_file, vyplat::wideToUtf8(path).c_str()) != 0;
    }

private:
    Lib3dsFile* m_file;
};

const std::vector<std::array<float, 3>> kSquare = {
    {{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};
const std::vector<std::array<unsigned, 3>> kSquareFaces = {{{0, 1, 2}}, {{0, 2, 3}}};

// The item tree in short: Type:Name of every item, children in brackets.
std::string outline(const pugi::xml_node& node)
{
    std::string out;
    for (const pugi::xml_node& item : node.children("Item")) {
        out += (out.empty() ? "" : " ") + std::string(item.attribute("Type").value()) + ":" +
               item.attribute("Name").value();
        if (item.child("Item"))
            out += "(" + outline(item) + ")";
    }
    return out;
}

std::string outline(const std::wstring& xml)
{
    pugi::xml_document doc;
    if (!doc.load_string(vyplat::wideToUtf8(xml).c_str()))
        return "not XML";
    return "root(" + outline(doc.child("root")) + ")";
}

class LoggingHost : public ShapeLoadHost {
public:
    void log(const CString& line) override { lines.push_back(line.GetString()); }
    void progress(int step, int count, const CString&) override { steps.push_back({step, count}); }
    std::vector<std::wstring> lines;
    std::vector<std::pair<int, int>> steps;
};

class Load3ds : public ScratchLoadTest {
protected:
    Load3ds() : ScratchLoadTest(L"/tmp/orv_3ds_") {}
    LoadResult load(const std::wstring& path) { return BimLoadFile().LoadFile(logging, path); }
    static std::wstring nameOf(const DbObjectId& id)
    {
        CString guid, code, name, showName, typeCode;
        if (VySpTriMesh* m = mesh(id))
            m->GetBaseProperties(guid, code, name, showName, typeCode);
        return name.GetString();
    }
    // The mesh's points where its placement puts them.
    static std::vector<QnGePoint> placedPoints(const DbObjectId& id)
    {
        std::vector<QnGePoint> out;
        VySpTriMesh* m = mesh(id);
        if (!m)
            return out;
        const QnGeMatrix placed = m->GetVyDbShapeEntityMartix();
        const auto& points = *m->Get3dPtrArrayOriginal();
        for (int i = 0; i < points.length(); ++i) {
            QnGePoint p = *points[i];
            p.transformBy(placed);
            out.push_back(p);
        }
        return out;
    }

    LoggingHost logging;
};

} // namespace

TEST_F(Load3ds, NodesGroupTheirMeshesPlacedByPivotAndPosition)
{
    Fixture3ds f;
    f.name("SCENE01");
    f.material("black_red", {{0, 0, 0}}, {{1, 0, 0}});
    f.material("green", {{0, 0.5f, 0}}, {{1, 1, 1}});
    f.mesh("box", kSquare, kSquareFaces, "black_red");
    f.mesh("tri", kSquare, {{{0, 1, 2}}});
    f.mesh("loose", kSquare, kSquareFaces, "green"); // placed by no node
    f.node(0, LIB3DS_NO_PARENT, "$$$DUMMY", "", {{0, 0, 0}});
    f.node(1, 0, "box", "", {{10, 0, 0}}, {{1, 2, 3}});
    f.node(2, 0, "tri", "", {{0, 0, 0}});
    const std::wstring path = folder + L"/model.3ds";
    ASSERT_TRUE(f.save(path));

    const LoadResult r = load(path);
    ASSERT_TRUE(r.error.empty()) << vyplat::wideToUtf8(r.error);
    ASSERT_EQ(r.ids.size(), 2u);
    EXPECT_EQ(nameOf(r.ids[0]), L"box");
    EXPECT_EQ(nameOf(r.ids[1]), L"tri");
    // Black diffuse gives the specular red; no material the default.
    EXPECT_EQ(mesh(r.ids[0])->GetEntColor(), 0x0000FFul);
    EXPECT_EQ(mesh(r.ids[1])->GetEntColor(), 0xFFF8F8ul);
    for (const DbObjectId& id : r.ids)
        EXPECT_EQ(layerOf(id), L"其他模型");
    // Every face keeps three points of its own, moved by the node's position
    // less its pivot.
    const std::vector<QnGePoint> box = placedPoints(r.ids[0]);
    ASSERT_EQ(box.size(), 6u);
    EXPECT_EQ(mesh(r.ids[0])->FaceIndexArray().length(), 2);
    const QnGePoint expected[] = {{9, -2, -3}, {10, -2, -3}, {10, -1, -3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box[size_t(i)].x, expected[i].x, 1e-6) << i;
        EXPECT_NEAR(box[size_t(i)].y, expected[i].y, 1e-6) << i;
        EXPECT_NEAR(box[size_t(i)].z, expected[i].z, 1e-6) << i;
    }

    // Three nodes: the progress counts each of them.
    ASSERT_FALSE(logging.steps.empty());
    EXPECT_EQ(logging.steps.front(), (std::pair<int, int>{0, 3}));
    EXPECT_EQ(logging.steps.back(), (std::pair<int, int>{3, 3}));

    // The dummy node is a group without a name; the meshes stand in it.
    EXPECT_EQ(outline(r.xml), "root(Node:(Entity:box Entity:tri))");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(vyplat::wideToUtf8(r.xml).c_str()));
    const pugi::xml_node root = doc.child("root");
    EXPECT_STREQ(root.attribute("Layer").value(), "其他模型");
    // The group is named by the file's own name, not by the file on disk.
    EXPECT_STREQ(root.attribute("Name").value(), "SCENE01");
    const pugi::xml_node dummy = root.child("Item");
    EXPECT_STREQ(dummy.attribute("ParentID").value(), root.attribute("ID").value());
    const pugi::xml_node boxItem = dummy.child("Item");
    EXPECT_STREQ(boxItem.attribute("ParentID").value(), dummy.attribute("ID").value());
    EXPECT_EQ(vyplat::utf8ToWide(boxItem.attribute("ID").value()), guidOf(r.ids[0]));
    EXPECT_STREQ(boxItem.attribute("Layer").value(), "其他模型");
}

TEST_F(Load3ds, WithoutNodesEveryMeshUnderTheRootAndDamagedMeshesLogged)
{
    Fixture3ds f;
    f.material("blue", {{0, 0, 1}}, {{1, 1, 1}});
    f.mesh("a", kSquare, kSquareFaces, "blue");
    f.mesh("out_of_range", kSquare, {{{0, 1, 4}}});
    f.mesh("no_faces", kSquare, {});
    f.mesh("b", kSquare, {{{0, 1, 2}}});
    const std::wstring path = folder + L"/meshes.3ds";
    ASSERT_TRUE(f.save(path));

    const LoadResult r = load(path);
    ASSERT_EQ(r.ids.size(), 2u) << vyplat::wideToUtf8(r.error);
    EXPECT_EQ(mesh(r.ids[0])->GetEntColor(), 0xFF0000ul);
    EXPECT_EQ(outline(r.xml), "root(Entity:a Entity:b)");
    // A step for every mesh, placed or not.
    EXPECT_EQ(logging.steps.front(), (std::pair<int, int>{0, 4}));
    EXPECT_EQ(logging.steps.back(), (std::pair<int, int>{4, 4}));
    ASSERT_EQ(logging.lines.size(), 1u);
    EXPECT_NE(logging.lines[0].find(L" 2 "), std::wstring::npos)
        << vyplat::wideToUtf8(logging.lines[0]);

    // A file of meshes that are all damaged adds nothing and says so; so does
    // a file that is no 3DS file.
    Fixture3ds damaged;
    damaged.mesh("bad", kSquare, {{{0, 9, 2}}});
    ASSERT_TRUE(damaged.save(folder + L"/damaged.3ds"));
    const size_t before = ModelSpaceEntities().size();
    for (const std::wstring& bad : {folder + L"/damaged.3ds", folder + L"/missing.3ds"}) {
        const LoadResult none = load(bad);
        EXPECT_TRUE(none.ids.empty());
        EXPECT_TRUE(none.xml.empty());
        EXPECT_FALSE(none.error.empty());
    }
    ASSERT_TRUE(vyplat::writeFileAtomically(folder + L"/text.3ds", "not a 3ds file at all"));
    EXPECT_FALSE(load(folder + L"/text.3ds").error.empty());
    EXPECT_EQ(ModelSpaceEntities().size(), before);
}

namespace {

// What assimp reads of a file: the triangles every node places and the
// diffuse colours of their materials, as the importer's colour values.
struct AssimpView {
    size_t triangles = 0;
    std::set<unsigned long> colours;
};

unsigned long colourValue(const aiColor3D& c)
{
    unsigned long v = 0;
    const float rgb[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        v |= (static_cast<unsigned long>(static_cast<int64_t>(double(rgb[i]) * 255.0)) & 0xFF)
             << (8 * i);
    return v;
}

void collect(const aiScene* scene, const aiNode* node, AssimpView& view)
{
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const aiMesh* m = scene->mMeshes[node->mMeshes[i]];
        for (unsigned f = 0; f < m->mNumFaces; ++f)
            view.triangles += m->mFaces[f].mNumIndices == 3;
        aiColor3D diffuse;
        if (scene->mMaterials[m->mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) ==
            aiReturn_SUCCESS)
            view.colours.insert(colourValue(diffuse));
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        collect(scene, node->mChildren[i], view);
}

} // namespace

TEST_F(Load3ds, PublicSamplesGiveTheTrianglesAndColoursAssimpReads)
{
    const std::wstring samples = L"/usr/share/assimp/models/3DS/";
    if (!vyplat::isFolder(samples))
        GTEST_SKIP() << "the public 3DS samples (assimp-testmodels) are not installed";
    for (const wchar_t* name :
         {L"test1.3ds", L"fels.3ds", L"cube_with_diffuse_texture.3DS", L"cubes_with_alpha.3DS"}) {
        const std::wstring path = samples + name;
        SCOPED_TRACE(vyplat::wideToUtf8(name));
        if (!vyplat::pathExists(path)) {
            std::printf("skipped %s: not installed\n", vyplat::wideToUtf8(name).c_str());
            continue;
        }
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(vyplat::wideToUtf8(path), 0);
        ASSERT_NE(scene, nullptr);
        AssimpView expected;
        collect(scene, scene->mRootNode, expected);

        eraseAll();
        const LoadResult r = load(path);
        ASSERT_TRUE(r.error.empty()) << vyplat::wideToUtf8(r.error);
        size_t triangles = 0;
        std::set<unsigned long> colours;
        for (const DbObjectId& id : r.ids) {
            VySpTriMesh* m = mesh(id);
            ASSERT_NE(m, nullptr);
            triangles += size_t(m->FaceIndexArray().length());
            colours.insert(m->GetEntColor());
        }
        EXPECT_EQ(triangles, expected.triangles);
        EXPECT_EQ(colours, expected.colours);
    }
}

TEST(CornerNormals, AsLibrary3dsComputesThem)
{
    // The public samples, where installed, and a mesh whose faces share
    // groups in part: a fan of four faces about one vertex in groups 1, 1|2,
    // 2 and none.
    std::vector<std::string> files;
    for (const char* name : {"test1.3ds", "fels.3ds", "cube_with_diffuse_texture.3DS",
                             "cubes_with_alpha.3DS", "RotatingCube.3DS", "CameraRollAnim.3ds"}) {
        const std::string path = std::string("/usr/share/assimp/models/3DS/") + name;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            files.push_back(path);
        }
    }
    Lib3dsFile* fan = lib3ds_file_new();
    Lib3dsMesh* m = lib3ds_mesh_new("fan");
    lib3ds_mesh_new_point_list(m, 6);
    const float points[6][3] = {{0, 0, 0},        {1, 0, 0.2f}, {0.5f, 1, 0},
                                {-0.5f, 1, 0.4f}, {-1, 0, 0},   {0, -1, 0.3f}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k)
            m->pointL[i].pos[k] = points[i][k];
    lib3ds_mesh_new_face_list(m, 4);
    const Lib3dsWord faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
    const Lib3dsDword groups[4] = {1, 3, 2, 0};
    for (int f = 0; f < 4; ++f) {
        std::memcpy(m->faceL[f].points, faces[f], sizeof faces[f]);
        m->faceL[f].smoothing = groups[f];
        // The face normals as a read gives them.
        float u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = points[faces[f][1]][k] - points[faces[f][0]][k];
            v[k] = points[faces[f][2]][k] - points[faces[f][0]][k];
        }
        float* n = m->faceL[f].normal;
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k)
            n[k] /= length;
    }
    lib3ds_file_insert_mesh(fan, m);

    std::vector<Lib3dsFile*> read;
    for (const std::string& path : files)
        read.push_back(lib3ds_file_load(path.c_str()));
    read.push_back(fan);
    size_t corners = 0;
    for (Lib3dsFile* file : read) {
        ASSERT_NE(file, nullptr);
        for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
            std::vector<float> ours, theirs(size_t(mesh->faces) * 9);
            CornerNormals(*mesh, ours);
            lib3ds_mesh_calculate_normals(mesh, reinterpret_cast<Lib3dsVector*>(theirs.data()));
            ASSERT_EQ(ours.size(), theirs.size());
            for (size_t i = 0; i < ours.size(); ++i)
                ASSERT_NEAR(ours[i], theirs[i], 1e-5) << mesh->name << " value " << i;
            corners += ours.size() / 3;
        }
        lib3ds_file_free(file);
    }
    EXPECT_GE(corners, 12u);
}

namespace {

// 3DS bytes built chunk by chunk, for files lib3ds would not write.
std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string chunk3ds(unsigned id, const std::string& body)
{
    return le16(id) + le32(uint32_t(body.size() + 6)) + body;
}
std::string name3ds(const char* text) { return std::string(text) + '\0'; }
std::string float3ds(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return le32(bits);
}

// The parts of a small file: a red material, a named triangle mesh using it
// and a node placing the mesh; every part can be replaced.
struct Parts3ds {
    std::string material =
        chunk3ds(LIB3DS_MAT_ENTRY,
                 chunk3ds(LIB3DS_MAT_NAME, name3ds("red")) +
                     chunk3ds(LIB3DS_MAT_DIFFUSE, chunk3ds(LIB3DS_COLOR_24, "\xFF\x00\x00"s)));
    std::string points =
        chunk3ds(LIB3DS_POINT_ARRAY, le16(3) + float3ds(0) + float3ds(0) + float3ds(0) +
                                         float3ds(1) + float3ds(0) + float3ds(0) + float3ds(0) +
                                         float3ds(1) + float3ds(0));
    std::string faceList = le16(1) + le16(0) + le16(1) + le16(2) + le16(7);
    std::string groups = chunk3ds(LIB3DS_MSH_MAT_GROUP, name3ds("red") + le16(1) + le16(0));
    std::string track =
        chunk3ds(LIB3DS_POS_TRACK_TAG, le16(0) + le32(0) + le32(0) + le32(1) + le32(0) + le16(0) +
                                           float3ds(5) + float3ds(0) + float3ds(0));
    std::string nodeHeader =
        chunk3ds(LIB3DS_NODE_HDR, name3ds("a") + le16(0) + le16(0) + le16(0xFFFF));
    std::string extraMesh; // a second named object, when given
    std::string moreNodes; // after the node placing "a"
    bool nodes = true;     // without nodes every mesh is read

    std::string mesh(const char* name) const
    {
        return chunk3ds(LIB3DS_NAMED_OBJECT,
                        name3ds(name) +
                            chunk3ds(LIB3DS_N_TRI_OBJECT,
                                     points + chunk3ds(LIB3DS_FACE_ARRAY, faceList + groups)));
    }
    std::string file() const
    {
        const std::string data = chunk3ds(LIB3DS_MDATA, material + mesh("a") + extraMesh);
        if (!nodes)
            return chunk3ds(LIB3DS_M3DMAGIC, data);
        return chunk3ds(
            LIB3DS_M3DMAGIC,
            data + chunk3ds(LIB3DS_KFDATA,
                            chunk3ds(LIB3DS_OBJECT_NODE_TAG, nodeHeader + track) + moreNodes));
    }
};

} // namespace

// Files that lib3ds would walk forever, write or read beyond its lists for,
// or recurse on without end are refused before it reads them, with the
// reason; meshes whose indices name what is missing are left out.
TEST_F(Load3ds, DamagedChunksAreRefusedBeforeTheLibraryReadsThem)
{
    const auto save = [&](const std::string& bytes) {
        const std::wstring path = folder + L"/crafted.3ds";
        EXPECT_TRUE(vyplat::writeFileAtomically(path, bytes));
        return path;
    };

    // The crafted file as it stands is read: one red triangle.
    {
        const LoadResult r = load(save(Parts3ds().file()));
        ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
        EXPECT_EQ(nameOf(r.ids[0]), L"a");
        EXPECT_EQ(mesh(r.ids[0])->GetEntColor(), 0x0000FFul);
    }

    struct Case {
        const char* what;
        std::function<void(Parts3ds&)> change;
        std::string file = {}; // instead of the parts, when given
    };
    const Parts3ds good;
    const std::string whole = good.file();
    const std::vector<Case> refused = {
        // lib3ds steps through a list by the chunks' lengths: one of 0 never
        // moves on.
        {"a chunk of length 0 in a material",
         [](Parts3ds& p) {
             p.material = chunk3ds(LIB3DS_MAT_ENTRY, chunk3ds(LIB3DS_MAT_NAME, name3ds("red")) +
                                                         le16(LIB3DS_MAT_SHADING) + le32(0));
         }},
        {"a chunk of length 5",
         [](Parts3ds& p) { p.groups += le16(LIB3DS_SMOOTH_GROUP) + le32(5) + "\0\0\0\0"s; }},
        {"a chunk longer than the chunk holding it",
         [](Parts3ds& p) {
             p.material =
                 chunk3ds(LIB3DS_MAT_ENTRY, le16(LIB3DS_MAT_NAME) + le32(4000) + name3ds("red"));
         }},
        {"the file cut short", nullptr, whole.substr(0, whole.size() - 7)},
        {"an outer chunk longer than the file", nullptr,
         le16(LIB3DS_M3DMAGIC) + le32(uint32_t(whole.size() + 100)) + whole.substr(6)},
        {"no 3DS file", nullptr, "not a 3ds file at all"},
        {"more points than the chunk holds",
         [](Parts3ds& p) { p.points.replace(6, 2, le16(0xFFFF)); }},
        {"more faces than the chunk holds",
         [](Parts3ds& p) { p.faceList.replace(0, 2, le16(40000)); }},
        {"more material group faces than the chunk holds",
         [](Parts3ds& p) {
             p.groups = chunk3ds(LIB3DS_MSH_MAT_GROUP, name3ds("red") + le16(900));
         }},
        {"a smoothing group list shorter than the faces",
         [](Parts3ds& p) { p.groups += chunk3ds(LIB3DS_SMOOTH_GROUP, ""); }},
        {"more animation keys than the track holds",
         [](Parts3ds& p) { p.track.replace(6 + 10, 4, le32(0x7FFFFFFF)); }},
        // lib3ds hangs the node below itself again and again.
        {"a node that is its own parent",
         [](Parts3ds& p) {
             p.nodeHeader = chunk3ds(LIB3DS_NODE_HDR, name3ds("a") + le16(0) + le16(0) + le16(0));
         }},
        {"a node whose id names itself as parent",
         [](Parts3ds& p) {
             p.nodeHeader = chunk3ds(LIB3DS_NODE_ID, le16(7)) +
                            chunk3ds(LIB3DS_NODE_HDR, name3ds("a") + le16(0) + le16(0) + le16(7));
         }},
        {"a node without a header, so of parent 0, numbered 0",
         [](Parts3ds& p) { p.nodeHeader = chunk3ds(LIB3DS_NODE_ID, le16(0)); }},
        // lib3ds walks the hierarchy by recursion.
        {"a hierarchy of nodes 1001 deep",
         [](Parts3ds& p) {
             for (unsigned i = 1; i <= 1000; ++i)
                 p.moreNodes += chunk3ds(
                     LIB3DS_OBJECT_NODE_TAG,
                     chunk3ds(LIB3DS_NODE_HDR, name3ds("n") + le16(0) + le16(0) + le16(i - 1)));
         }},
        // lib3ds keeps them in lists sorted by name: its time grows with the
        // square of their number.
        {"20001 named objects",
         [](Parts3ds& p) {
             for (int i = 0; i < 20000; ++i)
                 p.extraMesh += chunk3ds(LIB3DS_NAMED_OBJECT,
                                         name3ds("x") + chunk3ds(LIB3DS_N_TRI_OBJECT, ""));
         }},
        {"10001 nodes",
         [](Parts3ds& p) {
             for (int i = 0; i < 10000; ++i)
                 p.moreNodes += chunk3ds(
                     LIB3DS_OBJECT_NODE_TAG,
                     chunk3ds(LIB3DS_NODE_HDR, name3ds("n") + le16(0) + le16(0) + le16(0xFFFF)));
         }},
        {"an object name without its end",
         [](Parts3ds& p) { p.extraMesh = chunk3ds(LIB3DS_NAMED_OBJECT, std::string(80, 'x')); }},
    };
    const size_t before = ModelSpaceEntities().size();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        Parts3ds p;
        if (c.change)
            c.change(p);
        const LoadResult r = load(save(c.file.empty() ? p.file() : c.file));
        EXPECT_TRUE(r.ids.empty());
        EXPECT_NE(r.error.find(L"3DS"), std::wstring::npos) << vyplat::wideToUtf8(r.error);
    }
    EXPECT_EQ(ModelSpaceEntities().size(), before);

    // A face naming a missing vertex, faces without any vertices, or a
    // material group naming a missing face: that mesh is left out and
    // counted, the good one is read.
    const std::vector<Case> damaged = {
        {"a face naming a missing vertex",
         [](Parts3ds& p) { p.faceList = le16(1) + le16(0) + le16(3) + le16(2) + le16(7); }},
        {"faces without vertices", [](Parts3ds& p) { p.points.clear(); }},
        {"a material group naming a missing face",
         [](Parts3ds& p) {
             p.groups = chunk3ds(LIB3DS_MSH_MAT_GROUP, name3ds("red") + le16(1) + le16(5000));
         }},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        logging.lines.clear();
        Parts3ds p;
        c.change(p);
        p.extraMesh = Parts3ds().mesh("b");
        p.nodes = false;
        const LoadResult r = load(save(p.file()));
        ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
        EXPECT_EQ(nameOf(r.ids[0]), L"b");
        ASSERT_EQ(logging.lines.size(), 1u);
        EXPECT_NE(logging.lines[0].find(L" 1 "), std::wstring::npos)
            << vyplat::wideToUtf8(logging.lines[0]);
    }
}

// lib3ds 1.3 keeps a 128-byte text of the chunks it is inside, two
// characters for each, for the whole process; a read it gives up on
// part-way leaves those of the chunks it was inside there, and the process
// ends once the text is full. Files it would give up on (a track read past
// the end of the file, names that do not fit lib3ds's fields for them) are
// refused, each one as often as it is read, and a sound file is read after
// them all.
TEST(Check3ds, FilesTheLibraryWouldGiveUpOnAreRefusedAsOftenAsTheyAreRead)
{
    const std::string tooLong = std::string(80, 'x') + '\0';
    std::string fourFloats;
    for (int i = 0; i < 4; ++i)
        fourFloats += float3ds(0);
    struct Case {
        const char* what;
        std::function<void(Parts3ds&)> change;
    };
    const std::vector<Case> cases = {
        {"a track key whose spline values run past the end of the file",
         [](Parts3ds& p) {
             p.track = chunk3ds(LIB3DS_POS_TRACK_TAG, le16(0) + le32(0) + le32(0) + le32(1) +
                                                          le32(0) + le16(0x1F) + float3ds(5) +
                                                          float3ds(0) + float3ds(0));
         }},
        {"a morph key naming an object longer than its field",
         [](Parts3ds& p) {
             p.track =
                 chunk3ds(LIB3DS_MORPH_TRACK_TAG, le16(0) + le32(0) + le32(0) + le32(1) + le32(0) +
                                                      le16(0) + name3ds("abcdefghijklmnop"));
         }},
        {"a material name longer than its field",
         [&](Parts3ds& p) {
             p.material = chunk3ds(LIB3DS_MAT_ENTRY, chunk3ds(LIB3DS_MAT_NAME, tooLong));
         }},
        {"a texture map's picture name longer than its field",
         [&](Parts3ds& p) {
             p.material =
                 chunk3ds(LIB3DS_MAT_ENTRY,
                          chunk3ds(LIB3DS_MAT_NAME, name3ds("red")) +
                              chunk3ds(LIB3DS_MAT_TEXMAP, chunk3ds(LIB3DS_MAT_MAPNAME, tooLong)));
         }},
        {"an animation file name longer than its field",
         [](Parts3ds& p) {
             p.moreNodes =
                 chunk3ds(LIB3DS_KFHDR, le16(5) + name3ds("twenty-letters-long") + le32(9));
         }},
        {"an instance name longer than its field",
         [&](Parts3ds& p) { p.nodeHeader += chunk3ds(LIB3DS_INSTANCE_NAME, tooLong); }},
        {"a background picture name longer than its field",
         [&](Parts3ds& p) { p.extraMesh = chunk3ds(LIB3DS_BIT_MAP, tooLong); }},
        {"a spotlight's projector name longer than its field",
         [&](Parts3ds& p) {
             p.extraMesh = chunk3ds(
                 LIB3DS_NAMED_OBJECT,
                 name3ds("lamp") +
                     chunk3ds(LIB3DS_N_DIRECT_LIGHT,
                              float3ds(0) + float3ds(0) + float3ds(0) +
                                  chunk3ds(LIB3DS_DL_SPOTLIGHT,
                                           fourFloats + float3ds(0) +
                                               chunk3ds(LIB3DS_DL_SPOT_PROJECTOR, tooLong))));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parts3ds p;
        c.change(p);
        const std::string bytes = p.file();
        for (int i = 0; i < 100; ++i) {
            std::wstring error;
            ASSERT_FALSE(Read3dsBytes(bytes, error));
            // Refused for what it is, not for what earlier files did.
            ASSERT_EQ(error.find(L"文件不是可读的 3DS 文件："), 0u) << vyplat::wideToUtf8(error);
        }
    }
    std::wstring error;
    EXPECT_TRUE(Read3dsBytes(Parts3ds().file(), error)) << vyplat::wideToUtf8(error);
}

// Every file one mutation away from a good one: cut short anywhere, any bit
// flipped, any chunk length set to a telling value. Each is refused with a
// reason or read into meshes whose faces name their own vertices; none
// faults or hangs.
TEST(Check3ds, MutantsOfAGoodFileAreReadOrRefused)
{
    Parts3ds withNodes, without;
    without.nodes = false;
    without.extraMesh = Parts3ds().mesh("b");
    size_t read = 0, refused = 0;
    const auto attempt = [&](const std::string& bytes) {
        std::wstring error;
        const Lib3dsFilePtr file = Read3dsBytes(bytes, error);
        if (!file) {
            ++refused;
            EXPECT_FALSE(error.empty());
            return;
        }
        ++read;
        for (Lib3dsMesh* m = file->meshes; m; m = m->next)
            for (Lib3dsDword i = 0; i < m->faces; ++i)
                for (Lib3dsWord v : m->faceL[i].points)
                    ASSERT_LT(v, m->points);
        lib3ds_file_eval(file.get(), 0.0f);
    };
    for (const std::string& good : {withNodes.file(), without.file()}) {
        for (size_t n = 0; n < good.size(); ++n)
            attempt(good.substr(0, n));
        for (size_t bit = 0; bit < good.size() * 8; ++bit) {
            std::string b = good;
            b[bit / 8] = char(b[bit / 8] ^ (1 << (bit % 8)));
            attempt(b);
        }
        // A chunk length lies after each id; try every place as one.
        for (size_t at = 2; at + 4 <= good.size(); ++at)
            for (uint32_t length : {0u, 1u, 5u, 6u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                std::string b = good;
                b.replace(at, 4, le32(length));
                attempt(b);
            }
    }
    // Both kinds happened: the mutants are no mere noise.
    EXPECT_GT(read, 100u);
    EXPECT_GT(refused, 100u);
}
