/*
 * Checks the STL reader and writer on files built byte by byte, on text, on installed sample
 * models and against the kernel's own STL code. Most tests write bytes to a scratch file, read it
 * into an StlData, compare vertices, normals, colour and skipped facets, and remove the file
 * themselves. Vertices are flat, nine numbers per kept facet, so facet f starts at index 9 * f.
 * Binary reads give as many normal values as vertex values, while a text file adds normals just
 * for kept facets that state a usable one.
 */
#include "orvista/StlReader.h"

#include "CGeoMeshTrangular3d.h"
#include "GeoMeshFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

using namespace orvista::stl;

namespace {

// Writes the bytes to a new file and returns its path; the caller has to remove it. Failures are
// reported with EXPECT because fatal assertions need a function returning void.
std::string scratchFile(const std::string& bytes)
{
    // mkstemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/orv-stl-XXXXXX";
    int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return tmpl;
}

// Appends the four bytes in the machine's own order, which matches STL's little-endian floats on a
// little-endian machine.
void putFloat(std::string& s, float f)
{
    char b[4];
    std::memcpy(b, &f, 4);
    s.append(b, 4);
}

// A binary STL built by hand: header text, count field, facets.
std::string binaryStl(const std::string& headerStart, uint32_t countField, int facets,
                      const std::string& tail = "")
{
    std::string s = headerStart;
    // Pads a short header text with zeros, or cuts a long one, so the count field starts at byte
    // 80.
    s.resize(80, '\0');
    // Written as given and not derived from facets, which lets a test make the two disagree.
    s.append(reinterpret_cast<const char*>(&countField), 4);
    for (int i = 0; i < facets; ++i) {
        putFloat(s, 0);
        putFloat(s, 0);
        putFloat(s, 1);
        for (int v = 0; v < 3; ++v) {
            // Facet i has the corners (i, 0, 0.5), (i+1, 0, 0.5) and (i, 1, 0.5), so the x values
            // tell which facet a vertex came from.
            putFloat(s, float(i + (v == 1)));
            putFloat(s, float(v == 2));
            putFloat(s, 0.5f);
        }
        // The two attribute bytes complete the 50 bytes of a facet: twelve floats make 48.
        s.append(2, '\0');
    }
    return s + tail;
}

} // namespace

// The number of facets follows from the file size, (size - 84) / 50 rounded down. Twelve facets
// make 684 bytes and give 12 although the count field says 10; 30 stray bytes after one facet make
// 164 and still give 1.
TEST(StlReader, BinaryCasesFromTheFileSize)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        size_t facets;
    };
    const Case cases[] = {
        {"exactly 84 bytes", binaryStl("", 0, 0), true, 0},
        {"count field ignored", binaryStl("any header", 10, 12), true, 12},
        {"partial trailing facet ignored", binaryStl("", 1, 1, std::string(30, 'x')), true, 1},
        {"header starting with solid", binaryStl("solid but binary", 3, 3), true, 3},
        {"header after blanks starting with solid", binaryStl("  \nsolid x", 2, 2), true, 2},
        {"shorter than 84 bytes", std::string(60, 'a'), false, 0},
        {"empty", std::string(), false, 0},
        {"only blanks", std::string("  \n\t "), false, 0},
    };
    for (const Case& c : cases) {
        std::string path = scratchFile(c.bytes);
        StlData data;
        EXPECT_EQ(ReadStl(path, data), c.ok) << c.what;
        // Refused files have 0 facets in the table, so this also checks that a failed read leaves
        // no vertices behind.
        EXPECT_EQ(data.vertices.size(), 9 * c.facets) << c.what;
        EXPECT_EQ(data.normals.size(), data.vertices.size()) << c.what;
        EXPECT_EQ(data.colour, kDefaultColour) << c.what;
        unlink(path.c_str());
    }
}

