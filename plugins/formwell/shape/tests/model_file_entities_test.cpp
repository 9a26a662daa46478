// Model-file entities: the public sample models of assimp's test set are
// loaded through a world geometry that reads 3DS with lib3ds and other
// formats with assimp; triangle counts are checked against assimp's own
// reading; records are written field by field, saved databases draw
// without the files, and hostile records are refused.
#include "FormwellModule.h"
#include "FormwellShapes.h"
#include "VyDbAppend.h"
#include "formwell_test_support.h"
#include "shape_recording_geometry.h"
#include "vyplat/Text.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Root of the installed sample models, read in place or copied into the test's own folder first.
// Nothing in these tests writes below it.
const fs::path kModels = "/usr/share/assimp/models";

// The macro is a bare `if` in front of GTEST_SKIP, which returns from the function it stands in.
// It therefore belongs directly in a test body, not in a helper, and before the first use of the
// sample. Whatever ran before it still counts, but the test is then reported as skipped.
#define REQUIRE_MODEL(path)                                                                        \
    if (!fs::exists(path))                                                                         \
    GTEST_SKIP() << "sample model " << (path) << " is not installed (package assimp-testmodels)"

std::vector<uint8_t> fileBytes(const fs::path& p)
{
    // A file that cannot be opened gives an empty vector, not an error. Two missing files would
    // thus compare equal, so tests check that the sample exists before they compare bytes.
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Triangles of a file as assimp reads it (polygons split into triangles).
long assimpTriangles(const fs::path& p)
{
    // The importer owns the scene, which is gone when this function returns, so only the count
    // leaves it. A file assimp cannot read gives -1, which keeps it apart from a readable file
    // without triangles, which gives 0.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(p.string(), aiProcess_Triangulate);
    if (!scene)
        return -1;
    long n = 0;
    // Triangulation splits polygons but leaves points and lines as faces of one or two indices, so
    // only faces with exactly three are counted. A quad arrives here as two faces and adds 2.
    // Meshes are counted once each, however many scene nodes refer to them.
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        for (unsigned f = 0; f < scene->mMeshes[i]->mNumFaces; ++f)
            n += scene->mMeshes[i]->mFaces[f].mNumIndices == 3 ? 1 : 0;
    return n;
}

// lib3ds reading from memory.
struct MemoryIo {
    // The bytes are borrowed: the buffer must outlive the lib3ds calls that read through this
    // struct. The callbacks below keep `pos` between 0 and `size`.
    const uint8_t* data;
    long size;
    long pos = 0;
};
Lib3dsBool ioError(void*) { return LIB3DS_FALSE; }
// Moves the position only when the target lies within the buffer, and otherwise returns -1 and
// leaves it alone. With size 100 and position 40, a move of -50 from the current place would give
// -10 and is refused. A move of +60 gives 100, the very end, which is allowed; the next read then
// returns 0 bytes.
long ioSeek(void* self, long offset, Lib3dsIoSeek origin)
{
    auto* m = static_cast<MemoryIo*>(self);
    long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? m->pos : m->size;
    if (base + offset < 0 || base + offset > m->size)
        return -1;
    m->pos = base + offset;
    return 0;
}
long ioTell(void* self) { return static_cast<MemoryIo*>(self)->pos; }
size_t ioRead(void* self, void* buffer, size_t size)
{
    auto* m = static_cast<MemoryIo*>(self);
    // Shortens the request to what is left. Since ioSeek never lets the position pass the size,
    // the difference cannot be negative and the cast to an unsigned type cannot turn it into a
    // huge number.
    const size_t n = std::min<size_t>(size, static_cast<size_t>(m->size - m->pos));
    std::memcpy(buffer, m->data + m->pos, n);
    m->pos += static_cast<long>(n);
    return n;
}
// The source is read-only, so a write reports that no bytes were taken.
size_t ioWrite(void*, const void*, size_t) { return 0; }

struct Model3ds {
    // Stays -1 when the bytes do not parse as 3DS; a file that parses but holds no faces gives 0.
    // take3ds relies on this difference to tell failure from an empty model.
    long triangles = -1;
    std::vector<std::string> textures;
};

Model3ds read3ds(const uint8_t* data, size_t size)
{
    Model3ds out;
    // lib3ds keeps a pointer to this local as the `self` of the callbacks, so the io object has to
    // be freed before the function ends.
    MemoryIo mem{data, static_cast<long>(size)};
    Lib3dsIo* io = lib3ds_io_new(&mem, ioError, ioSeek, ioTell, ioRead, ioWrite);
    Lib3dsFile* file = lib3ds_file_new();
    if (lib3ds_file_read(file, io)) {
        out.triangles = 0;
        for (Lib3dsMesh* m = file->meshes; m; m = m->next)
            out.triangles += m->faces;
        // Only the first texture map of each material is looked at, and materials without one have
        // an empty name. The names are copied into strings here because lib3ds_file_free below
        // releases the materials that hold them.
        for (Lib3dsMaterial* m = file->materials; m; m = m->next)
            if (m->texture1_map.name[0])
                out.textures.push_back(m->texture1_map.name);
    }
    lib3ds_file_free(file);
    lib3ds_io_free(io);
    return out;
}

// A file of the folder whose name matches without regard to case.
fs::path findInFolder(const fs::path& folder, const std::string& name)
{
    auto lower = [](std::string s) {
        // tolower is defined only for values of unsigned char and EOF. The cast keeps bytes above
        // 127, which are negative where char is signed, within that range.
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // With the error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception, and the function then returns an empty path, which callers take as not found.
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (lower(e.path().filename().string()) == lower(name))
            return e.path();
    return {};
}

// The graphics module's model loading, as far as the entities rely on it:
// sizes and bytes of files, 3DS models from bytes (lib3ds), other models
// by path (assimp), model nodes as text streams.
class ModelGeometry : public ShapeRecordingGeometry {
public:
    // Stands in for a loaded scene node. The triangle count is all it carries, which is enough to
    // tell whether the right model came back after a save.
    struct Node {
        long triangles;
    };
    // Owns each node handed out as a raw pointer. The nodes live on the heap, so their addresses
    // stay valid when the vector grows, and they are kept as long as the fixture. Entities that
    // still hold a node pointer can thus pass it back to addModelNode.
    std::vector<std::unique_ptr<Node>> nodes;
    // Count of the model most recently loaded or attached. Tests set it to -1 before a draw, so a
    // right value afterwards proves that this draw brought the model in.
    long lastTriangles = -1;
    std::vector<std::string> lastTextures;
    fs::path lastFolder;
    int removed = 0;

    // A missing file is reported through the length, as the largest size_t value, while the result
    // stays 1. The caller has to look at the length to find out; an empty file gives 0.
    int getFileSize(const wchar_t* path, size_t& length) override
    {
        std::error_code ec;
        const auto size = fs::file_size(fs::path(path), ec);
        length = ec ? static_cast<size_t>(-1) : static_cast<size_t>(size);
        return 1;
    }
    // On entry `length` is the room in the buffer, on return the number of bytes actually read.
    // The bytes are parsed in the same call, so the result is 0 for a file that is no 3DS model
    // even though the buffer was filled. The folder is remembered for collectTextureFiles, which
    // must therefore come after this call.
    int readFileToBuffer(const wchar_t* path, size_t& length, unsigned char* buffer) override
    {
        std::ifstream in(fs::path(path), std::ios::binary);
        in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(length));
        length = static_cast<size_t>(in.gcount());
        lastFolder = fs::path(path).parent_path();
        return take3ds(buffer, length);
    }
    // Parses the bytes and records the call with the byte count, the texture count and the first
    // texture name, so a test can see what the entity passed on without looking at a file. The
    // node returned is the one take3ds has just added.
    void* load3dsFromBuffer(const wchar_t*, size_t length, const unsigned char* bytes,
                            unsigned char**, const size_t*, const wchar_t** names,
                            int32_t count) override
    {
        take3ds(bytes, length);
        drawn.push_back({"load3dsFromBuffer",
                         {double(length), double(count)},
                         count > 0 && names[0] ? vyplat::wideToUtf8(names[0]) : "",
                         {}});
        return nodes.back().get();
    }
    // `count` goes in as the number of slots in the arrays and comes back as the number filled.
    // The texture names and the folder to search are those left by the last readFileToBuffer, so
    // the order of the two calls matters.
    int collectTextureFiles(int32_t& count, unsigned char** data, size_t* sizes, wchar_t** names,
                            size_t* nameSizes) override
    {
        const int32_t capacity = count;
        count = 0;
        for (const std::string& t : lastTextures) {
            const fs::path file = findInFolder(lastFolder, t);
            // A texture that is not beside the model is passed over without an error, and once the
            // slots are full the rest are dropped. Filled slots stay contiguous because `count`
            // moves on only after a texture has been stored.
            if (file.empty() || count >= capacity)
                continue;
            const std::vector<uint8_t> bytes = fileBytes(file);
            // Allocated with acdbAlloc because the buffers pass to the caller, who gives them back
            // through freeBufferArray, which uses acdbFree. Memory from new or malloc would not
            // match.
            data[count] = static_cast<unsigned char*>(acdbAlloc(bytes.size()));
            std::memcpy(data[count], bytes.data(), bytes.size());
            sizes[count] = bytes.size();
            const std::wstring name = file.filename().wstring();
            names[count] = static_cast<wchar_t*>(acdbAlloc((name.size() + 1) * sizeof(wchar_t)));
            std::wcscpy(names[count], name.c_str());
            // Counted in characters with the closing zero included: "test.png" gives 9. The first
            // test finds that zero at the end of the name the entity keeps.
            nameSizes[count] = name.size() + 1;
            ++count;
        }
        return 1;
    }
    int removeNode() override
    {
        ++removed;
        return 1;
    }
    // Returns null when assimp cannot read the path, and then adds no node. No draw call is
    // recorded here, so what a test sees in the list comes from later calls.
    void* loadModelFile(const wchar_t* path) override
    {
        lastTriangles = assimpTriangles(fs::path(path));
        if (lastTriangles < 0)
            return nullptr;
        nodes.push_back(std::make_unique<Node>(Node{lastTriangles}));
        return nodes.back().get();
    }
    // Writes the node as text, for example "osgt triangles 12" for 12 triangles, 17 bytes without
    // a closing zero. The text depends on the count alone, so a node that is saved, loaded and
    // saved again gives the same bytes. The buffer belongs to the caller.
    unsigned char* saveModelToBuffer(void* node, size_t& length) override
    {
        const std::string text =
            "osgt triangles " + std::to_string(static_cast<Node*>(node)->triangles);
        length = text.size();
        auto* bytes = static_cast<unsigned char*>(acdbAlloc(length));
        std::memcpy(bytes, text.data(), length);
        return bytes;
    }
    // Each slot is set to null after it is freed, so no pointer to released memory stays in the
    // caller's array.
    void freeBufferArray(unsigned char** buffers, int32_t count) override
    {
        for (int32_t i = 0; i < count; ++i) {
            acdbFree(buffers[i]);
            buffers[i] = nullptr;
        }
    }
    // The counterpart of saveModelToBuffer: it reads the count back from the text after the fixed
    // head. Data that does not start with the head is refused with null before a node is made or a
    // call recorded.
    void* loadModelFromBuffer(const unsigned char* data, size_t length) override
    {
        const std::string text(reinterpret_cast<const char*>(data), length);
        const std::string head = "osgt triangles ";
        if (text.compare(0, head.size(), head) != 0)
            return nullptr;
        lastTriangles = std::stol(text.substr(head.size()));
        nodes.push_back(std::make_unique<Node>(Node{lastTriangles}));
        drawn.push_back({"loadModelFromBuffer", {double(length)}, "", {}});
        return nodes.back().get();
    }
    // Attaches a node that is loaded already. No new node is made, and the recorded name is what
    // tells a redraw from a fresh load.
    int addModelNode(void* node) override
    {
        lastTriangles = static_cast<Node*>(node)->triangles;
        drawn.push_back({"addModelNode", {}, "", {}});
        return 1;
    }
    // Reads the file only to learn its triangle count. The recorded call and `lastTriangles` are
    // the results that tests look at; no node is handed out.
    void* loadDxf(const wchar_t* path) override
    {
        lastTriangles = assimpTriangles(fs::path(path));
        drawn.push_back({"loadDxf", {}, vyplat::wideToUtf8(path), {}});
        return nullptr;
    }
    // Records position, rotation vector and scale as nine numbers in that order. The file is not
    // opened, so a test may use a path that does not exist.
    void* loadDxfWithPose(const wchar_t* path, const QnGePoint& p, const QnGeVector& r,
                          const QnGeVector& s) override
    {
        drawn.push_back({"loadDxfWithPose",
                         {p.x, p.y, p.z, r.x, r.y, r.z, s.x, s.y, s.z},
                         vyplat::wideToUtf8(path),
                         {}});
        return nullptr;
    }
    void* loadIve(const wchar_t* path) override
    {
        drawn.push_back({"loadIve", {}, vyplat::wideToUtf8(path), {}});
        return nullptr;
    }
    void* loadIveWithPose(const wchar_t* path, const QnGePoint& p, const QnGeVector& r,
                          const QnGeVector& s) override
    {
        drawn.push_back({"loadIveWithPose",
                         {p.x, p.y, p.z, r.x, r.y, r.z, s.x, s.y, s.z},
                         vyplat::wideToUtf8(path),
                         {}});
        return nullptr;
    }
    int texturedTriMesh(const QnGePoint*, int32_t points, const QnGePoint2d*, const int32_t*,
                        int32_t indices, double scale, const VyDbCmColor&) override
    {
        drawn.push_back({"texturedTriMesh", {double(points), double(indices), scale}, "", {}});
        return 1;
    }

private:
    // Shared by both ways into a 3DS model. It replaces the last count and texture names and adds
    // a node even when parsing fails, with -1 as its count, so `nodes` is never empty afterwards.
    // The result is 1 only for bytes that lib3ds could read.
    int take3ds(const unsigned char* bytes, size_t length)
    {
        const Model3ds model = read3ds(bytes, length);
        lastTriangles = model.triangles;
        lastTextures = model.textures;
        nodes.push_back(std::make_unique<Node>(Node{model.triangles}));
        return model.triangles >= 0 ? 1 : 0;
    }
};

class ModelFileEntitiesTest : public ::testing::Test {
protected:
    // The class registry has to be up before the module is loaded. The draw context only points at
    // the geometry and the traits, which are members of the same fixture and live as long as it
    // does. The test's name is part of the folder name, so tests do not find each other's files.
    void SetUp() override
    {
        startObjectModel();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
        draw.geo = &geometry;
        draw.traits = &traits;
        folder = fs::temp_directory_path() /
                 ("formwell_models_" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The error code keeps the removal from throwing; one test has deleted the folder itself
        // by now. The entities of a test are locals of its body and are gone before the module is
        // unloaded here.
        std::error_code ec;
        fs::remove_all(folder, ec);
        vyrxEntryPoint(kVyRxUnloadModule, nullptr);
    }
    // A copy of a sample file (and the files beside it) in the test folder.
    fs::path copySample(const fs::path& sample, const std::vector<std::string>& beside = {})
    {
        // Files named in `beside` must exist, as copy_file throws otherwise. Overwriting lets a
        // run succeed over files that an earlier, broken-off run left in the folder.
        for (const std::string& name : beside)
            fs::copy_file(sample.parent_path() / name, folder / name,
                          fs::copy_options::overwrite_existing);
        const fs::path to = folder / sample.filename();
        fs::copy_file(sample, to, fs::copy_options::overwrite_existing);
        return to;
    }

    ModelGeometry geometry;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
    fs::path folder;
};

TEST_F(ModelFileEntitiesTest, Sample3dsLoadsKeepsItsBytesAndDrawsWithoutTheFile)
{
    const fs::path sample = kModels / "3DS" / "cube_with_diffuse_texture.3DS";
    REQUIRE_MODEL(sample);
    const fs::path file = copySample(sample, {"test.png"});
    VySp3ds e;
    e.SetModelInfo(file.wstring().c_str());
    EXPECT_EQ(e.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.lastTriangles, assimpTriangles(sample));
    EXPECT_GT(geometry.lastTriangles, 0);
    EXPECT_EQ(e.fileBytes(), fileBytes(sample));
    ASSERT_EQ(e.textureCount(), 1);
    EXPECT_EQ(e.textureData()[0], fileBytes(sample.parent_path() / "test.png"));
    // The kept name includes its closing zero, so the expected string needs one added; a plain
    // "test.png" would differ in length.
    EXPECT_EQ(e.textureNames()[0], std::string("test.png") + '\0');

    const ByteVector saved = streamOf(e);
    // With the folder gone, the second entity can draw only from the bytes and textures in its own
    // record.
    fs::remove_all(folder);
    VySp3ds back;
    ASSERT_EQ(readInto(back, saved), Ncad::eOk);
    geometry.lastTriangles = -1;
    EXPECT_EQ(back.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.lastTriangles, assimpTriangles(sample));
    const DrawCall* call = geometry.find("load3dsFromBuffer");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->numbers, (std::vector<double>{double(fileBytes(sample).size()), 1}));
    EXPECT_EQ(call->text, "test.png");
    EXPECT_EQ(streamOf(back), saved);
}

TEST_F(ModelFileEntitiesTest, SampleModelsMatchAssimpTriangleCounts)
{
    struct Case {
        fs::path file;
    } cases[] = {{kModels / "3DS" / "test1.3ds"}, {kModels / "3DS" / "fels.3ds"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        if (!fs::exists(c.file)) {
            std::printf("skipped: %s is not installed\n", c.file.string().c_str());
            continue;
        }
        VySp3ds e;
        e.SetModelInfo(c.file.wstring().c_str());
        EXPECT_EQ(e.setAttributes(&draw), 1);
        EXPECT_EQ(geometry.removed, 1);
        EXPECT_EQ(geometry.lastTriangles, assimpTriangles(c.file));
        // The first call took the bytes in and removed the node that reading had created, hence
        // one removal. The second finds the bytes held and answers 0 without reading again.
        EXPECT_EQ(e.setAttributes(&draw), 0); // bytes held already
        geometry.removed = 0;
    }
    const fs::path dxf = kModels / "DXF" / "wuson.dxf";
    // A missing DXF sample skips the test only at this point, after the 3DS cases have been
    // checked.
    REQUIRE_MODEL(dxf);
    VySpDxf d;
    d.SetModelInfo(dxf.wstring().c_str());
    EXPECT_EQ(d.worldDraw(&draw), 1);
    // Both sides would be -1 if assimp failed on the file, and the comparison below would then
    // pass. Asking for more than 0 rules that out.
    EXPECT_GT(geometry.lastTriangles, 0);
    EXPECT_EQ(geometry.lastTriangles, assimpTriangles(dxf));
}

TEST_F(ModelFileEntitiesTest, MissingOrEmpty3dsFileLoadsNothing)
{
    // The two entities cover different answers of getFileSize: the largest size_t value for the
    // missing file and 0 for the empty one. In both cases nothing is read, so no node has to be
    // removed either.
    VySp3ds missing;
    missing.SetModelInfo((folder / "nothing.3ds").wstring().c_str());
    EXPECT_EQ(missing.worldDraw(&draw), 0);
    EXPECT_EQ(missing.fileLength(), 0);
    std::ofstream(folder / "empty.3ds").close();
    VySp3ds empty;
    empty.SetModelInfo((folder / "empty.3ds").wstring().c_str());
    EXPECT_EQ(empty.setAttributes(&draw), 0);
    EXPECT_EQ(empty.worldDraw(&draw), 0);
    EXPECT_EQ(geometry.removed, 0);
    // Never drawn: no bytes, no textures and the closing 10.
    Expected e;
    e.bytes(basePart(empty));
    e.f.writeInt16(1);
    std::string path = vyplat::wideToUtf16le((folder / "empty.3ds").wstring());
    // The path field takes 512 bytes whatever the text, that is 256 UTF-16 units padded with
    // zeros. A shorter field would shift each value after it.
    path.resize(512, '\0');
    e.f.writeBytes(path.data(), 512);
    e.f.writeInt32(0);
    e.f.writeInt32(0);
    e.f.writeInt32(10);
    EXPECT_EQ(streamOf(empty), e.result());
}

TEST_F(ModelFileEntitiesTest, AFileThatIsNoThreeDsModelStaysOutOfTheEntity)
{
    // A record received from elsewhere names a private file: it builds no
    // model, so the next save carries none of it.
    std::ofstream(folder / "secret.txt") << "user=me\npassword=hunter2\n";
    VySp3ds e;
    e.SetModelInfo((folder / "secret.txt").wstring().c_str());
    // The file exists and has content, so it passes the size check; what stops it is that lib3ds
    // finds no model in it. The second attempt through setAttributes must not keep the bytes
    // either.
    EXPECT_EQ(e.worldDraw(&draw), 0);
    EXPECT_EQ(e.fileLength(), 0);
    EXPECT_EQ(e.setAttributes(&draw), 0);
    EXPECT_EQ(e.fileLength(), 0);
    EXPECT_EQ(e.textureCount(), 0);
    const ByteVector saved = streamOf(e);
    const std::string text(saved.begin(), saved.end());
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
}

TEST_F(ModelFileEntitiesTest, SampleFbxIsKeptAsASceneStream)
{
    const fs::path sample = kModels / "FBX" / "box.fbx";
    REQUIRE_MODEL(sample);
    const fs::path file = copySample(sample);
    VySpFbx e;
    e.SetModelInfo(file.wstring().c_str());
    // Never drawn: the path and an empty stream.
    VySpFbx blank;
    // An entity that was never drawn has no node to turn into a stream, but its record must still
    // read back without error.
    ASSERT_EQ(readInto(blank, streamOf(e)), Ncad::eOk);
    EXPECT_TRUE(blank.modelBytes().empty());

    EXPECT_EQ(e.worldDraw(&draw), 1);
    const long expected = assimpTriangles(sample);
    EXPECT_GT(expected, 0);
    EXPECT_EQ(geometry.lastTriangles, expected);
    ASSERT_NE(e.modelNode(), nullptr);
    // A second draw reuses the node from the first and must not load the file again, which the
    // recorded addModelNode shows.
    EXPECT_EQ(e.worldDraw(&draw), 1); // the held node again
    EXPECT_EQ(geometry.names().back(), "addModelNode");

    const ByteVector saved = streamOf(e);
    fs::remove(file);
    VySpFbx back;
    ASSERT_EQ(readInto(back, saved), Ncad::eOk);
    geometry.lastTriangles = -1;
    EXPECT_EQ(back.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.lastTriangles, expected);
    // The file has been removed, so the model can only have come from the stream in the record.
    // The first draw after reading loads from it and leaves a node behind.
    EXPECT_EQ(geometry.names().back(), "loadModelFromBuffer");
    EXPECT_EQ(streamOf(back), saved);
    VySpFbx copy(back);
    // A copy points at the same node as its source and does not load its own. The geometry object
    // owns that node here, not either entity.
    EXPECT_EQ(copy.modelNode(), back.modelNode());
}

TEST_F(ModelFileEntitiesTest, PosesDrawAndSurviveASaveBesideTheRecord)
{
    QnGePoint at(100, 200, 300);
    QnGeVector axis(0, 0, 2);
    VySpDxf d;
    d.SetModelInfo(L"/m/a.dxf", at, axis, 0.5, 2.0);
    d.SetModelInfo(L"/m/b.dxf"); // keeps the pose
    d.worldDraw(&draw);
    const DrawCall* c = geometry.find("loadDxfWithPose");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text, "/m/b.dxf");
    // The axis (0, 0, 2) is brought to length 1 and multiplied by the angle 0.5, which gives the
    // rotation vector (0, 0, 0.5). The single scale 2 is passed for all three directions.
    EXPECT_EQ(c->numbers, (std::vector<double>{100, 200, 300, 0, 0, 0.5, 2, 2, 2}));

    // Version 1: the path alone in the record; the pose beside it.
    Expected e;
    e.bytes(basePart(d));
    e.f.writeInt16(1);
    std::string path = vyplat::wideToUtf16le(L"/m/b.dxf");
    path.resize(512, '\0');
    e.f.writeBytes(path.data(), 512);
    const ByteVector bytes = streamOf(d);
    EXPECT_EQ(bytes, e.result());
    // Shows that the pose really is in the extended data of the base part: the plain base part of
    // the same entity, without it, is shorter.
    EXPECT_GT(basePart(d).size(), plainBasePart(d).size());
    VySpDxf back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.model().hasPose, 1);
    EXPECT_EQ(back.model().poseScale, 2.0);
    EXPECT_EQ(streamOf(back), bytes);

    // Version 2 (written before) held the pose in the record.
    Expected v2;
    v2.bytes(plainBasePart(d));
    v2.f.writeInt16(2);
    v2.f.writeBytes(path.data(), 512);
    // The pose in this layout is the position, the axis as it was set, the angle and the scale,
    // followed by a flag that a pose is present. Reading it and saving again must give the version
    // 1 bytes from above.
    v2.f.writePoint3d(at);
    for (double v : {0.0, 0.0, 2.0, 0.5, 2.0})
        v2.f.writeDouble(v);
    v2.f.writeInt32(1);
    VySpDxf fromV2;
    ASSERT_EQ(readInto(fromV2, v2.result()), Ncad::eOk);
    EXPECT_EQ(streamOf(fromV2), bytes);

    // A version 1 record alone holds the path only and draws without a pose.
    Expected v1;
    v1.bytes(plainBasePart(d));
    v1.f.writeInt16(1);
    v1.f.writeBytes(path.data(), 512);
    VySpDxf old;
    ASSERT_EQ(readInto(old, v1.result()), Ncad::eOk);
    EXPECT_EQ(old.model().modelPath, L"/m/b.dxf");
    EXPECT_EQ(old.model().hasPose, 0);
    geometry.drawn.clear();
    old.worldDraw(&draw);
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"loadDxf"}));

    // The scene-graph file's record is the base part alone; path and pose
    // travel beside it. A base part without them (older files) reads with
    // neither; the versioned records written before still read.
    VySpIve ive;
    ive.SetModelInfo(L"/m/c.ive", at, axis, 0.25, 3.0);
    const ByteVector iveBytes = streamOf(ive);
    // There is no version number and no field after the base part, so a reader has to tell this
    // form from the older versioned one by whether anything follows.
    EXPECT_EQ(iveBytes, basePart(ive));
    VySpIve iveBack;
    ASSERT_EQ(readInto(iveBack, iveBytes), Ncad::eOk);
    EXPECT_EQ(iveBack.model().modelPath, L"/m/c.ive");
    EXPECT_EQ(iveBack.model().poseScale, 3.0);
    VySpIve iveOld;
    ASSERT_EQ(readInto(iveOld, plainBasePart(ive)), Ncad::eOk);
    EXPECT_TRUE(iveOld.model().modelPath.empty());
    Expected iveV1;
    iveV1.bytes(plainBasePart(ive));
    iveV1.f.writeInt16(1);
    std::string ivePath = vyplat::wideToUtf16le(L"/m/c.ive");
    ivePath.resize(512, '\0');
    iveV1.f.writeBytes(ivePath.data(), 512);
    iveV1.f.writePoint3d(at);
    for (double v : {0.0, 0.0, 2.0, 0.25, 3.0})
        iveV1.f.writeDouble(v);
    iveV1.f.writeInt32(1);
    VySpIve iveFromV1;
    ASSERT_EQ(readInto(iveFromV1, iveV1.result()), Ncad::eOk);
    EXPECT_EQ(streamOf(iveFromV1), iveBytes);
    geometry.drawn.clear();
    iveOld.worldDraw(&draw);
    iveBack.worldDraw(&draw);
    // The entity without a pose must use the plain load and the one with a pose the other, in the
    // order in which they were drawn.
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"loadIve", "loadIveWithPose"}));
}

