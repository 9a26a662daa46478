// Files named by outside data: model and picture paths that name a script,
// a server, an archive or a pseudo-loader read nothing and run nothing;
// models that name such files inside them load without them; 3DS bytes
// damaged so that the reader would loop or read outside its arrays are
// refused before it sees them; and only pictures of a model's own folder
// travel with the model.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <assimp/Importer.hpp>
#include <osg/Geode>
#include <osg/ProxyNode>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include "GuardedRead.h"
#include "ModelImport.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "QnLumevarImageOperate.h"
#include "VyDbAppend.h"
#include "lumevar_test_support.h"
#include "three_ds_bytes.h"

namespace {

namespace fs = std::filesystem;

// A local server that counts the connections made to it.
class CountingServer {
public:
    // Port 0 asks the system for a free port, and getsockname then reads back which one it gave,
    // so parallel test runs do not collide. If any step fails the constructor returns early:
    // m_port stays 0 and no thread starts, which is why the tests assert that port() is above 0
    // before relying on the count.
    CountingServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        // The steps depend on each other from left to right: listen needs the bound socket, and
        // the chosen port is known only after bind. The short-circuit stops at the first failure,
        // and the destructor still closes the socket if it was opened.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, because the loop reads m_socket and m_stop from the moment it runs.
        m_thread = std::thread([this] {
            // Every connection is taken and closed at once, so that a client
            // never waits on it.
            while (!m_stop) {
                pollfd p{m_socket, POLLIN, 0};
                // The 50 ms limit lets the loop look at m_stop again when no client comes. A bare
                // accept would block, and the join in the destructor would then wait for ever.
                if (::poll(&p, 1, 50) > 0) {
                    const int c = ::accept(m_socket, nullptr, nullptr);
                    if (c >= 0) {
                        // Counted before the close, so a client that sees its connection end has
                        // already been counted.
                        ++m_connections;
                        ::close(c);
                    }
                }
            }
        });
    }
    // The order matters: raise the flag, wait for the thread, then close the socket. Closing first
    // would leave the thread polling a descriptor number the process may already have given to
    // something else.
    ~CountingServer()
    {
        m_stop = true;
        // Not joinable when the constructor gave up early; joining then would throw.
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_socket = -1;
    int m_port = 0;
    // Atomic, like the counter below, because the test's thread and the server's thread both touch
    // it without a lock.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// Whether the scene graph has loaded the plug-in of the extension (asking
// loads nothing).
bool pluginLoaded(const std::string& extension)
{
    osgDB::Registry* registry = osgDB::Registry::instance();
    // Libraries are looked up by file name, so the extension is first turned into the name its
    // plug-in would be loaded under. A null result means that no such library is loaded in this
    // process.
    return registry->getLibrary(registry->createLibraryNameForExtension(extension)) != nullptr;
}

std::string asText(const fs::path& p) { return p.string(); }
std::wstring wide(const fs::path& p) { return p.wstring(); }

// Writes the bytes unchanged, replacing an earlier file of the name. The stream closes on return,
// so the caller can read the file at once.
void writeBytes(const fs::path& p, const three_ds::Bytes& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The box is given by its centre and its full side lengths: centre (0.5, 1, 1.5) with sides 1, 2
// and 3 spans 0 to 1, 0 to 2 and 0 to 3, with one corner at the origin.
osg::ref_ptr<osg::Geode> boxModel()
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0.5f, 1, 1.5f), 1, 2, 3)));
    return geode;
}

