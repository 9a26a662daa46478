// Mesh files: golden bytes and round trips of ASCII and binary STL, 3dFace,
// topology and triangle-list files; STL files of other programs read as
// assimp reads them; hostile files refused with the mesh unchanged.
#include "CGeoMeshTrangular3d.h"
#include "StrandelTestSurface.h"
#include "GeoMeshFile.h"
#include "trimesh_fixtures.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace Vask;
using namespace TrimeshFixtures;
using namespace std::string_literals;

namespace {

// The one triangle most tests start from. It lies in the plane z = 2, and its corner order gives
// the normal +z: B-A = (2,0,0) crossed with C-A = (0,2,0) is (0,0,4). All coordinates are exact in
// a float as well as a double, so golden bytes and equality checks need no tolerance. Changing a
// number here changes the golden texts and the tests that look for B().x == 0.5.
CGeoMeshTrangular3d oneFace()
{
    CGeoMeshTrangular3d m;
    m.set(std::vector<CGeoTriangle3d>{CGeoTriangle3d({-1.5, 0.25, 2}, {0.5, 0.25, 2},
                                                     {-1.5, 2.25, 2})},
          true);
    return m;
}

// Turns pairs of hex digits into bytes. A blank may stand only between pairs, since the two
// characters at i are always taken together; an odd digit left at the end is dropped by the loop
// bound. Pairs that do not start with a hex digit make std::stoi throw, which fails the test.
std::string hex(const std::string& h)
{
    std::string out;
    for (size_t i = 0; i + 1 < h.size();) {
        if (h[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The exact text exportFile must give for oneFace(): CRLF line ends, 15 decimals and these
// indents. Two tests compare against it, the second to show that a failed write elsewhere left the
// file alone.
const char* const kAsciiGolden =
    "solid Strandel2.1\r\n"
    "  facet normal 0.000000000000000 0.000000000000000 1.000000000000000\r\n"
    "     outer loop\r\n"
    "      vertex -1.500000000000000 0.250000000000000 2.000000000000000\r\n"
    "      vertex 0.500000000000000 0.250000000000000 2.000000000000000\r\n"
    "      vertex -1.500000000000000 2.250000000000000 2.000000000000000\r\n"
    "     endloop\r\n"
    "  endfacet\r\n"
    "endsolid\r\n";

// Fixes the ASCII layout byte for byte first and then reads the same file back, so a change made
// alike in writer and reader still shows up as a changed golden text.
TEST(MeshFiles, AsciiStlGoldenBytesAndRoundTrip)
{
    TempDir dir;
    const CGeoMeshTrangular3d m = oneFace();
    ASSERT_TRUE(m.exportFile(dir.wfile("sub/one.stl").c_str())); // the folder is created
    EXPECT_EQ(readBytes(dir.file("sub/one.stl")), kAsciiGolden);

    CGeoMeshTrangular3d back;
    ASSERT_TRUE(back.fromStlFile(dir.wfile("sub/one.stl").c_str()));
    ASSERT_EQ(back.numTriangles(), 1u);
    // The tolerance is zero because 15 decimals hold these coordinates in full, so reading them
    // back must give the very same doubles.
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_TRUE(back.faces()[0][k].isEqualTo(m.faces()[0][k], CGeoTol(0, 0, 0)));
    // File normals matching the plane's leave the face's unset.
    EXPECT_EQ(back.faces()[0].cornerNormalCount(), 0u);
    EXPECT_TRUE(back.isValid());

    // A terrain comes back face by face in order.
    CGeoMeshTrangular3d big;
    big.set(terrain(10, 1.0, 500000.0, 3000000.0), true);
    ASSERT_TRUE(big.exportFile(dir.wfile("big.stl").c_str()));
    // back still holds the face read before, so the count check below would also catch a reader
    // that adds to the mesh instead of replacing its faces.
    ASSERT_TRUE(back.fromStlFile(dir.wfile("big.stl").c_str()));
    ASSERT_EQ(back.numTriangles(), big.numTriangles());
    for (size_t i = 0; i < big.numTriangles(); ++i)
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_NEAR(back.faces()[i][k].distanceTo(big.faces()[i][k]), 0.0, 1e-9);
}

// Checks the binary writer against fixed bytes, then follows the colour word through both readers:
// fromStlFile, which leaves the caller's variable alone when there is no colour, and readStlMesh,
// which reports it with a flag.
TEST(MeshFiles, BinaryStlGoldenBytesAndColour)
{
    TempDir dir;
    const CGeoMeshTrangular3d m = oneFace();
    ASSERT_TRUE(m.exportBinaryFile(dir.wfile("one.stl").c_str(), 0x00332211u));
    // The pieces add up to the STL layout: 30 bytes of signature, 4 of colour, 19 of version text
    // and 27 zeros make the 80-byte header, then come the 4-byte count and one 50-byte record, 134
    // bytes in all. Numbers are little-endian, so colour 0x00332211 is stored as 11 22 33 00.
    const std::string golden = hex(
        // "Create By " and the product name in GBK, a zero byte
        "43726561746520427920 e1b6bae242494dbbe3beb0b3cacfd6cfb5cdb3 00"
        // colour word
        "11223300"
        // "算法库2, 1, 9, 173" in GBK and a zero byte
        "cbe3b7a8bfe2322c20312c20392c20313733 00"
        // 27 zero bytes, then the count
        "000000000000000000000000000000000000000000000000000000 01000000"
        // normal, three vertices, attribute
        "00000000 00000000 0000803f"
        "0000c0bf 0000803e 00000040"
        "0000003f 0000803e 00000040"
        "0000c0bf 00001040 00000040"
        "0000");
    EXPECT_EQ(readBytes(dir.file("one.stl")), golden);

    // Starts at a value the file does not hold, so the check below proves that the reader wrote
    // it.
    uint32_t colour = 7;
    CGeoMeshTrangular3d back;
    ASSERT_TRUE(back.fromStlFile(dir.wfile("one.stl").c_str(), colour));
    EXPECT_EQ(colour, 0x00332211u);
    EXPECT_EQ(back.faces()[0].C().y, 2.25);
    // Other files leave the colour as it was: an ASCII STL and a binary
    // STL without the signature.
    ASSERT_TRUE(m.exportFile(dir.wfile("one.txt.stl").c_str()));
    // Set back to 7, because the read before left 0x00332211 here and an untouched variable could
    // not be told from a rewritten one.
    colour = 7;
    ASSERT_TRUE(back.fromStlFile(dir.wfile("one.txt.stl").c_str(), colour));
    EXPECT_EQ(colour, 7u);
    std::string foreign = golden;
    // Overwrites just the 30 signature bytes and leaves the colour word at offset 30 in place. The
    // reader therefore has to skip the colour because the signature is absent, not because the
    // bytes are zero.
    std::memset(&foreign[0], 'x', 30);
    writeBytes(dir.file("foreign.stl"), foreign);
    ASSERT_TRUE(back.fromStlFile(dir.wfile("foreign.stl").c_str(), colour));
    EXPECT_EQ(colour, 7u);

    StlMeshData data;
    ASSERT_EQ(readStlMesh(dir.wfile("one.stl").c_str(), data), StlReadStatus::eOk);
    EXPECT_TRUE(data.hasColour);
    EXPECT_EQ(data.colour, 0x00332211u);
    EXPECT_EQ(data.triangles, (std::vector<int32_t>{0, 1, 2}));
    // data still has hasColour set from the file before, so this also shows that a read clears the
    // flag.
    ASSERT_EQ(readStlMesh(dir.wfile("foreign.stl").c_str(), data), StlReadStatus::eOk);
    EXPECT_FALSE(data.hasColour);
}

// Covers the two other text exports. A 3dFace block repeats the first corner as a fourth point and
// ends with a blank line; a topology file lists a point count, the points, a triangle count and
// index triples.
TEST(MeshFiles, ThreeDFaceAndTopologyGoldenBytesAndRoundTrip)
{
    TempDir dir;
    const CGeoMeshTrangular3d m = oneFace();
    ASSERT_TRUE(m.export3dFaceFile(dir.wfile("one.3df").c_str()));
    EXPECT_EQ(readBytes(dir.file("one.3df")),
              "3dFace\r\n"
              "-1.500000000000000,0.250000000000000,2.000000000000000\r\n"
              "0.500000000000000,0.250000000000000,2.000000000000000\r\n"
              "-1.500000000000000,2.250000000000000,2.000000000000000\r\n"
              "-1.500000000000000,0.250000000000000,2.000000000000000\r\n"
              "\r\n");
    // The points come out ordered by x and then y, not in corner order: A gets index 0, C index 1
    // and B index 2. The triangle is therefore written 0,2,1, which still runs A, B, C and keeps
    // its winding.
    ASSERT_TRUE(m.export3dTopoFile(dir.wfile("one.topo").c_str()));
    EXPECT_EQ(readBytes(dir.file("one.topo")),
              "3\r\n"
              "-1.500000000000000,0.250000000000000,2.000000000000000\r\n"
              "-1.500000000000000,2.250000000000000,2.000000000000000\r\n"
              "0.500000000000000,0.250000000000000,2.000000000000000\r\n"
              "1\r\n"
              "0,2,1\r\n");
    CGeoMeshTrangular3d back;
    ASSERT_TRUE(back.fromTopoFile(dir.wfile("one.topo").c_str()));
    ASSERT_EQ(back.numTriangles(), 1u);
    // B is the third point of the file, so x = 0.5 shows that the indices were followed rather
    // than the points taken in file order.
    EXPECT_EQ(back.faces()[0].B().x, 0.5);

    // A moved mesh writes its points through its matrix.
    CGeoMeshTrangular3d moved = oneFace();
    // The corners stay at z = 2 and the matrix adds 1, so the file must show z = 3.
    moved.setTtransMartix(CGeoMatrix3d::translation(CGeoVector3d(0, 0, 1)));
    ASSERT_TRUE(moved.export3dTopoFile(dir.wfile("moved.topo").c_str()));
    EXPECT_NE(readBytes(dir.file("moved.topo")).find(",3.000000000000000\r\n"), std::string::npos);

    // A terrain round trip through the topology file keeps every face.
    CGeoMeshTrangular3d big;
    big.set(terrain(12), true);
    ASSERT_TRUE(big.export3dTopoFile(dir.wfile("big.topo").c_str()));
    ASSERT_TRUE(back.fromTopoFile(dir.wfile("big.topo").c_str()));
    EXPECT_EQ(back.numTriangles(), big.numTriangles());
    EXPECT_TRUE(back.isValid());
    // Faces are compared by position in the list, so the round trip must keep the order of faces
    // and of the corners within each, not just the shape.
    for (size_t i = 0; i < big.numTriangles(); ++i)
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_NEAR(back.faces()[i][k].distanceTo(big.faces()[i][k]), 0.0, 1e-12);
}

// Writing an empty mesh succeeds in each format, but reading a file without triangles fails and
// must leave the target mesh as it was.
TEST(MeshFiles, EmptyMeshFiles)
{
    TempDir dir;
    const CGeoMeshTrangular3d empty;
    ASSERT_TRUE(empty.exportFile(dir.wfile("e.stl").c_str()));
    EXPECT_EQ(readBytes(dir.file("e.stl")), "solid Strandel2.1\r\nendsolid\r\n");
    ASSERT_TRUE(empty.exportBinaryFile(dir.wfile("e.bin").c_str(), 0));
    // An 80-byte header and a 4-byte count of zero, with no records after them.
    EXPECT_EQ(readBytes(dir.file("e.bin")).size(), 84u);
    ASSERT_TRUE(empty.export3dFaceFile(dir.wfile("e.3df").c_str()));
    EXPECT_EQ(readBytes(dir.file("e.3df")), "");
    ASSERT_TRUE(empty.export3dTopoFile(dir.wfile("e.topo").c_str()));
    EXPECT_EQ(readBytes(dir.file("e.topo")), "0\r\n0\r\n");
    // Starts with one face, so that a failed read that cleared the mesh would show in the count at
    // the end.
    CGeoMeshTrangular3d m = oneFace();
    for (const char* name : {"e.stl", "e.bin"})
        EXPECT_FALSE(m.fromStlFile(dir.wfile(name).c_str()));
    EXPECT_FALSE(m.fromTopoFile(dir.wfile("e.topo").c_str()));
    EXPECT_EQ(m.numTriangles(), 1u);
}

TEST(MeshFiles, TextReadersTable)
{
    TempDir dir;
    // One text and what a reader must make of it. faces counts only when ok is true; a refused
    // text must leave the single face of oneFace() instead.
    struct Case {
        const char* text;
        bool topo; // read with fromTopoFile, else fromTxtFile
        bool ok;
        size_t faces;
    } cases[] = {
        {"0,0,0,1,0,0,0,1,0\n1,1,1,2,1,1,1,2,1\r\nbad line\n", false, true, 2},
        {"0,0,0,1,0,0\n", false, false, 0},
        {"0,,0,0,1,0,0,0,1,0\n", false, true, 1}, // runs of commas give no field
        {"3\n0 0 0\n1,0,0\n0 1 0\n1\n0, 1, 2\n", true, true, 1},
        {"3\n0 0 0\n1 0 0\n0 1 0\n2\n0 1 2\n0 1 3\n", true, true, 1}, // index beyond the points
        {"3\n0 0 0\n1 0 0\n0 1 0\n5\n0 1 2\n", true, true, 1},        // lines missing at the end
        {"0,0,0,1,0,0,0,1,0\n", true, true, 1},                       // a triangle list
        {"3dFace\n0,0,0\n1,0,0\n0,1,0\n0,0,0\n\n", true, false, 0},   // 3dFace is not read
        {"999999999\n0 0 0\n", true, false, 0}, // a count the file cannot hold
        {"-4\n", true, false, 0},
        {"1,2\n", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(dir.file("t.txt"), c.text);
        // A fresh mesh for each row, so that no row can pass on faces left by the one before.
        CGeoMeshTrangular3d m = oneFace();
        const bool ok = c.topo ? m.fromTopoFile(dir.wfile("t.txt").c_str())
                               : m.fromTxtFile(dir.wfile("t.txt").c_str());
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(m.numTriangles(), c.ok ? c.faces : 1u);
    }
    CGeoMeshTrangular3d m;
    EXPECT_FALSE(m.fromTxtFile(dir.wfile("missing.txt").c_str()));
    EXPECT_FALSE(m.fromTopoFile(dir.wfile("missing.txt").c_str()));
}

TEST(MeshFiles, TopologyTrianglesNamingAPointTwiceAreLeftOut)
{
    // Two triangles through one corner twice, then a sound one: the self-check
    // and the search for crossing faces see the sound one only.
    TempDir dir;
    // The file has three good points and three triangles. The first two both name point 1 twice,
    // so only 0,1,2 remains and the message must count 2.
    writeBytes(dir.file("repeated.topo"), "3\n0,0,0\n1,0,0\n0,1,0\n3\n0,1,1\n0,1,1\n0,1,2\n");
    CGeoMeshTinSurface3d m;
    ASSERT_TRUE(m.fromTopoFile(dir.wfile("repeated.topo").c_str()));
    ASSERT_EQ(m.numTriangles(), 1u);
    EXPECT_TRUE(m.isValid());
    EXPECT_FALSE(m.isSelfIntersection());
    EXPECT_EQ(m.getLastErrorMsg().str(), L"已舍弃 2 个角点重复的三角形。");
    std::vector<CGeoPoint3d> pts;
    size_t repeated = 0;
    // The parser called on its own gives the same count through its last argument, and the three
    // corners of the one triangle kept.
    EXPECT_TRUE(readTopologyText(readBytes(dir.file("repeated.topo")), pts, &repeated));
    EXPECT_EQ(repeated, 2u);
    EXPECT_EQ(pts.size(), 3u);
}

// Each row goes through readStlBytes in memory and again through fromStlFile from disk, so both
// entries must agree on what is an STL file. The ASCII rows pin down the number format: 1e2 is
// taken, while .5, 5. and +1 are refused.
TEST(MeshFiles, StlReaderTable)
{
    TempDir dir;
    const std::string facet = "  facet normal 0 0 1\n   outer loop\n"
                              "    vertex 0 0 0\n    vertex 1 0 0\n    vertex 0 1 0\n"
                              "   endloop\n  endfacet\n";
    // A complete binary file of 84 + 50 = 134 bytes whose header starts with "solid". The first
    // word alone must not decide the format. Its single record is all zeros, so the three corners
    // coincide and are still read.
    std::string binary(84, '\0');
    std::memcpy(&binary[0], "solid but binary", 16);
    binary[80] = 1;
    binary += std::string(50, '\0');
    // A count of 2 needs 84 + 2 * 50 = 184 bytes, but only 134 are there.
    std::string shortCount(84, '\0');
    shortCount[80] = 2;
    shortCount += std::string(50, '\0');
    // The count is 4294967295, which asks for 214748364834 bytes. Worked out in 32 bits the size
    // would wrap to 34 and seem to fit into these 84 bytes, so the check has to use wider numbers.
    std::string hugeCount(84, '\0');
    hugeCount[80] = hugeCount[81] = hugeCount[82] = hugeCount[83] = '\xff';
    struct Case {
        std::string bytes;
        bool ok;
        size_t points;
    } cases[] = {
        {"solid x\n" + facet + "endsolid x\n", true, 3},
        {"\n\t  solid x\n" + facet + facet + "endsolid\n", true, 6},
        {"solid x\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendsolid\n", false, 0}, // column 0
        {"solid x\n vertex 1e2 0 0\n vertex 1 0 0\n vertex 0 1 0\n", true, 3},
        {"solid x\n vertex .5 0 0\n vertex 1 0 0\n vertex 0 1 0\n", false, 0},
        {"solid x\n vertex 5. 0 0\n vertex 1 0 0\n vertex 0 1 0\n", false, 0},
        {"solid x\n vertex +1 0 0\n vertex 1 0 0\n vertex 0 1 0\n", false, 0},
        {"solid x\n vertex 1 0\n vertex 1 0 0\n vertex 0 1 0\n vertex 0 0 1\n", false, 0},
        {"SOLID x\n" + facet, false, 0}, // case-sensitive: read as binary, too short
        {binary, true, 3},               // "solid" header without vertices
        {shortCount, false, 0},          // the count promises more than the file holds
        {hugeCount, false, 0},
        {"", false, 0},
        {"solid", false, 0},
        {"  \n ", false, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        std::vector<CGeoPoint3d> pts;
        std::vector<CGeoVector3d> normals;
        // No row carries the colour signature, so the 5 must survive good and bad files alike.
        uint32_t colour = 5;
        EXPECT_EQ(readStlBytes(c.bytes.data(), c.bytes.size(), pts, normals, colour), c.ok);
        if (c.ok) {
            EXPECT_EQ(pts.size(), c.points);
        }
        EXPECT_EQ(colour, 5u);
        writeBytes(dir.file("s.stl"), c.bytes);
        CGeoMeshTrangular3d m = oneFace();
        EXPECT_EQ(m.fromStlFile(dir.wfile("s.stl").c_str()), c.ok && c.points >= 3);
        if (!c.ok) {
            EXPECT_EQ(m.faces()[0].B().x, 0.5); // unchanged
        }
    }
    StlMeshData data;
    EXPECT_EQ(readStlMesh(dir.wfile("nothing.stl").c_str(), data), StlReadStatus::eFileMissing);
    writeBytes(dir.file("s.stl"), shortCount);
    EXPECT_EQ(readStlMesh(dir.wfile("s.stl").c_str(), data), StlReadStatus::eNotStl);
    // A count of zero with nothing after it is a well-formed file, so the status is eNoTriangles
    // and not eNotStl as for the short file above.
    writeBytes(dir.file("s.stl"), std::string(84, '\0'));
    EXPECT_EQ(readStlMesh(dir.wfile("s.stl").c_str(), data), StlReadStatus::eNoTriangles);
}

// The corners run so that the plane's normal is +z, while the file says -z. The file's normal is
// kept for the face and its corners, but normal() still follows the corner order: the reader
// neither turns the triangle nor drops the normal.
TEST(MeshFiles, FileNormalsThatDifferAreKept)
{
    TempDir dir;
    writeBytes(dir.file("n.stl"), "solid n\n facet normal 0 0 -1\n  outer loop\n"
                                  "   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
                                  "  endloop\n endfacet\nendsolid n\n");
    CGeoMeshTrangular3d m;
    ASSERT_TRUE(m.fromStlFile(dir.wfile("n.stl").c_str()));
    EXPECT_EQ(m.faces()[0].faceNormal().z, -1.0);
    EXPECT_EQ(m.faces()[0].cornerNormal(2).z, -1.0);
    EXPECT_EQ(m.faces()[0].normal().z, 1.0);
}

TEST(MeshFiles, FailedWriteLeavesTheOldFile)
{
    TempDir dir;
    const CGeoMeshTrangular3d m = oneFace();
    ASSERT_TRUE(m.exportFile(dir.wfile("keep.stl").c_str()));
    // A folder of the same name as the target cannot be replaced.
    std::filesystem::create_directory(dir.file("folder.stl"));
    // The export must report the failure and leave the folder standing, and the STL file beside it
    // must keep its bytes.
    EXPECT_FALSE(m.exportBinaryFile(dir.wfile("folder.stl").c_str(), 0));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.stl")));
    EXPECT_EQ(readBytes(dir.file("keep.stl")), kAsciiGolden);
}

// STL files of other programs, as Debian's assimp test models ship them.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether two reads gave the same lists, bit for bit (a negative zero is not
// a zero).
template <class A, class B> bool sameXyz(const std::vector<A>& a, const std::vector<B>& b)
{
    // Compared first, since the loop below indexes b by the size of a.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i].x, b[i].x) || !sameBits(a[i].y, b[i].y) || !sameBits(a[i].z, b[i].z))
            return false;
    return true;
}

// A plain aggregate, so that table rows can list points in braces; sameXyz needs only members x, y
// and z and compares it with the mesh's own types.
struct Xyz {
    double x, y, z;
};

// Pins down how single lines are read. A malformed facet normal line is passed over, whereas a
// malformed vertex line ends the read with failure.
TEST(MeshFiles, AsciiStlLinesTable)
{
    // The text before the padding is 14 bytes, so the line has 1029 before its end. The first 1023
    // hold the whole vertex, and the 6 blanks left over form a harmless second line.
    const std::string longLine = "  vertex 7 8 9" + std::string(1015, ' ') + "\n";
    // Here the numbers start at offset 1028, past the first 1023 bytes, so the first piece is a
    // vertex line without numbers and the read fails.
    const std::string lateNumbers = "  vertex" + std::string(1020, ' ') + "1 2 3\n";
    // "1." and 125 zeros make 127 characters, the longest number the table expects to be read; one
    // more zero makes 128 and is refused. Both mean 1, so length alone decides.
    const std::string number127 = "1." + std::string(125, '0');
    const std::string number128 = "1." + std::string(126, '0');
    struct Case {
        std::string body; // after "solid t\n"
        bool ok;
        // Also checked for rows that fail: the lists then hold what was read before the bad line.
        // Rows with one or two points succeed, so at this level whole triangles are not required.
        std::vector<Xyz> points, normals;
    } cases[] = {
        {"  vertex 1 2 3\n", true, {{1, 2, 3}}, {}},
        {" vertex  1   -2.5  3e2  \r\n", true, {{1, -2.5, 300}}, {}},
        {"\tvertex 1 2 3\x0b\x0c\r\n", true, {{1, 2, 3}}, {}},     // blank bytes around the fields
        {"  vertex -0 00.5 1E+2", true, {{-0.0, 0.5, 100}}, {}},   // no line end
        {"  vertex 1 2 3.1234567", true, {{1, 2, 3.1234567}}, {}}, // digits to the end
        {"vertex 1 2 3\n  vertex 4 5 6\n", true, {{4, 5, 6}}, {}}, // first column: not a keyword
        {"  VERTEX 1 2 3\n  vertex 4 5 6\n", true, {{4, 5, 6}}, {}},
        {"  endloop vertex 1 2 3\n  vertex 4 5 6\n", true, {{4, 5, 6}}, {}},
        {"  facet normal 0 0 1\n  vertex 1 2 3\n", true, {{1, 2, 3}}, {{0, 0, 1}}},
        {"  facet normal  0   0 -1\r\n  vertex 1 2 3\n", true, {{1, 2, 3}}, {{0, 0, -1}}},
        {"  facet normal - 0 0 1\n  vertex 1 2 3\n", true, {{1, 2, 3}}, {}},
        {"  facet  normal 0 0 1\n  vertex 1 2 3\n", true, {{1, 2, 3}}, {}},
        {"  facet normal 0 0 1 vertex\n  vertex 4 5 6\n", true, {{4, 5, 6}}, {}},
        {"  facet normal 0 0 .5\n  vertex 1 2 3\n", true, {{1, 2, 3}}, {}},
        {"  outer loop\r\n  vertex 1 2 3\r\n  endloop\r\n  endfacet\r\n", true, {{1, 2, 3}}, {}},
        {"  vertex 1 2 3\0 junk\n  vertex 4 5 6\n"s, true, {{1, 2, 3}, {4, 5, 6}}, {}},
        {"  vertex 1 2 " + number127 + "\n", true, {{1, 2, 1}}, {}},
        {longLine, true, {{7, 8, 9}}, {}}, // the blanks after 1023 bytes are a line of their own
        {"  vertex 1 2 3\n  vertex 1\t2 3\n", false, {{1, 2, 3}}, {}},
        {"  vertex 1 2 3\n  vertex 1 2 3 4\n  vertex 4 5 6\n", false, {{1, 2, 3}}, {}},
        {"  vertex 1 2 3\f4\n", false, {}, {}},
        {"  vertex 1 2\0 3\n"s, false, {}, {}},
        {"  vertex 1 2 " + number128 + "\n", false, {}, {}},
        {"  vertex 5. 2 3\n", false, {}, {}},
        {lateNumbers, false, {}, {}}, // the numbers fall into the line's second piece
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const std::string text = "solid t\n" + c.body;
        std::vector<CGeoPoint3d> pts;
        std::vector<CGeoVector3d> normals;
        // An empty list of cuts reads the text as a single part.
        EXPECT_EQ(readAsciiStlInParts(text, {}, pts, normals), c.ok);
        EXPECT_TRUE(sameXyz(pts, c.points));
        EXPECT_TRUE(sameXyz(normals, c.normals));
        // In a block of the text's own size, so that a sanitizer sees any
        // read past its end.
        const std::vector<char> exact(text.begin(), text.end());
        uint32_t colour = 0;
        EXPECT_EQ(readStlBytes(exact.data(), exact.size(), pts, normals, colour), c.ok);
    }
}

// An ASCII STL read in parts cut anywhere gives what one read gives: the
// same points and normals bit for bit, and for a bad vertex line in the
// first, a middle or the last facet the same failure with the same lists
// (the read stops at the first bad line, whatever part holds it).
TEST(MeshFiles, AsciiStlReadInPartsCutAnywhere)
{
    // Builds facet i with its middle vertex line given by the caller. For i = 3 the normal is 0
    // 3e-1 -1 and the last vertex 5e3 0.1 -0. Exponents, signs and long decimals are there so that
    // a cut inside a number would change its value if the parts were joined wrongly.
    auto facet = [](int i, const char* vertexLine) {
        const std::string n = std::to_string(i);
        return "  facet normal 0 " + n + "e-1 -1\r\n     outer loop\r\n      vertex " + n +
               ".25 -" + n + " 3000000.000000000000000\r\n" + vertexLine + "      vertex 5e" + n +
               " 0.1 -0\r\n     endloop\r\n  endfacet\r\n";
    };
    const char* good = "      vertex 500000.000000000000000 1 2\r\n";
    const char* bad = "      vertex 1 2\r\n";
    // Six facets, of which up to two get the bad line; -1 matches no facet. The text ends without
    // a line end, so its last line also has to be closed by the end of the data.
    auto file = [&](int badFacet, int secondBad) {
        std::string text = "solid cuts\r\n";
        for (int i = 0; i < 6; ++i)
            text += facet(i, i == badFacet || i == secondBad ? bad : good);
        // Odd lines: a long one in pieces, a zero byte, a tetrahedron's normal.
        text += "      vertex 1 1 1" + std::string(1100, ' ') + "\n";
        text += "      vertex 2 2 2\0 x\n"s;
        text += "  facet normal - 1 0 0\n      vertex 3 3 3\n";
        return text + "endsolid";
    };
    // A good file gives 6 * 3 points plus 3 from the odd lines, 21 in all, and 6 normals, as the
    // line with a lone minus adds none. With facet k bad, its first vertex and its normal still
    // count: 3k + 1 points and k + 1 normals, so 10 and 4 for k = 3.
    struct Case {
        std::string text;
        bool ok;
        size_t points; // up to the first bad line
        size_t normals;
    } cases[] = {
        {file(-1, -1), true, 21, 6},
        {file(0, -1), false, 1, 1},  // first facet
        {file(3, 4), false, 10, 4},  // a middle facet, and another bad one after it
        {file(5, -1), false, 16, 6}, // last facet
    };
    // A fixed seed, so that a failing set of cuts comes back on the next run.
    std::mt19937 rng(7);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        std::vector<CGeoPoint3d> onePts, pts;
        std::vector<CGeoVector3d> oneNormals, normals;
        // The read in one part is the reference for every set of cuts, so it is first held against
        // the counts of the table.
        ASSERT_EQ(readAsciiStlInParts(c.text, {}, onePts, oneNormals), c.ok);
        ASSERT_EQ(onePts.size(), c.points);
        ASSERT_EQ(oneNormals.size(), c.normals);
        // Three kinds of cuts: one at each position including both ends, one before every byte at
        // once, and 200 random triples. The triples are sorted but may repeat a position, which
        // gives empty parts.
        std::vector<std::vector<size_t>> cutSets;
        for (size_t at = 0; at <= c.text.size(); ++at)
            cutSets.push_back({at});
        std::vector<size_t> everywhere(c.text.size());
        std::iota(everywhere.begin(), everywhere.end(), size_t(0));
        cutSets.push_back(everywhere);
        for (int k = 0; k < 200; ++k) {
            std::vector<size_t> three;
            for (int j = 0; j < 3; ++j)
                three.push_back(rng() % (c.text.size() + 1));
            std::sort(three.begin(), three.end());
            cutSets.push_back(three);
        }
        size_t differ = 0;
        for (const std::vector<size_t>& cuts : cutSets) {
            const bool ok = readAsciiStlInParts(c.text, cuts, pts, normals);
            if (ok != c.ok || !sameXyz(pts, onePts) || !sameXyz(normals, oneNormals)) {
                // Counts every difference but reports only the first four, since one mistake could
                // otherwise print thousands of lines.
                if (++differ < 5)
                    ADD_FAILURE() << "cuts from " << cuts.front() << ", " << cuts.size() << " cuts";
            }
        }
        EXPECT_EQ(differ, 0u);
    }
}

// A file large enough to be read side by side through the ordinary entry
// gives what the read in one part gives, and fails as it fails.
TEST(MeshFiles, LargeAsciiStlReadsAsOnePart)
{
    std::string text = "solid big\n";
    char line[160];
    for (int i = 0; i < 40000; ++i) {
        std::snprintf(line, sizeof line, "  facet normal %.15f 0.5 -%.15f\n    outer loop\n",
                      0.001 * i, 1.0 / (i + 1));
        text += line;
        for (int k = 0; k < 3; ++k) {
            std::snprintf(line, sizeof line, "      vertex %.15f %.15f %.15f\n", 500000.0 + i + k,
                          3000000.0 - 0.37 * i, std::sin(0.01 * i + k));
            text += line;
        }
        text += "    endloop\n  endfacet\n";
    }
    text += "endsolid big\n";
    // Keeps the text above 4 MiB (4194304 bytes); a shorter one could turn this unnoticed into one
    // more small-file test.
    ASSERT_GT(text.size(), size_t(4) << 20);
    std::vector<CGeoPoint3d> onePts, pts;
    std::vector<CGeoVector3d> oneNormals, normals;
    uint32_t colour = 0;
    ASSERT_TRUE(readAsciiStlInParts(text, {}, onePts, oneNormals));
    ASSERT_EQ(onePts.size(), 120000u);
    // Index 37036 is the second corner of facet 12345, whose x was written as 500000 + 12345 + 1 =
    // 512346. This ties the reference itself to the input before anything is compared with it.
    EXPECT_EQ(onePts[3 * 12345 + 1].x, 500000.0 + 12345 + 1);
    ASSERT_TRUE(readStlBytes(text.data(), text.size(), pts, normals, colour));
    EXPECT_TRUE(sameXyz(pts, onePts));
    EXPECT_TRUE(sameXyz(normals, oneNormals));
    // A bad vertex line near the end.
    const size_t at = text.rfind("      vertex", text.size() - 2000);
    text.insert(at, "      vertex 1 2\n");
    ASSERT_FALSE(readAsciiStlInParts(text, {}, onePts, oneNormals));
    EXPECT_LT(onePts.size(), 120000u);
    EXPECT_FALSE(readStlBytes(text.data(), text.size(), pts, normals, colour));
    // After a failure the lists must also match: vertices that follow the bad line may not appear,
    // even if they lie in a part of their own.
    EXPECT_TRUE(sameXyz(pts, onePts));
    EXPECT_TRUE(sameXyz(normals, oneNormals));
}

TEST(MeshFiles, ThirdPartyStlFilesReadAsAssimpReadsThem)
{
    const std::filesystem::path folder = "/usr/share/assimp/models/STL";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "assimp-testmodels is not installed: " << folder;
    int compared = 0;
    size_t totalFaces = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".stl" && ext != ".STL")
            continue;
        SCOPED_TRACE(entry.path().string());
        Assimp::Importer importer;
        // Flags of 0 ask for no post-processing, so the faces are counted as loaded. ReadFile
        // gives null for a file it cannot read, and the face count then stays 0.
        const aiScene* scene = importer.ReadFile(entry.path().string(), 0);
        size_t assimpFaces = 0;
        if (scene)
            for (unsigned i = 0; i < scene->mNumMeshes; ++i)
                assimpFaces += scene->mMeshes[i]->mNumFaces;
        std::vector<CGeoPoint3d> pts;
        std::vector<CGeoVector3d> normals;
        uint32_t colour = 0;
        const bool ok = readStlFile(entry.path().wstring().c_str(), pts, normals, colour);
        // Files that hold no faces for assimp may be refused here or read as empty; both count as
        // agreement.
        EXPECT_EQ(ok && !pts.empty(), assimpFaces > 0);
        EXPECT_EQ(pts.size() / 3, assimpFaces);
        totalFaces += assimpFaces;
        StlMeshData data;
        if (assimpFaces > 0) {
            EXPECT_EQ(readStlMesh(entry.path().wstring().c_str(), data), StlReadStatus::eOk);
            EXPECT_EQ(data.triangles.size() / 3, assimpFaces);
        }
        ++compared;
    }
    // Without these two lower bounds an almost empty folder would pass with little or nothing
    // compared.
    EXPECT_GE(compared, 5);
    EXPECT_GT(totalFaces, 1000u);
}

} // namespace