TEST_F(ModelFileEntitiesTest, UniversalDrawsItsPointsOrItsInnerModel)
{
    WqArray<QnGePoint> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(QnGePoint(i, 0, 0));
    VySpUnivesal u;
    u.PointArray(seven);
    EXPECT_TRUE(u.triangles().empty());
    EXPECT_EQ(u.worldDraw(&draw), 1);
    // Seven points do not divide into threes, so no triangles are formed, yet the points still go
    // to the mesh call, with 0 indices.
    EXPECT_EQ(geometry.find("texturedTriMesh")->numbers, (std::vector<double>{7, 0, 40}));
    seven.removeAt(6);
    u.PointArray(seven);
    // Six points give two triangles over consecutive points, 0 1 2 and 3 4 5, so the last corner
    // of the second is index 5.
    ASSERT_EQ(u.triangles().size(), 2u);
    EXPECT_EQ(u.triangles()[1].c, 5);

    // No points and an empty inner model: nothing drawn, result 1.
    std::ofstream(folder / "empty.3ds").close();
    VySpUnivesal inner;
    inner.Set3DSData((folder / "empty.3ds").wstring().c_str(), &draw);
    geometry.drawn.clear();
    EXPECT_EQ(inner.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.find("load3dsFromBuffer"), nullptr);

    // The record: points, then the inner model's whole record.
    Expected e;
    e.bytes(basePart(u));
    e.f.writeInt16(1);
    // The point count takes 64 bits here, unlike the 16-bit counts of the polylines. The inner
    // model then follows as a complete record with a base part and version of its own, even when
    // it is empty.
    e.f.writeUInt64(6);
    for (int i = 0; i < 6; ++i)
        e.f.writePoint3d(QnGePoint(i, 0, 0));
    const ByteVector innerBytes = streamOf(u.inner3ds());
    e.bytes(innerBytes);
    const ByteVector bytes = streamOf(u);
    EXPECT_EQ(bytes, e.result());
    VySpUnivesal back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.triangles().size(), 2u);
    EXPECT_EQ(streamOf(back), bytes);
}