class OutsideFilesTest : public LumevarSceneTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the helpers below draw through the scene it sets up.
        LumevarSceneTest::SetUp();
        // A script that leaves a mark when anything runs it.
        marker = folder / "ran.txt";
        // The unnamed stream is closed at the end of the statement, so the script is complete on
        // disk before a test names it. The full path of the marker is written into the script, so
        // it lands in the temporary folder whatever the working directory is.
        std::ofstream(folder / "evil.lua") << "local f = io.open(\"" << marker.string()
                                           << "\", \"w\")\nf:write(\"ran\")\nf:close()\n";
        // The sound model that the tests use as a counter-check: it must draw where the refused
        // paths draw nothing.
        ASSERT_TRUE(osgDB::writeNodeFile(*boxModel(), asText(folder / "box.osgt")));
    }

    // Draws one entity through the function; its group.
    osg::Node* drawn(std::function<int(QnGiWorldGeometry*)> draw)
    {
        // The function is handed to a new shape and runs when the hand-over draws it. Tests read
        // what their lambdas captured after this returns, so the hand-over has to stay inside this
        // helper. The result is null when the shape has no scene-graph node.
        TestShape* shape = appendShape(std::move(draw), VyDbCmColor(0, 0, 0));
        handOver();
        auto* node = dynamic_cast<QnGsOsgNode*>(shape->gsNode());
        return node ? node->osgNode() : nullptr;
    }
    // The number of drawables below what the entity drew.
    size_t drawables(std::function<int(QnGiWorldGeometry*)> draw)
    {
        return nodesOf<osg::Drawable>(drawn(std::move(draw))).size();
    }

    TempFolder temp{"lumevar_outside"};
    // Refers into temp, so temp must stay declared before it: members are initialised in the order
    // of declaration.
    const fs::path& folder = temp.path();
    fs::path marker;
};

