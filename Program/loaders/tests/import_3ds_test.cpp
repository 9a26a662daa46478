// 3D Studio files: fixtures written with lib3ds for the node hierarchy,
// pivots, material colours and damaged meshes, and the public sample files,
// whose triangles and colours are checked against what assimp reads.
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
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace orvista;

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

class LoggingHost : public GeoShapeHost {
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
    FILE* text = std::fopen(vyplat::wideToUtf8(folder + L"/text.3ds").c_str(), "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("not a 3ds file at all", text);
    std::fclose(text);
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