TEST(StlReader, SignatureCarriesTheColourAndWriterRoundTrips)
{
    // Two facets of nine numbers each, with different positions so that swapped facets would show.
    const std::vector<float> v{0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 5};
    char tmpl[] = "/tmp/orv-stl-XXXXXX";
    close(mkstemp(tmpl));
    ASSERT_TRUE(WriteStlBinary(tmpl, v, 0x002878E6u));
    StlData data;
    ASSERT_TRUE(ReadStl(tmpl, data));
    EXPECT_EQ(data.colour, 0x002878E6u);
    ASSERT_EQ(data.vertices.size(), 18u);
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(data.vertices[i], v[i]);
    EXPECT_EQ(data.normals[2], 1.0); // counter-clockwise in XY: +Z
    EXPECT_EQ(Signature().size(), 30u);
    unlink(tmpl);
}

// Two of the three facets survive. Lines that are no vertex by their number of pieces are passed
// over, while a vertex line with a malformed number costs its whole facet.
TEST(StlReader, AsciiLinesPiecesAndNumbers)
{
    const std::string text = "\n  solid part\n"
                             "facet normal 0 0 1\n"
                             "  outer loop\n"
                             "vertex 0 0 0\n"
                             "      vertex 1 0 0\n"
                             "\tvertex 0 1 0\n"
                             "  endloop\nendfacet\n"
                             "facet normal - 0 0 1\n" // a sixth piece: no normal
                             "vertex 2 2 2 2\n"       // five pieces: not a vertex
                             "vertex 3 3 3\n"
                             "vertex 4 4 4\n"
                             "vertex 5 5 5\n"
                             "facet normal 0 0 1\n"
                             "vertex +1 0 0\n" // leading plus: the facet is left out
                             "vertex .5 0 0\n" // leading point: likewise
                             "vertex 6 6 6\n"
                             "endsolid\n";
    std::string path = scratchFile(text);
    StlData data;
    ASSERT_TRUE(ReadStl(path, data));
    ASSERT_EQ(data.vertices.size(), 18u);
    EXPECT_EQ(data.vertices[3], 1.0);
    // Index 9 starts the second facet. The line of five pieces before it was not taken as a
    // vertex, so the facet begins with (3, 3, 3).
    EXPECT_EQ(data.vertices[9], 3.0);
    EXPECT_EQ(data.vertices[15], 5.0);
    // Counted per facet: the third has two unreadable vertices and still adds one.
    EXPECT_EQ(data.skippedFacets, 1);
    EXPECT_EQ(data.normals.size(), 9u); // one facet normal, three times
    unlink(path.c_str());
}

