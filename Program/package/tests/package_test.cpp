#include <gtest/gtest.h>
#include <json/json.h>
#include <minizip/zip.h>
#include <openctm.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ElementGeometry.h"
#include "PackageWriter.h"
#include "vyplat/Folders.h"
#include "vyplat/HeldProcessors.h"
#include "vyplat/Paths.h"
#include "vyplat/Processors.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = vyplat::makeUniqueFolder(L"/tmp/pkgtest");
        ASSERT_FALSE(folder.empty());
        folder += L"/";
    }
    void TearDown() override { vyplat::removeFolderTree(folder); }
    std::wstring folder;
};

std::string gbk(const wchar_t* text) { return vyplat::wideToAnsi(text); }

// A box-like mesh of two triangles at survey coordinates.
PackageTriMesh quad(double x, double y, double z)
{
    PackageTriMesh m;
    m.vertices = {x, y, z, x + 1.25, y, z, x + 1.25, y + 2.5, z + 0.125, x, y + 2.5, z};
    m.faces = {0, 1, 2, 0, 2, 3};
    return m;
}

std::string geometryMetadata(const std::vector<Json::Value>& groups)
{
    Json::Value root(Json::arrayValue);
    for (size_t n = 0; n < groups.size(); ++n) {
        Json::Value entry;
        entry["Gfn"] = std::to_string(n);
        entry["Cdn"] = std::to_string(n);
        entry["Group"].append(groups[n]);
        root.append(entry);
    }
    return root.toStyledString();
}

bool runChecker(const std::wstring& package, std::string& output)
{
    const std::string command = "/usr/bin/python3 '" + std::string(PACKAGE_CHECKER) + "' '" +
                                vyplat::wideToUtf8(package) + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    return pclose(pipe) == 0;
}

bool havePython()
{
    return std::system("/usr/bin/python3 -c 'import zipfile, json, sqlite3, ctypes' 2>/dev/null") ==
           0;
}

} // namespace

TEST(PackageMaterial, IdsHashSignedBytes)
{
    EXPECT_EQ(PackageMaterialId("abc"), "1998F2");
    EXPECT_EQ(PackageMaterialId("\xB9\xA4"), "7FFFDB4F");
    EXPECT_EQ(PackageMaterialId(""), "0");
}

TEST_F(PackageTest, MaterialsKeepTheirFirstRecordAndAcceptLongKeys)
{
    CqnPublishVNP writer(folder + L"a.vnp", 0);
    ASSERT_TRUE(writer.ok());
    const std::string a = writer.RegisterMaterial("12AB0C", "", 5, 0.6f, 0, 0, 0, 0, 0);
    EXPECT_EQ(a, writer.RegisterMaterial("12AB0C", "", 5, 0.6f, 0, 0, 0, 0, 0));
    EXPECT_EQ(writer.materials.size(), 1u);
    EXPECT_EQ(a, PackageMaterialId("12AB0C50.6000000.0000000.0000000.0000000.0000000.000000"));
    // An image name far past the old key buffer is hashed whole.
    const std::string longName(1000, 'x');
    const std::string b = writer.RegisterMaterial("FFFFFF", longName, 0, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(writer.materials.at(b).image, longName);
}

// A material is found under its member name in "Materials.json" and under
// the id its values give; a name wins over another material's values. The
// ids do not depend on the locale numbers are written in.
TEST_F(PackageTest, MaterialsAreFoundByTheirNamesAndByTheirValues)
{
    CqnPublishVNP writer(folder + L"m.vnp", 0);
    ASSERT_TRUE(writer.ok());
    const std::string red = writer.RegisterMaterial("FF0000", "", 3, 0.5f, 0, 1, 0, 1, 0);
    const std::string blue = writer.RegisterMaterial("0000FF", "", 3, 0.5f, 0, 1, 0, 1, 0);
    Json::Value root;
    auto member = [&root](const std::string& name, const char* colour) {
        Json::Value& m = root[name];
        m["Col"] = colour;
        m["Imp"] = "";
        m["Shi"] = 3;
        m["Tra"] = 0.5;
        m["Uf"] = 0.0;
        m["Us"] = 1.0;
        m["Vf"] = 0.0;
        m["Vs"] = 1.0;
        m["Ang"] = 0.0;
    };
    member("R", "FF0000"); // a name that is no hash
    member(red, "0000FF"); // the red material's id naming a blue one
    CqnPublishVNP reader(folder + L"n.vnp", 1);
    reader.ReadMaterials(root);
    EXPECT_EQ(reader.materials.at("R").colour, "FF0000");
    EXPECT_EQ(reader.materials.at(red).colour, "0000FF");
    EXPECT_EQ(reader.materials.at(blue).colour, "0000FF");
    EXPECT_EQ(reader.materials.size(), 3u);

    // Numbers written with a decimal comma where the program runs give the
    // same ids as in the C locale.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        EXPECT_STREQ(probe, "0,5");
        CqnPublishVNP other(folder + L"o.vnp", 0);
        EXPECT_EQ(other.RegisterMaterial("FF0000", "", 3, 0.5f, 0, 1, 0, 1, 0), red);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PackageIds, SubElementIdsParseStrictly)
{
    struct Case {
        const char* id;
        bool ok;
        const char* file;
        uint32_t index;
        int kind;
    } cases[] = {{"0-4-0", true, "0", 4, 0},  {"12-0-1", true, "12", 0, 1},
                 {"0-4-2", false, "", 0, 0},  {"0--0", false, "", 0, 0},
                 {"-1-0", false, "", 0, 0},   {"0-x-0", false, "", 0, 0},
                 {"0-1-00", false, "", 0, 0}, {"", false, "", 0, 0}};
    for (const Case& c : cases) {
        std::string file;
        uint32_t index = 99;
        int kind = 9;
        EXPECT_EQ(CqnPublishVNP::ParseSubElementId(c.id, file, index, kind), c.ok) << c.id;
        if (c.ok) {
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(kind, c.kind);
        }
    }
}

TEST(PackageMatrixTextTest, IdentityAndLargeTranslationRoundTrip)
{
    EXPECT_EQ(PackageMatrixText(PackageIdentity()),
              "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
              "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000");
    // Column by column for the framework's row-vector matrix: the
    // translation stands 4th, 8th and 12th, as in "Basematrix".
    PackageMatrix moved = PackageIdentity();
    moved[3] = 5;
    moved[7] = 6;
    moved[11] = 7;
    EXPECT_EQ(PackageMatrixText(moved),
              "1.000000,0.000000,0.000000,5.000000,0.000000,1.000000,0.000000,6.000000,"
              "0.000000,0.000000,1.000000,7.000000,0.000000,0.000000,0.000000,1.000000");
    PackageMatrix m = PackageIdentity();
    m[3] = 1e300; // far past 255 characters of text
    m[7] = 3512345.678901;
    const std::string text = PackageMatrixText(m);
    EXPECT_GT(text.size(), 255u);
    PackageMatrix back;
    ASSERT_TRUE(ParsePackageMatrixText(text, back));
    EXPECT_DOUBLE_EQ(back[3], 1e300);
    EXPECT_NEAR(back[7], 3512345.678901, 1e-6);
    EXPECT_FALSE(ParsePackageMatrixText("1,2,3", back));
}

TEST_F(PackageTest, RefusedMeshesTakeNoIndex)
{
    CqnPublishVNP writer(folder + L"a.vnp", 0);
    PackageEntity entity;
    entity.guid = "G";
    entity.typeCode = "T";
    entity.meshes.push_back(PackageTriMesh()); // empty
    PackageTriMesh bad = quad(0, 0, 0);
    bad.vertices[4] = std::nan("");
    entity.meshes.push_back(bad);
    entity.meshes.push_back(quad(0, 0, 0));
    PackageOutline lone;
    lone.points = {0, 0, 0}; // fewer than two points
    entity.outlines.push_back(lone);
    Json::Value group;
    uint32_t counter = 4;
    int64_t bytes = 0;
    EXPECT_EQ(WriteElementGeometry(writer, entity, "0", group, counter, bytes),
              PackageStatus::eBadMesh);
    EXPECT_EQ(counter, 5u);
    const Json::Value& subs = group["Eles"][0]["Subcid"];
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_TRUE(subs.isMember("0-4-0"));
    EXPECT_EQ(bytes, 12 * 6 + 12 * 2);
    // Nothing at all stored: a null record.
    PackageEntity none;
    WriteElementGeometry(writer, none, "0", group, counter, bytes);
    EXPECT_TRUE(group["Eles"][1].isNull());
}

TEST_F(PackageTest, OutlinesAndMeshesShareTheCounterInFileOrder)
{
    CqnPublishVNP writer(folder + L"a.vnp", 0);
    PackageEntity entity;
    entity.guid = "G";
    entity.typeCode = "T";
    entity.meshes.push_back(quad(0, 0, 0));
    PackageOutline five;
    five.points = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5};
    entity.outlines = {five, five};
    Json::Value group;
    uint32_t counter = 0;
    int64_t bytes = 0;
    ASSERT_EQ(WriteElementGeometry(writer, entity, "7", group, counter, bytes), PackageStatus::eOk);
    const Json::Value& subs = group["Eles"][0]["Subcid"];
    EXPECT_TRUE(subs.isMember("7-0-0"));
    EXPECT_TRUE(subs.isMember("7-1-1"));
    EXPECT_TRUE(subs.isMember("7-2-1"));
    EXPECT_EQ(subs["7-1-1"]["Mid"].asString(), "");
    EXPECT_EQ(counter, 3u);
    // Two segments of four points each: 32*4 + 12*2.
    EXPECT_EQ(bytes, (12 * 6 + 12 * 2) + 2 * (32 * 4 + 12 * 2));
}