TEST_F(OutsideFilesTest, ModelPathsNamingScriptsServersOrPseudoLoadersDrawAndRunNothing)
{
    CountingServer server;
    ASSERT_GT(server.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/box.osgt";
    // Widening char by char is enough here because the address is plain ASCII.
    const std::wstring wideUrl(url.begin(), url.end());
    const std::wstring script = wide(folder / "evil.lua");
    // The scene-graph file read through the pseudo-loaders that move or
    // scale another file, and through an archive path.
    const std::wstring moved = wide(folder / "box.osgt.1,0,0.trans");
    // No box.osga is ever written; the path merely uses the archive's name as a folder, so the
    // refusal has to come from the name.
    const std::wstring archived = wide(folder / "box.osga" / "box.osgt");

    // Each path goes through all four ways of loading a model, since each is an entry point of its
    // own that has to apply the refusal.
    for (const std::wstring& path : {script, wideUrl, moved, archived}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_EQ(drawables([&](QnGiWorldGeometry* g) { return g->loadDxf(path.c_str()) ? 1 : 0; }),
                  0u);
        EXPECT_EQ(drawables([&](QnGiWorldGeometry* g) { return g->loadIve(path.c_str()) ? 1 : 0; }),
                  0u);
        EXPECT_EQ(drawables([&](QnGiWorldGeometry* g) {
                      return g->loadIveAxisAngle(path.c_str(), QnGePoint(1, 2, 3),
                                                 QnGeVector(0, 0, 1), 1.0, 2.0)
                                 ? 1
                                 : 0;
                  }),
                  0u);
        // Starts as a pointer that is not null, so the check for null below also proves that the
        // drawing function ran and stored a result.
        void* node = &server;
        drawn([&](QnGiWorldGeometry* g) {
            node = g->loadModelFile(path.c_str());
            return 1;
        });
        EXPECT_EQ(node, nullptr);
    }
    EXPECT_FALSE(fs::exists(marker));
    // The marker shows that the script did not run; these checks go further and show that its
    // plug-in was not even loaded. The registry is shared by the whole process, so they hold only
    // as long as no earlier test in the same process has loaded one of these plug-ins.
    EXPECT_FALSE(pluginLoaded("lua"));
    EXPECT_FALSE(pluginLoaded("curl"));
    EXPECT_FALSE(pluginLoaded("trans"));
    EXPECT_FALSE(pluginLoaded("osga"));
    EXPECT_EQ(server.connections(), 0);

    // Bytes handed over as a scene stream of a script kind run nothing
    // either.
    std::ifstream in(folder / "evil.lua", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Here the kind comes from the extension passed in and not from a path, so a check on file
    // names alone would not cover this way in.
    EXPECT_EQ(lumevar::nodeFromBytes("lua", bytes, text.size()), nullptr);
    EXPECT_EQ(lumevar::imageFromBytes("lua", bytes, text.size()), nullptr);
    EXPECT_FALSE(fs::exists(marker));

    // The model itself, named plainly, still draws.
    const std::wstring box = wide(folder / "box.osgt");
    // Without this counter-check the zeros above could also come from a helper that draws nothing
    // at all.
    EXPECT_GT(drawables([&](QnGiWorldGeometry* g) { return g->loadIve(box.c_str()) ? 1 : 0; }), 0u);
}

TEST_F(OutsideFilesTest, PicturePathsNamingScriptsOrServersReadNothing)
{
    CountingServer server;
    ASSERT_GT(server.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/sky.png";
    const std::string script = asText(folder / "evil.lua");
    osg::ref_ptr<osg::Image> picture = new osg::Image;
    picture->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
    // allocateImage leaves the pixels unset, so they are filled: 2 x 2 pixels of 3 bytes each, 12
    // bytes in all.
    std::fill(picture->data(), picture->data() + picture->getTotalSizeInBytes(), 90);
    ASSERT_TRUE(osgDB::writeImageFile(*picture, asText(folder / "tex.png")));

    QnLumevarImageOperate images;
    // Each path is tried through the checked reader, the image class, an entity's texture and the
    // three pictures of a road, so that no way of reading a picture is left out.
    for (const std::string& path : {script, url}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(lumevar::readPictureChecked(path), nullptr);
        EXPECT_EQ(images.readImage(path.c_str()), nullptr);
        const std::wstring widePath(path.begin(), path.end());
        // An entity's texture picture and a road's pictures.
        drawn([&](QnGiWorldGeometry* g) { return g->setTextureImage(widePath.c_str()); });
        // Two points give the road a length of 10, so there is something to draw and its pictures
        // are asked for.
        const QnGePoint line[2] = {QnGePoint(0, 0, 0), QnGePoint(10, 0, 0)};
        drawn([&](QnGiWorldGeometry* g) {
            return g->road(line, 2, 4.0, widePath.c_str(), widePath.c_str(), widePath.c_str());
        });
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(pluginLoaded("lua"));
    EXPECT_FALSE(pluginLoaded("curl"));
    EXPECT_EQ(server.connections(), 0);
    // A picture named plainly still reads.
    EXPECT_NE(lumevar::readPictureChecked(asText(folder / "tex.png")), nullptr);
}

TEST_F(OutsideFilesTest, PipesNamedLikeModelsOrPicturesAreNotWaitedOn)
{
    // Opening a pipe for reading waits for a writer: each read must refuse
    // it instead (a hang here ends the test by its time-out).
    for (const char* name : {"pipe.fbx", "pipe.3ds", "pipe.ive", "pipe.dxf", "pipe.png"}) {
        SCOPED_TRACE(name);
        const std::string path = asText(folder / name);
        // Mode 0600 lets the test's own user read and write the pipe, so a refusal cannot be put
        // down to missing permissions.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // The kind is 0 although names such as pipe.fbx have a model's extension: a path with no
        // file behind it gets its kind from the name, as the name test further down shows, but
        // what lies at the path counts too.
        EXPECT_EQ(lumevar::modelKindOf(path), 0u);
        // Every model kind is allowed here, so the null result cannot come from the caller having
        // asked for another kind.
        EXPECT_EQ(lumevar::readModelChecked(path, lumevar::kAnyModel), nullptr);
        EXPECT_EQ(lumevar::readPictureChecked(path), nullptr);
    }
}

TEST_F(OutsideFilesTest, FilesNamedInsideAModelAreReadOnlyAsTheirKind)
{
    // A scene whose proxy names the script and whose texture names the
    // script as its picture; a 3DS model whose texture map names it.
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    scene->addChild(boxModel());
    osg::ref_ptr<osg::ProxyNode> proxy = new osg::ProxyNode;
    proxy->setFileName(0, asText(folder / "evil.lua"));
    // With this mode the reader fetches the named file while it reads the scene, so loading
    // scene.osgt is enough to put the script's name to the test.
    proxy->setLoadingExternalReferenceMode(osg::ProxyNode::LOAD_IMMEDIATELY);
    scene->addChild(proxy);
    osg::ref_ptr<osg::Image> named = new osg::Image;
    // The image carries a file name and no pixels, so a reader has to go to the named file to get
    // any.
    named->setFileName(asText(folder / "evil.lua"));
    scene->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(named));
    // The picture is named, not written.
    const osg::ref_ptr<osgDB::Options> nameOnly = new osgDB::Options("WriteImageHint=UseExternal");
    ASSERT_TRUE(osgDB::writeNodeFile(*scene, asText(folder / "scene.osgt"), nameOnly.get()));
    writeBytes(folder / "square.3ds", three_ds::square("evil.lua"));

    const std::wstring sceneFile = wide(folder / "scene.osgt");
    const std::wstring squareFile = wide(folder / "square.3ds");
    // The box of the scene still draws; the square still draws.
    EXPECT_GT(
        drawables([&](QnGiWorldGeometry* g) { return g->loadIve(sceneFile.c_str()) ? 1 : 0; }), 0u);
    EXPECT_GT(drawables([&](QnGiWorldGeometry* g) {
                  // The buffer is sized to the file beforehand, because the call fills memory that
                  // the caller provides.
                  std::vector<unsigned char> bytes(fs::file_size(folder / "square.3ds"));
                  size_t length = bytes.size();
                  return g->readFileToBuffer(squareFile.c_str(), length, bytes.data());
              }),
              0u);
    // Both models drew, so their readers did reach the places where the script is named, and it
    // still was not run.
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(pluginLoaded("lua"));
}

// ---- 3DS bytes ------------------------------------------------------------------------------

TEST(ThreeDsBytes, SoundModelsPassAndDamagedOnesAreRefusedBeforeTheReader)
{
    using namespace three_ds;
    // Three vertices, so the valid face indices are 0, 1 and 2.
    const Bytes corners = points({0, 0, 0, 1, 0, 0, 1, 1, 0});
    // The last argument replaces the length written in the chunk's header. A 3DS length counts the
    // 6 bytes of the header itself, so a reader that steps on by a length of 0 stays where it is
    // and loops.
    const Bytes zeroLength = chunk(0x1234, {}, 0);
    Bytes version;
    put32(version, 3);
    Bytes tooManyKeys;
    put16(tooManyKeys, 0);
    put32(tooManyKeys, 0);
    put32(tooManyKeys, 0);
    // The key count claims 2147483647 keys while the chunk ends right after it, so a reader that
    // trusts the count runs far past the data.
    put32(tooManyKeys, 0x7FFFFFFF);
    // The track sits beside a well-formed node header, so that the key count is the one thing
    // wrong with the node.
    const Bytes hugeTrack = chunk(0xB002, join({chunk(0xB010,
                                                      [] {
                                                          Bytes h;
                                                          putString(h, "n");
                                                          put16(h, 0);
                                                          put16(h, 0);
                                                          // The parent field: 0xFFFF marks a node without a
                                                          // parent, as in the sound list of nodes below.
                                                          put16(h, 0xFFFF);
                                                          return h;
                                                      }()),
                                                chunk(0xB020, tooManyKeys)}));
    // Each damaged case changes one thing in a model that would otherwise pass, so a failure
    // points at one rule. With three vertices, face {0, 1, 3} is one index too far. In the case of
    // two point arrays the faces use index 0 alone, which exists in both arrays, so the refusal
    // must come from the second array, whose single vertex no longer matches the three texture
    // coordinates.
    const struct {
        const char* what;
        Bytes bytes;
        bool sound;
    } cases[] = {
        {"a triangle", file(object("t", join({corners, faces({{0, 1, 2}})}))), true},
        {"a textured square", square("tex.png"), true},
        {"nodes listed after their parents", file(object("t", join({corners, faces({{0, 1, 2}})})),
                                                  join({node(0, 0xFFFF, "t"), node(1, 0, "t")})),
         true},
        {"a face index past the vertices", file(object("t", join({corners, faces({{0, 1, 3}})}))),
         false},
        {"faces without vertices", file(object("t", faces({{0, 0, 0}}))), false},
        {"a chunk of length 0 in the model data",
         file(join({zeroLength, object("t", join({corners, faces({{0, 1, 2}})}))})), false},
        {"a chunk of length 0 in a mesh", file(object("t", join({corners, zeroLength}))), false},
        {"a chunk past its parent",
         chunk(0x4D4D, join({chunk(0x0002, version), chunk(0x3D3D, corners, 4000)})), false},
        {"a point count past its chunk",
         file(object("t", join({chunk(0x4110, [] {
                                    Bytes b;
                                    // Claims 500 points and supplies no coordinates.
                                    put16(b, 500);
                                    return b;
                                }()),
                                faces({{0, 1, 2}})}))),
         false},
        {"two point arrays",
         file(object("t", join({corners, texcos({0, 0, 1, 0, 1, 1}), points({0, 0, 0}),
                                faces({{0, 0, 0}})}))),
         false},
        {"more texture coordinates than vertices",
         file(object("t", join({corners, texcos({0, 0, 1, 0, 1, 1, 0, 1}), faces({{0, 1, 2}})}))),
         false},
        {"a node that is its own parent",
         file(object("t", join({corners, faces({{0, 1, 2}})})), node(4, 4, "t")), false},
        {"a node whose parent is not there",
         file(object("t", join({corners, faces({{0, 1, 2}})})), node(0, 9, "t")), false},
        {"a track of more keys than its chunk holds",
         file(object("t", join({corners, faces({{0, 1, 2}})})), hugeTrack), false},
        {"not a 3DS file", Bytes{'#', '!', 'l', 'u', 'a', 0, 0, 0}, false},
        {"a cut file", [] {
             // Cutting the file in half leaves the lengths in its headers as they were, so the
             // outermost chunk now claims more bytes than there are.
             Bytes b = square();
             b.resize(b.size() / 2);
             return b;
         }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty text means the bytes passed; otherwise it gives the reason, which is printed
        // when the verdict is not the expected one.
        const std::string why = lumevar::check3dsBytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(why.empty(), c.sound) << why;
        // The reader sees only what passed: a refused model builds nothing,
        // and nothing hangs or reads outside its arrays.
        osg::ref_ptr<osg::Node> node =
            lumevar::nodeFromBytes("3ds", c.bytes.data(), c.bytes.size());
        // The sound cases must build a node as well, so a check that refused everything would fail
        // here.
        if (!c.sound)
            EXPECT_EQ(node, nullptr);
        else
            EXPECT_NE(node, nullptr);
    }
}

TEST_F(OutsideFilesTest, DamagedThreeDsBytesKeptInARecordDrawNothing)
{
    // The bytes a 3DS entity keeps go to the slot it draws with; damaged
    // ones build no model, and sound ones still do.
    using namespace three_ds;
    const Bytes corners = points({0, 0, 0, 1, 0, 0, 1, 1, 0});
    // One model for each kind of damage: a face index of 60000 against three vertices, a chunk of
    // length 0, and a node that is its own parent.
    const Bytes kept[] = {
        file(object("t", join({corners, faces({{0, 1, 60000}})}))),
        file(join({chunk(0x0042, {}, 0), object("t", join({corners, faces({{0, 1, 2}})}))})),
        file(object("t", join({corners, faces({{0, 1, 2}})})), node(3, 3, "t")),
    };
    // No file is written under this name, so whatever draws can come only from the bytes handed
    // over.
    const std::wstring path = wide(folder / "kept.3ds");
    for (const Bytes& bytes : kept)
        EXPECT_EQ(drawables([&](QnGiWorldGeometry* g) {
                      return g->load3dsFromBuffer(path.c_str(), bytes.size(), bytes.data(), nullptr,
                                                  nullptr, nullptr, 0)
                                 ? 1
                                 : 0;
                  }),
                  0u);
    // Same path and same call as for the damaged bytes, so the bytes alone make the difference.
    const Bytes sound = square();
    EXPECT_GT(drawables([&](QnGiWorldGeometry* g) {
                  return g->load3dsFromBuffer(path.c_str(), sound.size(), sound.data(), nullptr,
                                              nullptr, nullptr, 0)
                             ? 1
                             : 0;
              }),
              0u);
}

TEST(ThreeDsBytes, TheSampleModelsOfTheAssetImporterPass)
{
    const fs::path samples = "/usr/share/assimp/models/3DS";
    if (!fs::exists(samples))
        GTEST_SKIP() << "sample models " << samples
                     << " are not installed (package assimp-testmodels)";
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(samples)) {
        std::string extension = entry.path().extension().string();
        // The cast matters: tolower is undefined for negative values, which a plain char can hold
        // for bytes above 127.
        for (char& c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".3ds")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const three_ds::Bytes bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
        // What the scene graph's reader makes of the file unchecked is
        // what the check must let through.
        osgDB::ReaderWriter* reader =
            osgDB::Registry::instance()->getReaderWriterForExtension("3ds");
        ASSERT_NE(reader, nullptr);
        const bool reads = reader->readNode(asText(entry.path())).validNode();
        // A file the reader itself rejects says nothing about the check, so it is left out of the
        // count.
        if (!reads)
            continue;
        ++checked;
        // Compared with an empty text instead of being tested for emptiness, so that a failure
        // prints the reason for the refusal.
        EXPECT_EQ(lumevar::check3dsBytes(bytes.data(), bytes.size()), "") << entry.path();
    }
    // Guards against passing on nothing: an empty folder, or a reader that rejects every file,
    // would otherwise leave the loop without a single check.
    EXPECT_GT(checked, 5);
}

// ---- FBX files ------------------------------------------------------------------------------

// A text FBX file of one triangle whose model hangs under the connections
// given.
std::string triangleFbx(const std::string& connections, int extraDepth = 0)
{
    std::string nest, close;
    // Opens and closes the same number of scopes: a depth of 2 gives two opening lines followed by
    // two closing ones. The file stays balanced, so depth alone can be the reason for a refusal.
    for (int i = 0; i < extraDepth; ++i) {
        nest += "N: {\n";
        close += "}\n";
    }
    // The ids are what the connections refer to: geometry 100 and the models 200 and 300. In the
    // index list the last corner of a polygon is stored as its bitwise complement, so 0,1,-3 means
    // the corners 0, 1 and 2.
    return "; FBX 7.4.0 project file\n"
           "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
           "GlobalSettings:  {\n\tVersion: 1000\n}\n"
           "Objects:  {\n"
           "\tGeometry: 100, \"Geometry::tri\", \"Mesh\" {\n"
           "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}\n"
           "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n"
           "\t\tGeometryVersion: 124\n\t}\n"
           "\tModel: 200, \"Model::tri\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n"
           "\tModel: 300, \"Model::other\", \"Null\" {\n\t\tVersion: 232\n\t}\n" +
           nest + close +
           "}\n"
           "Connections:  {\n" +
           connections + "}\n";
}

TEST_F(OutsideFilesTest, FbxFilesWhoseObjectsConnectInACircleOrNestTooDeepAreRefused)
{
    // Each line names the child first and then its parent: the geometry 100 hangs under model 200,
    // and both models hang under the root 0.
    const std::string sound = "\tC: \"OO\",100,200\n\tC: \"OO\",200,0\n\tC: \"OO\",300,0\n";
    // In both circles model 200 is also linked to the root, so a walk down from the root would
    // enter the circle: 200 to itself, or 200 to 300 and back. The last case keeps the sound
    // connections and adds only 200 nested scopes.
    const struct {
        const char* what;
        std::string text;
        bool sound;
    } cases[] = {
        {"a triangle", triangleFbx(sound), true},
        // Models under the scene's root (0) that are also connected to
        // themselves.
        {"a model connected to itself",
         triangleFbx("\tC: \"OO\",100,200\n\tC: \"OO\",200,200\n\tC: \"OO\",200,0\n"), false},
        {"two models connected to each other",
         triangleFbx("\tC: \"OO\",100,200\n\tC: \"OO\",200,300\n\tC: \"OO\",300,200\n"
                     "\tC: \"OO\",200,0\n"),
         false},
        {"scopes nested too deep", triangleFbx(sound, 200), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.text.data());
        const std::string why = lumevar::checkFbxBytes(bytes, c.text.size());
        EXPECT_EQ(why.empty(), c.sound) << why;
        // The unnamed stream closes at the end of the statement, so the file is complete before it
        // is loaded; each round replaces the file of the round before.
        std::ofstream(folder / "model.fbx", std::ios::binary) << c.text;
        // The importer never sees a refused file, so it neither recurses
        // for ever nor ends the program.
        const std::wstring file = wide(folder / "model.fbx");
        // Not null at the start, so a null afterwards shows that the load ran and was refused.
        void* node = this;
        drawn([&](QnGiWorldGeometry* g) {
            node = g->loadModelFile(file.c_str());
            return 1;
        });
        // For the sound file the verdict of the check is what counts; whether the importer builds
        // a node from it is not asserted.
        if (!c.sound) {
            EXPECT_EQ(node, nullptr);
        }
    }
}

TEST(FbxBytes, TheSampleModelsOfTheAssetImporterPass)
{
    const fs::path samples = "/usr/share/assimp/models/FBX";
    if (!fs::exists(samples))
        GTEST_SKIP() << "sample models " << samples
                     << " are not installed (package assimp-testmodels)";
    int checked = 0;
    // Searches subfolders too, unlike the 3DS test, which looks at one folder.
    for (const auto& entry : fs::recursive_directory_iterator(samples)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".fbx")
            continue;
        // What the importer reads unchecked is what the check must let
        // through.
        Assimp::Importer importer;
        // A null scene means the importer could not read the file, so nothing is expected of the
        // check. The scene belongs to the importer and is freed with it at the end of each round.
        if (!importer.ReadFile(asText(entry.path()), 0))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const three_ds::Bytes bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
        ++checked;
        EXPECT_EQ(lumevar::checkFbxBytes(bytes.data(), bytes.size()), "") << entry.path();
    }
    // As with the 3DS samples, a minimum count keeps the test from passing without having compared
    // anything.
    EXPECT_GT(checked, 10);
}

// ---- pictures kept with a model -------------------------------------------------------------

TEST_F(OutsideFilesTest, OnlyPicturesOfTheModelsOwnFolderTravelWithIt)
{
    // The model lies in its own folder; pictures beside it, below it, above
    // it, elsewhere and behind a link that leads out.
    const fs::path modelFolder = folder / "model";
    // Creates the model's folder and the one below it in a single call; the pictures written next
    // need both to exist.
    fs::create_directories(modelFolder / "maps");
    osg::ref_ptr<osg::Image> picture = new osg::Image;
    picture->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::fill(picture->data(), picture->data() + picture->getTotalSizeInBytes(), 70);
    for (const fs::path& p : {modelFolder / "own.png", modelFolder / "maps" / "below.png",
                              folder / "above.png", folder / "outside.png"})
        ASSERT_TRUE(osgDB::writeImageFile(*picture, asText(p)));
    // The link's own name lies inside the model's folder while its target lies outside, so
    // comparing the text of the paths is not enough: the link has to be followed.
    fs::create_symlink(folder / "outside.png", modelFolder / "link.png");

    const struct {
        std::string named;
        bool kept;
    } cases[] = {
        {"own.png", true},       {"maps/below.png", true},
        {"../above.png", false}, {asText(folder / "outside.png"), false},
        {"link.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // The same model file is rewritten in each round with another picture name, so the name is
        // the one thing that varies.
        writeBytes(modelFolder / "m.3ds", three_ds::square(c.named));
        const std::wstring file = wide(modelFolder / "m.3ds");
        int32_t count = 0;
        // Room for two pictures although at most one is expected, so that an unwanted extra one
        // would show up in the count.
        unsigned char* data[2] = {};
        size_t sizes[2] = {};
        wchar_t* names[2] = {};
        size_t nameSizes[2] = {};
        drawn([&](QnGiWorldGeometry* g) {
            std::vector<unsigned char> bytes(fs::file_size(modelFolder / "m.3ds"));
            size_t length = bytes.size();
            const int built = g->readFileToBuffer(file.c_str(), length, bytes.data());
            // Called inside the same draw and after the model is read, because the pictures
            // collected are those of the model just built.
            g->collectTextureFilesBounded(2, count, data, sizes, names, nameSizes);
            return built;
        });
        // One entry with actual bytes is required; a name that comes without data does not count
        // as a picture that travelled.
        const bool kept = count == 1 && data[0] != nullptr && sizes[0] > 0;
        EXPECT_EQ(kept, c.kept);
        // The buffers of data and names pass to the caller, who has to release them with acdbFree;
        // an entry may have one without the other, so each is tested by itself.
        for (int i = 0; i < count; ++i) {
            if (data[i])
                acdbFree(data[i]);
            if (names[i])
                acdbFree(names[i]);
        }
    }
}

} // namespace

TEST(GuardedReadNames, KindsByExtensionInAnyCaseAndRefusedPartsAnywhereInThePath)
{
    struct Case {
        const char* path;
        unsigned kind;
    };
    // The paths are judged by name, with letter case ignored. The refused parts also stand in
    // folder names, behind backslashes and in front of a harmless last name:
    // "/m/pack.Zip/house.3ds" gives 0 although "/m/house.3DS" is a 3DS model.
    const Case cases[] = {
        {"/m/model.IVE", lumevar::kSceneModel},
        {"/m/model.Osgt", lumevar::kSceneModel},
        {"/m/plan.DXF", lumevar::kDxfModel},
        {"/m/house.3DS", lumevar::kThreeDsModel},
        {"/m/site.Fbx", lumevar::kFbxModel},
        {"/m/mesh.stl", 0u},
        {"/m/noextension", 0u},
        // An archive, a script or a pseudo-loader anywhere in the path, in
        // any case, refuses the whole path.
        {"/m/BOX.OSGA/box.osgt", 0u},
        {"/m/pack.Zip/house.3ds", 0u},
        {"C:\\m\\Pack.TGZ\\site.fbx", 0u},
        {"/m/a.IVE.Rot/b.ive", 0u},
        {"/m/evil.LUA", 0u},
        {"HTTP://host/model.ive", 0u},
        {"", 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumevar::modelKindOf(c.path), c.kind) << c.path;
    for (const char* picture : {"png", "PNG", "Jpg", "jpeg", "BMP"})
        EXPECT_TRUE(lumevar::isPictureExtension(picture)) << picture;
    // The extension has to match as a whole: "png.gz" is refused although it begins with a
    // picture's extension, and so is an empty one.
    for (const char* other : {"", "ive", "LUA", "png.gz"})
        EXPECT_FALSE(lumevar::isPictureExtension(other)) << other;
}

TEST_F(OutsideFilesTest, AnFbxModelIsImportedFromTheBytesThatWereChecked)
{
    const fs::path sample = "/usr/share/assimp/models/FBX/box.fbx";
    if (!fs::exists(sample))
        GTEST_SKIP() << "sample model " << sample
                     << " is not installed (package assimp-testmodels)";
    std::ifstream in(sample, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Stops here if the sample does not pass the check, since the import below is meant to work on
    // bytes that did.
    ASSERT_TRUE(lumevar::checkFbxBytes(bytes, text.size()).empty());
    // No file of the name exists: the import reads the bytes it is given
    // and nothing else, and the model takes the name.
    const std::string named = asText(folder / "never-written.FBX");
    osg::ref_ptr<osg::Node> node = lumevar::importModel(bytes, text.size(), named);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), named);
    // The bounds of a node without geometry are not valid, so this shows that the import produced
    // something to draw and not just a named empty group.
    EXPECT_TRUE(node->getBound().valid());
    // A length of 0, a null pointer and bytes that are no model each have to end in a null node.
    EXPECT_EQ(lumevar::importModel(bytes, 0, named), nullptr);
    EXPECT_EQ(lumevar::importModel(nullptr, text.size(), named), nullptr);
    const std::string noise = "not a model";
    EXPECT_EQ(lumevar::importModel(reinterpret_cast<const unsigned char*>(noise.data()),
                                   noise.size(), named),
              nullptr);
}