TEST(StlReader, FacetsWithoutFiniteVerticesAreLeftOutWhole)
{
    // Binary: a facet with a NaN or an infinite coordinate is left out, the
    // facets after it keep their own vertices; a normal that is not finite
    // is made from the facet's winding.
    std::string bytes = binaryStl("", 4, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A facet starts at 84 + 50 * i with 12 bytes of normal, followed by nine floats of vertices.
    // Four bytes further is the first vertex's y; 4 * 8 further, on the next line, is the last
    // vertex's z.
    std::memcpy(&bytes[84 + 50 * 1 + 12 + 4], &nan, 4);     // facet 1, vertex 1 y
    std::memcpy(&bytes[84 + 50 * 2 + 12 + 4 * 8], &inf, 4); // facet 2, vertex 3 z
    std::memcpy(&bytes[84 + 50 * 3], &nan, 4);              // facet 3, normal x
    std::string path = scratchFile(bytes);
    StlData data;
    ASSERT_TRUE(ReadStl(path, data));
    ASSERT_EQ(data.vertices.size(), 18u);
    EXPECT_EQ(data.skippedFacets, 2);
    EXPECT_EQ(data.vertices[0], 0.0);  // facet 0
    // Facet 3 moved up to second place, so its values start at index 9. Its second vertex has x =
    // 3 + 1.
    EXPECT_EQ(data.vertices[12], 4.0); // facet 3, its second vertex
    ASSERT_EQ(data.normals.size(), 18u);
    EXPECT_EQ(data.normals[9], 0.0f);
    EXPECT_EQ(data.normals[11], 1.0f); // (1,0,0) x (0,1,0)
    unlink(path.c_str());

    // ASCII: a number beyond the double range is not a number; a normal
    // beyond the single range is no normal.
    const std::string text = "solid s\n"
                             "facet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                             "facet normal 0 0 1\nvertex 0 0 0\nvertex 1e999 0 0\nvertex 0 1 0\n"
                             "facet normal 0 0 1e39\nvertex 7 0 0\nvertex 8 0 0\nvertex 7 1 0\n"
                             "endsolid\n";
    path = scratchFile(text);
    // The same StlData is used again. Two facets and one skipped, not sums with the previous read,
    // show that reading starts afresh.
    ASSERT_TRUE(ReadStl(path, data));
    ASSERT_EQ(data.vertices.size(), 18u);
    // The third facet keeps its vertices although its normal is dropped.
    EXPECT_EQ(data.vertices[9], 7.0);
    EXPECT_EQ(data.skippedFacets, 1);
    // 1e39 is above the largest float, about 3.4e38, so just the first facet contributes a normal,
    // repeated for its three vertices.
    EXPECT_EQ(data.normals.size(), 9u);
    for (float n : data.normals)
        EXPECT_TRUE(std::isfinite(n));
    unlink(path.c_str());

    // A text whose only facet is left out stays text: nothing is read from
    // it as binary facets.
    path = scratchFile("solid s\nfacet normal 0 0 1\nvertex 0 0 +0\nvertex 1 0 0\nvertex 0 1 0\n"
                       "endfacet\nendsolid s\n" +
                       std::string(100, ' '));
    // The blanks bring the text to 187 bytes, enough for two binary facets by size. An empty
    // result therefore shows that the reader did not fall back to binary.
    ASSERT_TRUE(ReadStl(path, data));
    EXPECT_TRUE(data.vertices.empty());
    EXPECT_EQ(data.skippedFacets, 1);
    unlink(path.c_str());
}

// The count field is 0 while the file holds 20000 facets, so the total passed to the callback must
// come from the file size.
TEST(StlReader, ProgressIsThrottledButEnds)
{
    std::string path = scratchFile(binaryStl("", 0, 20000));
    StlData data;
    int calls = 0;
    // Starting at -1 makes the checks fail if the callback never runs.
    int64_t lastStep = -1, total = -1;
    ASSERT_TRUE(ReadStlBinary(path, data, [&](int64_t step, int64_t n, const std::wstring&) {
        ++calls;
        lastStep = step;
        total = n;
    }));
    EXPECT_EQ(total, 20000);
    // However many steps are left out, the last call must report the full count, so that a
    // progress display reaches its end.
    EXPECT_EQ(lastStep, 20000);
    EXPECT_LT(calls, 100); // not one message per facet
    unlink(path.c_str());
}

TEST(StlReader, LargeBinaryFilesKeepEveryFacetInItsPlace)
{
    // More facets than one read block holds, every one with a normal and
    // corners of its own, so a facet converted into another's place shows.
    const int facets = 50001;
    // Built here and not with binaryStl, which gives every facet the same normal and could not
    // reveal normals that were mixed up.
    std::string bytes(80, '\0');
    const uint32_t count = facets;
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (int i = 0; i < facets; ++i) {
        putFloat(bytes, float(i));
        putFloat(bytes, -float(i));
        putFloat(bytes, 0.25f);
        // Steps of 0.125 on numbers up to 50001 fit a float exactly, so the values can be compared
        // below with no tolerance.
        for (int v = 0; v < 9; ++v)
            putFloat(bytes, float(i) + 0.125f * float(v));
        bytes.append(2, '\0');
    }
    const std::string path = scratchFile(bytes);
    StlData data;
    ASSERT_TRUE(ReadStl(path, data));
    unlink(path.c_str());
    ASSERT_EQ(data.vertices.size(), 9u * facets);
    ASSERT_EQ(data.normals.size(), 9u * facets);
    int wrong = 0;
    // Stops after five wrong facets, and the break below reports one value per facet, so a shifted
    // block does not flood the output.
    for (int i = 0; i < facets && wrong < 5; ++i)
        for (int v = 0; v < 9; ++v) {
            const size_t at = 9 * size_t(i) + v;
            const float normal[3] = {float(i), -float(i), 0.25f};
            if (data.vertices[at] != double(float(i) + 0.125f * float(v)) ||
                data.normals[at] != normal[v % 3]) {
                ADD_FAILURE() << "facet " << i << " value " << v;
                ++wrong;
                break;
            }
        }
}

TEST(StlReader, AssimpTestModelsWhenInstalled)
{
    const char* files[] = {"/usr/share/assimp/models/STL/Spider_ascii.stl",
                           "/usr/share/assimp/models/STL/Wuson.stl",
                           "/usr/share/assimp/models/STL/Spider_binary.stl",
                           "/usr/share/assimp/models/STL/sphereWithHole.stl",
                           "/usr/share/assimp/models/STL/triangle.stl"};
    int found = 0;
    for (const char* f : files) {
        // A model that is not installed is passed over. The test counts as skipped if none of them
        // is found.
        if (access(f, R_OK) != 0)
            continue;
        ++found;
        StlData data;
        EXPECT_TRUE(ReadStl(f, data)) << f;
        EXPECT_GT(data.vertices.size(), 0u) << f;
        // A remainder would mean a facet with missing vertices.
        EXPECT_EQ(data.vertices.size() % 9, 0u) << f;
    }
    if (found == 0)
        GTEST_SKIP() << "assimp-testmodels is not installed";
}

// The kernel writes coloured binary STL files with the same signature and
// colour word: each side reads the other's files with their colour.
TEST(StlReader, TheKernelsColouredFilesAndOursReadEachOther)
{
    // Compared first, since each side finds the colour through this signature.
    ASSERT_EQ(
        std::memcmp(Vask::binaryStlSignature(), Signature().data(), Vask::kBinaryStlSignatureSize),
        0);
    // Near 3400000 neighbouring floats are 0.25 apart, which is why the expected values below go
    // through float before they are compared as doubles.
    const double x0 = 500000.0, y0 = 3400000.0;
    Vask::CGeoMeshTinSurface3d mesh;
    ASSERT_TRUE(mesh.set(
        std::vector<Vask::CGeoTriangle3d>{{{x0, y0, 10}, {x0 + 4, y0, 10}, {x0 + 4, y0 + 4, 12}},
                                          {{x0, y0, 10}, {x0 + 4, y0 + 4, 12}, {x0, y0 + 4, 11}}},
        true));
    const std::string fromKernel = scratchFile("");
    // scratchFile made an empty file, which the export fills. Its path is plain ASCII, so widening
    // it character by character is enough.
    ASSERT_TRUE(mesh.exportBinaryFile(
        CString(std::wstring(fromKernel.begin(), fromKernel.end()).c_str()), 0x00336699u));
    StlData data;
    ASSERT_TRUE(ReadStl(fromKernel, data));
    EXPECT_EQ(data.colour, 0x00336699u);
    ASSERT_EQ(data.vertices.size(), 18u);
    std::vector<Vask::CGeoTriangle3d> tris;
    // The expected corners are taken back from the mesh, so the comparison follows its own order
    // of triangles and corners.
    mesh.get(tris);
    for (size_t t = 0; t < 2; ++t)
        for (unsigned k = 0; k < 3; ++k) {
            // The file holds floats: survey coordinates round to float.
            EXPECT_EQ(data.vertices[9 * t + 3 * k], double(float(tris[t][k].x)));
            EXPECT_EQ(data.vertices[9 * t + 3 * k + 1], double(float(tris[t][k].y)));
            EXPECT_EQ(data.vertices[9 * t + 3 * k + 2], double(float(tris[t][k].z)));
        }

    const std::string fromUs = scratchFile("");
    // Two triangles of a unit square that share the diagonal from (0, 0, 0) to (1, 1, 0): six
    // corners at four positions.
    const std::vector<float> v = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
    ASSERT_TRUE(WriteStlBinary(fromUs, v, 0x00112233u));
    Vask::StlMeshData kernel;
    ASSERT_EQ(
        Vask::readStlMesh(CString(std::wstring(fromUs.begin(), fromUs.end()).c_str()), kernel),
        Vask::StlReadStatus::eOk);
    EXPECT_TRUE(kernel.hasColour);
    EXPECT_EQ(kernel.colour, 0x00112233u);
    // The kernel's list holds one entry per corner, 2 * 3 = 6, while its points are merged to the
    // four distinct positions.
    EXPECT_EQ(kernel.triangles.size(), 6u);
    EXPECT_EQ(kernel.points.size(), 4u);
    std::remove(fromKernel.c_str());
    std::remove(fromUs.c_str());
}