// Counts and sizes beyond the record, negative sizes, too many textures and
// newer versions are refused and leave the entity as it was.
TEST_F(ModelFileEntitiesTest, HostileModelRecordsAreRefused)
{
    VySp3ds source;
    source.SetModelInfo(L"/keep.3ds");
    const ByteVector base = basePart(source);
    std::string path = vyplat::wideToUtf16le(L"/x.3ds");
    path.resize(512, '\0');
    // Each tail is appended after a valid base part, version 1 and path, so reading gets as far as
    // the field under test before it fails.
    struct Case {
        const char* what;
        std::function<void(QnDbFileMemFiler&)> tail;
        Ncad::ErrorStatus status;
    } cases[] = {
        {"file length beyond the data", [](QnDbFileMemFiler& f) { f.writeInt32(1000); },
         Ncad::eStreamTooLarge},
        {"negative file length", [](QnDbFileMemFiler& f) { f.writeInt32(-1); },
         Ncad::eInvalidInput},
        {"too many textures",
         [](QnDbFileMemFiler& f) {
             f.writeInt32(0);
             f.writeInt32(100000);
         },
         Ncad::eInvalidInput},
        {"texture size beyond the data",
         [](QnDbFileMemFiler& f) {
             f.writeInt32(0);
             f.writeInt32(1);
             // The size is far beyond the few bytes that are left. It must be compared with the
             // remaining data before memory for it is requested.
             f.writeInt32(1 << 30);
         },
         Ncad::eStreamTooLarge},
        {"missing closing value",
         [](QnDbFileMemFiler& f) {
             f.writeInt32(0);
             f.writeInt32(0);
         },
         Ncad::eStreamTruncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QnDbFileMemFiler f;
        f.writeBytes(base.data(), static_cast<uint32_t>(base.size()));
        f.writeInt16(1);
        f.writeBytes(path.data(), 512);
        c.tail(f);
        VySp3ds target;
        target.SetModelInfo(L"/keep.3ds");
        EXPECT_EQ(readInto(target, memFilerBytes(f)), c.status);
        // The record carries another path, which reads without trouble before the bad field.
        // Finding the old path here proves that fields are not taken over one by one while the
        // rest is still unread.
        EXPECT_EQ(target.model().modelPath, L"/keep.3ds");
    }
    ByteVector newer = streamOf(source);
    // The version follows the base part, low byte first, so this one byte turns version 1 into 2.
    newer[base.size()] = 2;
    VySp3ds target;
    EXPECT_EQ(readInto(target, newer), Ncad::eMakeMeProxy);

    VySpFbx fbx;
    QnDbFileMemFiler f;
    const ByteVector fbxBase = basePart(fbx);
    f.writeBytes(fbxBase.data(), static_cast<uint32_t>(fbxBase.size()));
    f.writeInt16(1);
    f.writeBytes(path.data(), 512);
    // The largest 32-bit length, which would become -1 in a signed variable and could then slip
    // past a simple comparison with the data left.
    f.writeUInt32(0xFFFFFFFFu);
    EXPECT_EQ(readInto(fbx, memFilerBytes(f)), Ncad::eStreamTooLarge);
    EXPECT_TRUE(fbx.modelBytes().empty());

    VySpUnivesal u;
    QnDbFileMemFiler g;
    const ByteVector uBase = basePart(u);
    g.writeBytes(uBase.data(), static_cast<uint32_t>(uBase.size()));
    g.writeInt16(1);
    // A count this large times the size of a point no longer fits in 64 bits. It has to be refused
    // from the count itself, not from a product that may have wrapped.
    g.writeUInt64(~0ull);
    EXPECT_EQ(readInto(u, memFilerBytes(g)), Ncad::eStreamTooLarge);
}

} // namespace