// Publishes a model of plain, textured, multi-mesh and outline entities with
// Chinese and apostrophe properties at survey coordinates, checks it with the
// independent checker and reads it back.
TEST_F(PackageTest, PublishedPackageReadsBackAtSurveyCoordinates)
{
    const std::wstring package = folder + L"模型.vnp";
    std::vector<PackageEntity> entities;
    {
        PackageEntity plain;
        plain.guid = "{PLAIN}";
        plain.typeCode = gbk(L"墙");
        plain.meshes.push_back(quad(512345.678, 3512345.432, 101.5));
        plain.meshes[0].red = 0x12;
        plain.meshes[0].green = 0xAB;
        plain.meshes[0].blue = 0x0C;
        plain.meshes[0].transparency = 40;
        entities.push_back(plain);

        PackageEntity textured;
        textured.guid = "{TEX}";
        textured.typeCode = "T";
        PackageTriMesh m = quad(512400.0, 3512400.0, 50.0);
        m.hasTextureUnit = true;
        m.texCoords = {0, 0, 1, 0, 1, 1, 0, 1}; // one pair per vertex
        m.textureName = "C:\\textures\\" + gbk(L"石材.png");
        m.textureBytes = "PNGDATA";
        textured.meshes.push_back(m);
        entities.push_back(textured);

        PackageEntity multi;
        multi.guid = "{MULTI}";
        multi.typeCode = "M";
        multi.entityMatrix = PackageIdentity();
        multi.entityMatrix[3] = 10.0;
        multi.meshes = {quad(512300, 3512300, 0), quad(512310, 3512310, 1)};
        PackageOutline outline;
        outline.points = {512300, 3512300, 0, 512301, 3512300, 0};
        multi.outlines.push_back(outline);
        entities.push_back(multi);
    }
    {
        CqnPublishVNP writer(package, 0);
        ASSERT_TRUE(writer.ok());
        Json::Value group;
        uint32_t counter = 0;
        int64_t bytes = 0;
        for (const PackageEntity& e : entities)
            ASSERT_EQ(WriteElementGeometry(writer, e, "0", group, counter, bytes),
                      PackageStatus::eOk);
        writer.AddElementProperty("{PLAIN}", gbk(L"基本"), gbk(L"名称"),
                                  "O'Brien's wall'); drop table x;--");
        writer.AddElementProperty("{TEX}", "G", "N", gbk(L"石"));
        writer.AddStdProperty("{TEX}", "StdClass", "EntType", "7");
        writer.AddViewPoint("id1", gbk(L"视点'一"), "cam1", "", false, "", true, "", "me",
                            "2026-01-01 00:00:00", "", "", "2026-01-01 00:00:00");
        writer.AddCameraFile("cam1", "{\"Eye\": [1, 2, 3]}\n");
        writer.baseInfoText = "{\"Name\": \"模型\"}";
        writer.elementsTreeText = "{\"Cid\": {}}\n";
        writer.geometryMetadataText = geometryMetadata({group});
        ASSERT_EQ(writer.PublishVNP(), PackageStatus::eOk);
        EXPECT_FALSE(vyplat::pathExists(writer.workFolder));
    }
    // Only the package is left beside it.
    EXPECT_EQ(vyplat::listFolder(folder).size(), 1u);

    if (havePython()) {
        std::string output;
        EXPECT_TRUE(runChecker(package, output)) << output;
        EXPECT_NE(output.find("OK 5 sub-elements"), std::string::npos) << output;
    } else {
        std::printf("python3 is not installed: the package was not checked independently\n");
    }

    CqnPublishVNP reader(package, 1);
    ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
    ASSERT_EQ(reader.ctmContexts["0"].size(), 5u);
    // The property database holds the texts as they were, in UTF-8.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(vyplat::wideToUtf8(reader.propertyDbPath).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db, "select Tag, PropertyName, PropertyValue from ElementProperty order by Tag",
                  -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_type(s, 0), SQLITE_INTEGER);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), std::string("名称"));
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
              std::string("O'Brien's wall'); drop table x;--"));
    sqlite3_finalize(s);
    ASSERT_EQ(sqlite3_prepare_v2(db, "select Tag from stdProperty", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 0);
    sqlite3_finalize(s);
    ASSERT_EQ(sqlite3_prepare_v2(db, "select Name, IsDefault, IsOriginExport from ViewPoint", -1,
                                 &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), std::string("视点'一"));
    EXPECT_EQ(sqlite3_column_int(s, 1), 1);
    EXPECT_EQ(sqlite3_column_int(s, 2), 1);
    sqlite3_finalize(s);
    sqlite3_close(db);

    // Every vertex comes back within 1 mm of where it was.
    Json::Value metadata;
    {
        FILE* f = std::fopen(vyplat::wideToUtf8(reader.geometryMetadataPath).c_str(), "rb");
        ASSERT_TRUE(f);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
        EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
        ASSERT_TRUE(Json::Reader().parse(text, metadata));
    }
    const Json::Value& eles = metadata[0]["Group"][0]["Eles"];
    ASSERT_EQ(eles.size(), 3u);
    for (Json::ArrayIndex e = 0; e < eles.size(); ++e) {
        const PackageEntity& entity = entities[e];
        size_t meshIndex = 0;
        for (const std::string& sid : eles[e]["Subcid"].getMemberNames()) {
            std::string file;
            uint32_t index = 0;
            int kind = 0;
            ASSERT_TRUE(CqnPublishVNP::ParseSubElementId(sid, file, index, kind));
            if (kind == 1)
                continue;
            std::vector<double> world;
            ASSERT_TRUE(PackageMeshWorldVertices(reader.FindCtmContext(file, index),
                                                 eles[e]["Subcid"][sid]["Trs"][0].asString(),
                                                 world));
            const PackageTriMesh& mesh = entity.meshes[meshIndex++];
            ASSERT_EQ(world.size(), mesh.faces.size() * 3);
            for (size_t k = 0; k < mesh.faces.size(); ++k)
                for (int c = 0; c < 3; ++c) {
                    const double expected = mesh.vertices[mesh.faces[k] * 3 + c] +
                                            (c == 0 ? entity.entityMatrix[3] : 0.0);
                    EXPECT_NEAR(world[k * 3 + c], expected, 1e-3) << sid;
                }
        }
    }
    // The textured mesh's coordinates went through its faces; its image is
    // saved under its bare name.
    std::string file;
    uint32_t index = 0;
    int kind = 0;
    ASSERT_TRUE(
        CqnPublishVNP::ParseSubElementId(eles[1]["Subcid"].getMemberNames()[0], file, index, kind));
    CTMcontext tex = static_cast<CTMcontext>(reader.FindCtmContext(file, index));
    const CTMfloat* uv = ctmGetFloatArray(tex, CTM_UV_MAP_1);
    ASSERT_NE(uv, nullptr);
    const float expectedUv[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(uv[i], expectedUv[i]) << i;
    EXPECT_STREQ(ctmGetUVMapString(tex, CTM_UV_MAP_1, CTM_FILE_NAME), gbk(L"石材.png").c_str());
    EXPECT_TRUE(vyplat::pathExists(reader.imagesFolder + L"石材.png"));
    const std::string workFolder = vyplat::wideToUtf8(reader.workFolder);
    (void)workFolder;
}

TEST_F(PackageTest, FailedPublishLeavesNoPackage)
{
    // The package's folder disappears before publishing: nothing can be
    // written, the failure is answered and nothing is left behind.
    const std::wstring sub = folder + L"gone/";
    ASSERT_TRUE(vyplat::makeFolderPath(sub));
    CqnPublishVNP writer(sub + L"a.vnp", 0);
    ASSERT_TRUE(writer.ok());
    writer.baseInfoText = "{}";
    ASSERT_TRUE(vyplat::removeFolderTree(sub));
    EXPECT_NE(writer.PublishVNP(), PackageStatus::eOk);
    EXPECT_FALSE(vyplat::pathExists(sub + L"a.vnp"));
}

namespace {

// Writes an archive whose entries have the given names (a name ending in
// '@' is stored as a symbolic link).
void writeArchive(const std::wstring& path, const std::vector<std::string>& names)
{
    zipFile zip = zipOpen64(vyplat::wideToUtf8(path).c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zip);
    for (std::string name : names) {
        zip_fileinfo info{};
        unsigned long madeBy = 0;
        if (!name.empty() && name.back() == '@') {
            name.pop_back();
            info.external_fa = 0120777ul << 16;
            madeBy = 3u << 8;
        }
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          Z_DEFLATED, 6, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zip, "x", 1);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

} // namespace

TEST_F(PackageTest, HostileArchivesAreRefusedWhole)
{
    const std::vector<std::vector<std::string>> hostile = {
        {"Data/ok", "../escape"},
        {"/etc/abs"},
        {"a\\..\\b"},
        {"C:/drive"},
        {"a/../../b"},
        {"a/./b"},
        {"Images/link@"},
        {"dup", "dup"},
    };
    for (const auto& names : hostile) {
        const std::wstring archive = folder + L"bad.zip";
        const std::wstring out = folder + L"out/";
        vyplat::removeFolderTree(out);
        ASSERT_TRUE(vyplat::makeFolderPath(out));
        writeArchive(archive, names);
        EXPECT_EQ(package_zip::ExtractAll(archive, out), PackageStatus::eBadArchive)
            << names.back();
        std::vector<std::wstring> files;
        vyplat::collectFiles(files, out);
        EXPECT_TRUE(files.empty()) << names.back();
        EXPECT_FALSE(vyplat::pathExists(folder + L"escape"));
    }
    // Too many entries, or more bytes than allowed.
    writeArchive(folder + L"many.zip", {"a", "b", "c"});
    package_zip::Limits limits;
    limits.maxEntries = 2;
    EXPECT_EQ(package_zip::ExtractAll(folder + L"many.zip", folder + L"m/", limits),
              PackageStatus::eBadArchive);
    limits = package_zip::Limits();
    limits.maxTotalBytes = 2;
    EXPECT_EQ(package_zip::ExtractAll(folder + L"many.zip", folder + L"m2/", limits),
              PackageStatus::eBadArchive);
    EXPECT_EQ(package_zip::ExtractAll(folder + L"many.zip", folder + L"m3/"), PackageStatus::eOk);
    // Not an archive at all, and a package with a truncated geometry file.
    FILE* f = std::fopen(vyplat::wideToUtf8(folder + L"junk.vnp").c_str(), "wb");
    std::fputs("not a zip", f);
    std::fclose(f);
    CqnPublishVNP junk(folder + L"junk.vnp", 1);
    EXPECT_EQ(junk.ReadPackage(), PackageStatus::eBadArchive);
    writeArchive(folder + L"cut.vnp", {"Geometry/0"});
    CqnPublishVNP cut(folder + L"cut.vnp", 1);
    EXPECT_EQ(cut.ReadPackage(), PackageStatus::eBadMember);
}

TEST_F(PackageTest, ArchiveHasEachFolderEntryOnce)
{
    const std::wstring src = folder + L"src/";
    ASSERT_TRUE(vyplat::makeFolderPath(src + L"Geometry"));
    for (const wchar_t* name : {L"Geometry/0", L"Geometry/1", L"top"}) {
        FILE* f = std::fopen(vyplat::wideToUtf8(src + name).c_str(), "wb");
        std::fputs("x", f);
        std::fclose(f);
    }
    ASSERT_EQ(package_zip::CompressFolder(folder + L"a.zip", src), PackageStatus::eOk);
    if (!havePython())
        return;
    const std::string command =
        "/usr/bin/python3 -c \"import zipfile,sys; n=zipfile.ZipFile(sys.argv[1]).namelist();"
        " sys.exit(0 if sorted(n)==['Geometry/','Geometry/0','Geometry/1','top'] else 1)\" '" +
        vyplat::wideToUtf8(folder + L"a.zip") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

namespace {

void writeFile(const std::wstring& path, const std::string& bytes)
{
    FILE* f = std::fopen(vyplat::wideToUtf8(path).c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string readFile(const std::wstring& path)
{
    std::string bytes;
    FILE* f = std::fopen(vyplat::wideToUtf8(path).c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

} // namespace

TEST_F(PackageTest, ManyMeshesKeepTheirPositionsInTheirFiles)
{
    // More meshes than one compression batch, in two files, and interleaved
    // between the files at the end: mesh k of file f has k + 1 triangles
    // (file 1: k + 2), each a fan of its own.
    const std::wstring package = folder + L"many.vnp";
    auto fan = [](uint32_t triangles) {
        std::vector<float> v{0, 0, 0};
        std::vector<uint32_t> idx;
        for (uint32_t t = 0; t <= triangles; ++t)
            v.insert(v.end(), {float(t), 1.0f, float(t % 3)});
        for (uint32_t t = 0; t < triangles; ++t)
            idx.insert(idx.end(), {0, t + 1, t + 2});
        return std::make_pair(v, idx);
    };
    std::map<std::string, uint32_t> counts;
    {
        CqnPublishVNP writer(package, 0);
        ASSERT_TRUE(writer.ok());
        auto write = [&](const std::string& file) {
            const uint32_t k = counts[file]++;
            const auto mesh = fan(k + 1 + uint32_t(file == "1"));
            ASSERT_EQ(writer.WriteCtmMesh(file, uint32_t(mesh.first.size() / 3), mesh.first.data(),
                                          mesh.second.data(), uint32_t(mesh.second.size() / 3),
                                          nullptr, nullptr, ""),
                      PackageStatus::eOk);
        };
        for (int i = 0; i < 150; ++i)
            write("0");
        for (int i = 0; i < 70; ++i)
            write(i % 2 ? "0" : "1");
        Json::Value group;
        writer.baseInfoText = "{}";
        writer.geometryMetadataText = geometryMetadata({group, group});
        ASSERT_EQ(writer.PublishVNP(), PackageStatus::eOk);
    }
    CqnPublishVNP reader(package, 1);
    ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
    for (const auto& file : counts) {
        ASSERT_EQ(reader.ctmContexts[file.first].size(), file.second) << file.first;
        for (uint32_t k = 0; k < file.second; ++k) {
            CTMcontext c = static_cast<CTMcontext>(reader.FindCtmContext(file.first, k));
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(ctmGetInteger(c, CTM_TRIANGLE_COUNT), k + 1 + uint32_t(file.first == "1"))
                << file.first << " " << k;
        }
    }
}

// Meshes are compressed, and geometry files read, on no more threads than
// the processors the caller may run on: two under a two-processor
// allowance (as under taskset on a small machine), not the machine's
// count. The package written and read so holds the same geometry, byte for
// byte, as one written and read on every processor.
TEST_F(PackageTest, ThreadsFollowTheProcessorsTheCallerMayUse)
{
    struct Run {
        unsigned writers = 0, readers = 0;
        std::map<std::string, std::string> geometry; // file name -> bytes
        std::map<std::string, size_t> meshes;
    };
    auto publishAndRead = [this](const std::wstring& package) {
        Run run;
        {
            CqnPublishVNP writer(package, 0);
            EXPECT_TRUE(writer.ok());
            // Four files of 30 meshes each: batches of 64 and 56 meshes.
            std::vector<Json::Value> groups(4);
            for (int k = 0; k < 30; ++k)
                for (int f = 0; f < 4; ++f) {
                    std::vector<float> v{0, 0, 0};
                    std::vector<uint32_t> idx;
                    // A fan of k + f + 1 triangles.
                    for (int t = 0; t <= k + f + 1; ++t)
                        v.insert(v.end(), {float(t), 1.0f + float(f), float(t % 5)});
                    for (uint32_t t = 0; t < uint32_t(k + f + 1); ++t)
                        idx.insert(idx.end(), {0, t + 1, t + 2});
                    EXPECT_EQ(writer.WriteCtmMesh(std::to_string(f), uint32_t(v.size() / 3),
                                                  v.data(), idx.data(), uint32_t(idx.size() / 3),
                                                  nullptr, nullptr, ""),
                              PackageStatus::eOk);
                }
            writer.baseInfoText = "{}";
            writer.geometryMetadataText = geometryMetadata(groups);
            EXPECT_EQ(writer.PublishVNP(), PackageStatus::eOk);
            run.writers = writer.workerThreads();
        }
        CqnPublishVNP reader(package, 1);
        EXPECT_EQ(reader.ReadPackage(), PackageStatus::eOk);
        run.readers = reader.workerThreads();
        for (const auto& file : reader.ctmContexts) {
            run.meshes[file.first] = file.second.size();
            run.geometry[file.first] =
                readFile(reader.geometryFolder + vyplat::utf8ToWide(file.first));
        }
        return run;
    };
    const unsigned usable = vyplat::usableProcessors();
    Run two;
    // On a thread of its own, so that the test's thread keeps its set
    // whatever happens.
    std::thread([&] {
        vyplat_testing::HeldProcessors held(2);
        ASSERT_GT(held.processors(), 0);
        ASSERT_EQ(vyplat::usableProcessors(), unsigned(held.processors()));
        two = publishAndRead(folder + L"two.vnp");
    }).join();
    const Run all = publishAndRead(folder + L"all.vnp");

    const unsigned held = std::min(usable, 2u);
    EXPECT_EQ(two.writers, held);
    EXPECT_EQ(two.readers, held);
    EXPECT_EQ(all.writers, std::min(usable, 56u)); // the last batch
    EXPECT_EQ(all.readers, std::min(usable, 4u));
    ASSERT_EQ(all.meshes.size(), 4u);
    for (const auto& file : all.meshes)
        EXPECT_EQ(file.second, 30u) << file.first;
    EXPECT_EQ(two.meshes, all.meshes);
    EXPECT_TRUE(two.geometry == all.geometry) << "the geometry files differ";
}

TEST_F(PackageTest, ReaderFindsMeshesAndMaterialsByTheirIds)
{
    const std::wstring package = folder + L"three.vnp";
    std::vector<std::string> ids;
    {
        CqnPublishVNP writer(package, 0);
        PackageEntity entity;
        entity.guid = "G";
        entity.meshes = {quad(0, 0, 0), quad(1, 1, 1), quad(2, 2, 2)};
        entity.meshes[1].red = 7;
        entity.meshes[2].textureName = "t.png";
        entity.meshes[2].hasTextureUnit = true;
        Json::Value group;
        uint32_t counter = 0;
        int64_t bytes = 0;
        ASSERT_EQ(WriteElementGeometry(writer, entity, "0", group, counter, bytes),
                  PackageStatus::eOk);
        for (const auto& m : writer.materials)
            ids.push_back(m.first);
        writer.baseInfoText = "{}";
        writer.geometryMetadataText = geometryMetadata({group});
        ASSERT_EQ(writer.PublishVNP(), PackageStatus::eOk);
    }
    CqnPublishVNP reader(package, 1);
    ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_NE(reader.FindCtmContext("0", i), nullptr) << i;
    EXPECT_EQ(reader.FindCtmContext("0", 3), nullptr);
    EXPECT_EQ(reader.FindCtmContext("1", 0), nullptr);
    std::vector<std::string> readIds;
    for (const auto& m : reader.materials)
        readIds.push_back(m.first);
    EXPECT_EQ(readIds, ids);
    EXPECT_EQ(ids.size(), 3u);

    // A hand-made package: a damaged second mesh, an empty file, a group
    // naming a path, and materials of the wrong JSON types.
    const std::string firstMesh = readFile(reader.geometryFolder + L"0");
    const std::wstring src = folder + L"src/";
    for (const wchar_t* sub : {L"Geometry", L"Elements", L"outside"})
        ASSERT_TRUE(vyplat::makeFolderPath(src + sub));
    writeFile(src + L"Geometry/0", firstMesh + "OCTM\x05garbage");
    writeFile(src + L"Geometry/1", "");
    writeFile(src + L"outside/0", firstMesh);
    writeFile(src + L"Elements/GeometryMetadata.json",
              "[{\"Gfn\": \"0\"}, {\"Gfn\": \"../outside/0\"}, {\"Gfn\": 5}, {\"Gfn\": \"1\"}, 3]");
    writeFile(src + L"Elements/Materials.json",
              "{\"A\": {\"Col\": 5, \"Imp\": [], \"Shi\": \"x\", \"Tra\": \"y\"}, \"B\": 7}");
    ASSERT_EQ(package_zip::CompressFolder(folder + L"hand.vnp", src), PackageStatus::eOk);
    CqnPublishVNP hand(folder + L"hand.vnp", 1);
    ASSERT_EQ(hand.ReadPackage(), PackageStatus::eOk);
    EXPECT_EQ(hand.ctmContexts["0"].size(),
              3u); // the three good meshes, then the damaged one ends it
    EXPECT_TRUE(hand.ctmContexts.count("1"));
    EXPECT_TRUE(hand.ctmContexts["1"].empty());
    EXPECT_EQ(hand.ctmContexts.size(), 2u);
    // Both read with their defaults, each under the id the package gives it
    // (elements name their material by it, whatever hash made it), and the
    // defaults once more under the id their values give.
    ASSERT_EQ(hand.materials.size(), 3u);
    EXPECT_EQ(hand.materials["A"].colour, "");
    EXPECT_EQ(hand.materials["A"].shininess, 0u);
    EXPECT_EQ(hand.materials["B"].transparency, 0.0f);

    // No mesh at all: refused, no materials read.
    writeFile(src + L"Geometry/0", "");
    ASSERT_EQ(package_zip::CompressFolder(folder + L"none.vnp", src), PackageStatus::eOk);
    CqnPublishVNP none(folder + L"none.vnp", 1);
    EXPECT_EQ(none.ReadPackage(), PackageStatus::eBadMember);
    EXPECT_TRUE(none.materials.empty());
}

// An entity at survey easting and northing but at a height of about 100 m:
// the height is written as it is (a 32-bit float holds it to well under a
// millimetre) and only easting and northing relative to the middle. So its
// file is no larger than ctmconv's MG1 file of the same de-indexed
// triangles, written relative to the grid's corner.
TEST_F(PackageTest, SmallCoordinatesAreWrittenAsTheyAreAndCompressLikeCtmconvs)
{
    if (std::system("command -v ctmconv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ctmconv (openctm-tools) is not installed";
    const double x0 = 512300.0, y0 = 3512300.0;
    PackageEntity entity;
    entity.guid = "{GRID}";
    entity.typeCode = "S";
    PackageTriMesh grid;
    const int columns = 40, rows = 20;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            grid.vertices.insert(
                grid.vertices.end(),
                {x0 + c * 0.5, y0 + r * 0.5, 100.0 + std::sin(c * 0.3) * std::cos(r * 0.2)});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const uint32_t a = uint32_t(r * (columns + 1) + c), d = a + uint32_t(columns) + 1;
            grid.faces.insert(grid.faces.end(), {a, a + 1, d + 1, a, d + 1, d});
        }
    entity.meshes.push_back(grid);

    CqnPublishVNP writer(folder + L"grid.vnp", 0);
    ASSERT_TRUE(writer.ok());
    Json::Value group;
    uint32_t counter = 0;
    int64_t bytes = 0;
    ASSERT_EQ(WriteElementGeometry(writer, entity, "0", group, counter, bytes), PackageStatus::eOk);
    ASSERT_EQ(writer.FinishGeometry(), PackageStatus::eOk);
    const std::string ours = vyplat::wideToUtf8(writer.geometryFolder) + "0";

    // The stored heights are the heights as 32-bit floats.
    CTMcontext stored = ctmNewContext(CTM_IMPORT);
    ctmLoad(stored, ours.c_str());
    ASSERT_EQ(ctmGetError(stored), CTM_NONE);
    const CTMuint count = ctmGetInteger(stored, CTM_VERTEX_COUNT);
    ASSERT_EQ(count, grid.faces.size());
    const CTMfloat* v = ctmGetFloatArray(stored, CTM_VERTICES);
    for (CTMuint k = 0; k < count; ++k)
        ASSERT_EQ(v[k * 3 + 2], float(grid.vertices[size_t(grid.faces[k]) * 3 + 2])) << k;
    ctmFreeContext(stored);

    // ctmconv's MG1 file of the same triangles.
    std::vector<float> corners;
    std::vector<uint32_t> indices;
    for (uint32_t index : grid.faces) {
        corners.insert(corners.end(), {float(grid.vertices[index * 3] - x0),
                                       float(grid.vertices[index * 3 + 1] - y0),
                                       float(grid.vertices[index * 3 + 2])});
        indices.push_back(uint32_t(indices.size()));
    }
    const std::string raw = vyplat::wideToUtf8(folder) + "raw.ctm",
                      mg1 = vyplat::wideToUtf8(folder) + "mg1.ctm";
    CTMcontext peer = ctmNewContext(CTM_EXPORT);
    ctmDefineMesh(peer, corners.data(), CTMuint(indices.size()), indices.data(),
                  CTMuint(indices.size() / 3), nullptr);
    ctmCompressionMethod(peer, CTM_METHOD_RAW);
    ctmSave(peer, raw.c_str());
    ASSERT_EQ(ctmGetError(peer), CTM_NONE);
    ctmFreeContext(peer);
    ASSERT_EQ(std::system(("ctmconv '" + raw + "' '" + mg1 + "' --method MG1 >/dev/null").c_str()),
              0);
    const int64_t ourSize = vyplat::regularFileSize(vyplat::utf8ToWide(ours));
    const int64_t peerSize = vyplat::regularFileSize(vyplat::utf8ToWide(mg1));
    ASSERT_GT(peerSize, 0);
    EXPECT_LE(double(ourSize), 1.01 * double(peerSize)) << ourSize << " against " << peerSize;
}

namespace {

CTMuint CTMCALL appendTo(const void* buffer, CTMuint count, void* user)
{
    static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), count);
    return count;
}

// The bytes the library writes for a small mesh.
std::string ctmBytes(CTMenum method, bool normals, int uvMaps, int attribMaps)
{
    const float vertices[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.5f};
    const float up[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const float attrib[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const CTMuint indices[] = {0, 1, 2, 0, 2, 3};
    CTMcontext context = ctmNewContext(CTM_EXPORT);
    ctmDefineMesh(context, vertices, 4, indices, 2, normals ? up : nullptr);
    for (int i = 0; i < uvMaps; ++i)
        ctmAddUVMap(context, uv, ("uv" + std::to_string(i)).c_str(), "stone.png");
    for (int i = 0; i < attribMaps; ++i)
        ctmAddAttribMap(context, attrib, "weight");
    ctmCompressionMethod(context, method);
    ctmFileComment(context, "made by the test");
    std::string bytes;
    ctmSaveCustom(context, appendTo, &bytes);
    EXPECT_EQ(ctmGetError(context), CTM_NONE);
    ctmFreeContext(context);
    return bytes;
}

void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// A mesh header of format version 5 with these counts and no maps, padded
// by its comment so that, with `body`, the mesh is `total` bytes long.
std::string ctmHeader(const char* method, uint32_t vertices, uint32_t triangles,
                      const std::string& body, size_t total)
{
    std::string s = "OCTM";
    put32(s, 5);
    s.append(method, 4);
    for (uint32_t v : {vertices, triangles, 0u, 0u, 0u})
        put32(s, v);
    const size_t comment = total - s.size() - 4 - body.size();
    put32(s, uint32_t(comment));
    s += std::string(comment, 'c');
    return s + body;
}

// A number from one of the process's own files, "VmPeak: %lld" (kB) of
// /proc/self/status or "wchar: %lld" (bytes handed to write()) of
// /proc/self/io; -1 when it is not there.
long long procNumber(const char* file, const char* format)
{
    long long n = -1;
    if (FILE* f = std::fopen(file, "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, format, &n) == 1)
                break;
        std::fclose(f);
    }
    return n;
}

long long peakVirtualKb() { return procNumber("/proc/self/status", "VmPeak: %lld"); }

// The most memory the process has held resident, in kB: unlike its address
// space, it does not grow by the arenas and stacks its reader threads reserve.
long long peakResidentKb() { return procNumber("/proc/self/status", "VmHWM: %lld"); }

} // namespace

// The scan of a mesh agrees with the library on the length of every method's
// files (normals, UV and attribute maps in any mix) and refuses every cut.
TEST(PackageCtm, MeshExtentIsTheLengthTheLibraryWrites)
{
    struct Case {
        CTMenum method;
        bool normals;
        int uvMaps, attribMaps;
    } cases[] = {{CTM_METHOD_RAW, false, 0, 0}, {CTM_METHOD_RAW, true, 2, 1},
                 {CTM_METHOD_MG1, false, 0, 0}, {CTM_METHOD_MG1, true, 2, 1},
                 {CTM_METHOD_MG2, false, 0, 0}, {CTM_METHOD_MG2, true, 2, 1},
                 {CTM_METHOD_MG2, false, 1, 0}};
    for (const Case& c : cases) {
        const std::string bytes = ctmBytes(c.method, c.normals, c.uvMaps, c.attribMaps);
        ASSERT_FALSE(bytes.empty());
        const std::string what = std::to_string(int(c.method)) + " " + std::to_string(c.normals) +
                                 " " + std::to_string(c.uvMaps) + " " +
                                 std::to_string(c.attribMaps);
        EXPECT_EQ(CtmMeshExtent(bytes.data(), bytes.size()), bytes.size()) << what;
        // Followed by another mesh: still only its own bytes.
        const std::string two = bytes + bytes;
        EXPECT_EQ(CtmMeshExtent(two.data(), two.size()), bytes.size()) << what;
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            ASSERT_EQ(CtmMeshExtent(bytes.data(), cut), 0u) << what << " cut at " << cut;
    }
}

// Mesh headers whose counts ask for far more than the file holds: the
// reader neither loads them nor lets the library allocate what they claim,
// and the meshes before them stay.
TEST_F(PackageTest, MeshCountsAreBoundByTheBytesThatHoldThem)
{
    const std::string good = ctmBytes(CTM_METHOD_MG1, false, 0, 0);
    std::string lzma = "INDX";
    put32(lzma, 200);
    lzma += std::string(5 + 200, '\x5D');
    // The raw arrays end early: the library reads them short without a word.
    std::string rawBody = "INDX";
    for (int i = 0; i < 3; ++i)
        put32(rawBody, 0);
    rawBody += "VERT";
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        // 536870912 vertices and triangles in 331 bytes: 12.9 GB of arrays.
        {"compressed, 12.9 GB claimed", ctmHeader("MG1", 0x20000000u, 0x20000000u, lzma, 331)},
        {"raw, a million vertices in 331 bytes", ctmHeader("RAW", 1u << 20, 1, rawBody, 331)},
        {"a packed length past the end", ctmHeader("MG1", 4, 2, "INDX\xff\xff\xff\x7f\x5d", 100)},
        {"a comment past the end",
         ctmHeader("MG1", 4, 2, "", 36).substr(0, 32) + "\xff\xff\xff\x7f"},
    };
    ASSERT_EQ(cases[0].bytes.size(), 331u);
    for (const Case& c : cases) {
        CqnPublishVNP reader(folder + L"p.vnp", 1);
        ASSERT_TRUE(vyplat::makeFolderPath(reader.geometryFolder));
        Json::Value metadata;
        metadata[0]["Gfn"] = "0";
        metadata[1]["Gfn"] = "1";
        writeFile(reader.geometryFolder + L"0", c.bytes);
        writeFile(reader.geometryFolder + L"1", good + c.bytes);
        const long long before = peakVirtualKb();
        int meshes = -1;
        reader.LoadGeometryFiles(metadata, meshes);
        const long long after = peakVirtualKb();
        EXPECT_EQ(meshes, 1) << c.what;
        EXPECT_TRUE(reader.ctmContexts["0"].empty()) << c.what;
        EXPECT_EQ(reader.ctmContexts["1"].size(), 1u) << c.what;
        EXPECT_LT(after - before, 1LL << 20) << c.what << ": the claimed arrays were allocated";
    }
}

namespace {

// Unit boxes on a whole-metre grid of n by n, de-indexed with normals and
// texture coordinates as the publisher writes its meshes: a model's arrays
// packed about as tightly as they come (to about a hundredth). Its vertex
// and triangle counts in `vertices` and `triangles`.
std::string boxGrid(int n, uint32_t& vertices, uint32_t& triangles)
{
    std::vector<float> v, normal, uv;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int axis = 0; axis < 3; ++axis)
                for (int side = 0; side < 2; ++side) {
                    float corner[4][3];
                    for (auto& c : corner) {
                        c[0] = float(i);
                        c[1] = float(j);
                        c[2] = 0;
                        c[axis] += float(side);
                    }
                    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
                    corner[1][a] += 1;
                    corner[2][a] += 1;
                    corner[2][b] += 1;
                    corner[3][b] += 1;
                    for (int k : {0, 1, 2, 0, 2, 3}) {
                        v.insert(v.end(), corner[k], corner[k] + 3);
                        for (int d = 0; d < 3; ++d)
                            normal.push_back(d == axis ? (side ? 1.0f : -1.0f) : 0.0f);
                        uv.insert(uv.end(), {corner[k][a], corner[k][b]});
                    }
                }
    vertices = uint32_t(v.size() / 3);
    triangles = vertices / 3;
    std::vector<CTMuint> indices(vertices);
    for (uint32_t i = 0; i < vertices; ++i)
        indices[i] = i;
    CTMcontext context = ctmNewContext(CTM_EXPORT);
    ctmDefineMesh(context, v.data(), vertices, indices.data(), triangles, normal.data());
    ctmAddUVMap(context, uv.data(), "UVMap1", nullptr);
    std::string bytes;
    ctmSaveCustom(context, appendTo, &bytes);
    EXPECT_EQ(ctmGetError(context), CTM_NONE);
    ctmFreeContext(context);
    return bytes;
}

} // namespace

// Before the library unpacks anything, what the meshes' headers ask for is
// held against their own data and against the budget of the package: a
// mesh asking for far more than its data holds, or one that takes the
// meshes before it past the budget, refuses every mesh of the package and
// is named; boxes on a metre grid, packed about as tightly as a model's
// arrays come, load, and so do meshes that fill the budget exactly.
TEST_F(PackageTest, MeshesAreHeldToTheirDataAndTheBudgetBeforeAnyIsUnpacked)
{
    uint32_t vertices = 0, triangles = 0;
    const std::string grid = boxGrid(40, vertices, triangles);
    ASSERT_EQ(triangles, 40u * 40u * 12u);
    // Indices, vertices, normals and one UV map, by hand.
    const uint64_t gridArrays = 12ull * triangles + 12ull * vertices * 2 + 8ull * vertices;
    ASSERT_GT(double(gridArrays) / double(grid.size()), 50.0) << "no tight packing";
    // A million triangles claimed over 2,000 bytes of packed indices: within
    // what LZMA can unpack from them, far beyond what a model packs to.
    std::string claim = "INDX";
    put32(claim, 2000);
    claim += std::string(5 + 2000, '\x5D');
    claim += "VERT";
    put32(claim, 200);
    claim += std::string(5 + 200, '\x5D');
    const std::string claimed = ctmHeader("MG1", 3, 1000000, claim, 40 + claim.size() + 8);

    const struct Case {
        const char* what;
        std::vector<std::string> files; // geometry files 0, 1, ...
        uint64_t budget;                // 0: the machine's
        const char* member;             // refused, or null
        uint32_t index;
        bool overBudget;
        uint64_t asked, allowed;
    } cases[] = {
        {"boxes on a metre grid", {grid}, 0, nullptr, 0, false, 0, 0},
        {"a mesh claiming far more than its data holds",
         {grid, grid + claimed},
         0,
         "Geometry/1",
         1,
         false,
         12000000ull + 36,
         (2000ull + 200) * kMaxMeshExpansion + kMeshAllowance},
        {"meshes past the budget",
         {grid, grid},
         2 * gridArrays - 1,
         "Geometry/1",
         0,
         true,
         2 * gridArrays,
         2 * gridArrays - 1},
        {"meshes filling the budget", {grid, grid}, 2 * gridArrays, nullptr, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        CqnPublishVNP reader(folder + L"p.vnp", 1);
        ASSERT_TRUE(vyplat::makeFolderPath(reader.geometryFolder));
        reader.meshBudget = c.budget;
        Json::Value metadata;
        for (size_t i = 0; i < c.files.size(); ++i) {
            metadata[Json::ArrayIndex(i)]["Gfn"] = std::to_string(i);
            writeFile(reader.geometryFolder + std::to_wstring(i), c.files[i]);
        }
        const long long before = peakResidentKb();
        int meshes = -1;
        reader.LoadGeometryFiles(metadata, meshes);
        EXPECT_LT(peakResidentKb() - before, 64LL << 10) << c.what;
        if (!c.member) {
            EXPECT_TRUE(reader.refusedMesh.member.empty()) << c.what;
            EXPECT_EQ(meshes, int(c.files.size())) << c.what;
            void* first = reader.FindCtmContext("0", 0);
            ASSERT_NE(first, nullptr) << c.what;
            EXPECT_EQ(ctmGetInteger(first, CTM_TRIANGLE_COUNT), CTMint(triangles)) << c.what;
            continue;
        }
        EXPECT_EQ(meshes, 0) << c.what;
        EXPECT_TRUE(reader.ctmContexts.empty()) << c.what;
        EXPECT_EQ(reader.refusedMesh.member, c.member) << c.what;
        EXPECT_EQ(reader.refusedMesh.index, c.index) << c.what;
        EXPECT_EQ(reader.refusedMesh.overBudget, c.overBudget) << c.what;
        EXPECT_EQ(reader.refusedMesh.asked, c.asked) << c.what;
        EXPECT_EQ(reader.refusedMesh.allowed, c.allowed) << c.what;
    }
}

namespace {

// An archive entry of `megabytes` MB of zeros, deflated as 1 MB blocks each
// flushed whole, so the block is made once and repeated; `declared` is the
// size the entry states (the true size when 0).
void addZeros(zipFile zip, const std::string& name, uint32_t megabytes, uint64_t declared = 0)
{
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> block(1 << 16);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = const_cast<unsigned char*>(zeros.data());
    z.avail_in = uInt(zeros.size());
    z.next_out = block.data();
    z.avail_out = uInt(block.size());
    ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    ASSERT_EQ(z.avail_in, 0u);
    block.resize(block.size() - z.avail_out);
    deflateEnd(&z);
    const uLong blockCrc = crc32(0, zeros.data(), uInt(zeros.size()));
    uLong crc = 0;
    for (uint32_t i = 0; i < megabytes; ++i)
        crc = crc32_combine(crc, blockCrc, z_off_t(zeros.size()));
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, 9, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 1),
              ZIP_OK);
    for (uint32_t i = 0; i < megabytes; ++i)
        ASSERT_EQ(zipWriteInFileInZip(zip, block.data(), unsigned(block.size())), ZIP_OK);
    const unsigned char last[] = {0x03, 0x00}; // an empty final block
    ASSERT_EQ(zipWriteInFileInZip(zip, last, 2), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZipRaw64(zip, declared ? declared : uint64_t(megabytes) << 20, crc),
              ZIP_OK);
}

long long bytesWritten() { return procNumber("/proc/self/io", "wchar: %lld"); }

} // namespace

TEST(PackageZipBudget, TheLeastOfTheLimitsTheArchiveAndTheFreeSpace)
{
    package_zip::Limits limits;
    const uint64_t mb = 1 << 20;
    struct Case {
        uint64_t archive;
        int64_t free;
        uint64_t budget;
    } cases[] = {
        {3 * mb, -1, 300 * mb + 64 * mb},         // the archive's size decides
        {3 * mb, int64_t(300 * mb), 44 * mb},     // the free space decides
        {3 * mb, int64_t(100 * mb), 0},           // less free than must stay free
        {1000 * mb, int64_t(1) << 50, 8192 * mb}, // the fixed cap decides
        {~uint64_t(0) / 2, -1, 8192 * mb},        // no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(package_zip::ExtractionBudget(c.archive, c.free, limits), c.budget)
            << c.archive << " " << c.free;
}

// Three entries of 256 MB of zeros in an archive of under a megabyte: the
// declared sizes are past the budget, so the archive is refused before a
// byte is written. Entries that inflate to more than they declare are
// refused as they are written, and little free space refuses what would
// otherwise be taken.
TEST_F(PackageTest, ArchivesThatUnpackPastTheirBudgetAreRefusedBeforeWriting)
{
    const std::wstring bomb = folder + L"bomb.vnp";
    {
        zipFile zip = zipOpen64(vyplat::wideToUtf8(bomb).c_str(), APPEND_STATUS_CREATE);
        ASSERT_TRUE(zip);
        for (const char* name : {"Geometry/0", "Geometry/1", "Geometry/2"})
            addZeros(zip, name, 256);
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }
    ASSERT_LT(vyplat::regularFileSize(bomb), 1 << 20);
    const long long before = bytesWritten();
    EXPECT_EQ(package_zip::ExtractAll(bomb, folder + L"out/"), PackageStatus::eBadArchive);
    EXPECT_LT(bytesWritten() - before, 1 << 20) << "the entries were written before the refusal";
    std::vector<std::wstring> files;
    vyplat::collectFiles(files, folder + L"out/");
    EXPECT_TRUE(files.empty());

    // An entry that states 1000 bytes and inflates to a megabyte, and one of
    // 8 MB where too little space is free.
    const std::wstring liar = folder + L"liar.vnp", big = folder + L"big.vnp";
    {
        zipFile zip = zipOpen64(vyplat::wideToUtf8(liar).c_str(), APPEND_STATUS_CREATE);
        addZeros(zip, "Geometry/0", 1, 1000);
        zipClose(zip, nullptr);
        zip = zipOpen64(vyplat::wideToUtf8(big).c_str(), APPEND_STATUS_CREATE);
        addZeros(zip, "Geometry/0", 8);
        zipClose(zip, nullptr);
    }
    EXPECT_EQ(package_zip::ExtractAll(liar, folder + L"liar/"), PackageStatus::eBadArchive);
    EXPECT_FALSE(vyplat::pathExists(folder + L"liar/Geometry/0"));
    package_zip::Limits tight;
    tight.freeBytes = int64_t(tight.keepFree + (4 << 20));
    const long long beforeBig = bytesWritten();
    EXPECT_EQ(package_zip::ExtractAll(big, folder + L"big/", tight), PackageStatus::eBadArchive);
    EXPECT_LT(bytesWritten() - beforeBig, 1 << 20);
    EXPECT_EQ(package_zip::ExtractAll(big, folder + L"big/"), PackageStatus::eOk);
    EXPECT_EQ(vyplat::regularFileSize(folder + L"big/Geometry/0"), 8 << 20);
}

// A package is unpacked into the work folder it is given (the program's
// instance folder), never beside itself; the folders of killed loads there
// go with the next one, those of loads under way stay.
TEST_F(PackageTest, PackagesAreUnpackedIntoTheGivenWorkFolder)
{
    const std::wstring package = folder + L"p.vnp";
    {
        zipFile zip = zipOpen64(vyplat::wideToUtf8(package).c_str(), APPEND_STATUS_CREATE);
        addZeros(zip, "Elements/GeometryMetadata.json", 0);
        zipClose(zip, nullptr);
    }
    const std::wstring base = folder + L"instance/";
    ASSERT_TRUE(vyplat::makeFolderPath(base + L".vnp-work-Kil123/package/Geometry"));
    writeFile(base + L".vnp-work-Kil123/package/Geometry/0", "left by a killed load");
    CqnPublishVNP live(package, 1, base);
    ASSERT_TRUE(live.ok());
    {
        CqnPublishVNP reader(package, 1, base);
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(reader.workFolder.rfind(base, 0), 0u);
        reader.ReadPackage();
        EXPECT_TRUE(vyplat::pathExists(reader.geometryMetadataPath));
        EXPECT_FALSE(vyplat::pathExists(base + L".vnp-work-Kil123"));
        EXPECT_TRUE(vyplat::pathExists(live.workFolder)) << "a load under way keeps its folder";
        // Beside the package: the package and the instance folder only.
        EXPECT_EQ(vyplat::listFolder(folder).size(), 2u);
    }
    // Each reader takes its own folder away.
    EXPECT_EQ(vyplat::listFolder(base).size(), 1u);
}

// A killed publish leaves its work folder and its half-written archive
// beside the package; the next publish there removes both, but not the
// folder of a publish under way, which still completes. A new package gets
// the rights the user's umask gives.
TEST_F(PackageTest, KilledPublishesLeaveNothingForGoodAndPackagesFollowTheUmask)
{
    const std::wstring package = folder + L"a.vnp";
    ASSERT_TRUE(vyplat::makeFolderPath(folder + L".vnp-work-Kil123/package/Geometry"));
    writeFile(folder + L".vnp-work-Kil123/package/Geometry/0", std::string(4096, 'g'));
    writeFile(package + L".tmpKil123", "half an archive");
    CqnPublishVNP other(folder + L"b.vnp", 0);
    ASSERT_TRUE(other.ok());
    other.baseInfoText = "{}";

    const mode_t mask = umask(022);
    PackageStatus published;
    {
        CqnPublishVNP writer(package, 0);
        ASSERT_TRUE(writer.ok());
        writer.baseInfoText = "{}";
        published = writer.PublishVNP();
    }
    EXPECT_TRUE(vyplat::pathExists(other.geometryFolder)) << "a publish under way keeps its folder";
    umask(027);
    const PackageStatus otherPublished = other.PublishVNP();
    umask(mask);
    ASSERT_EQ(published, PackageStatus::eOk);
    ASSERT_EQ(otherPublished, PackageStatus::eOk);
    EXPECT_FALSE(vyplat::pathExists(folder + L".vnp-work-Kil123"));
    EXPECT_FALSE(vyplat::pathExists(package + L".tmpKil123"));
    struct stat st;
    ASSERT_EQ(stat(vyplat::wideToUtf8(package).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(stat(vyplat::wideToUtf8(folder + L"b.vnp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Readers that start together sweep each other's base for stale work
// folders: none loses the folder it made to another's sweep, which may come
// in the moment between making the folder and locking it.
TEST(PackageWorkFolders, ReadersStartingTogetherKeepTheirFolders)
{
    char tmpl[] = "/tmp/orv-vnp-race-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::wstring base = vyplat::utf8ToWide(tmpl) + L"/";
    constexpr int kProcesses = 6;
    constexpr int kRounds = 300;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int lost = 0;
            for (int round = 0; round < kRounds; ++round) {
                CqnPublishVNP reader(L"/nonexistent/a.vnp", 1, base);
                struct stat st;
                if (!reader.ok() || ::stat(vyplat::toFsPath(reader.workFolder).c_str(), &st) != 0)
                    ++lost;
            }
            ::_exit(lost == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader lost its folder";
    }
    vyplat::removeFolderTree(base);
}
