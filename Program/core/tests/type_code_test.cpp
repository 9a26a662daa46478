// The type-code catalogue file and the values of the small dialogs.
#include "orvista/DialogValues.h"
#include "orvista/IniFile.h"
#include "orvista/TypeCodeCatalogue.h"

#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvista;

namespace {

// GBK bytes written out by hand: "名称" C3FB B3C6, "默认" C4AC C8CF.
const std::string kNameGbk = "\xC3\xFB\xB3\xC6";
// Known to be absent from the text catalogueFile() builds, so finding these bytes in a saved file
// shows that a node created by addNode was converted too.
const std::string kDefaultGbk = "\xC4\xAC\xC8\xCF";

// Makes one new folder on the first call and returns that same folder for the rest of the process.
// Tests that run together therefore share it and must use different file names unless they mean to
// overwrite.
std::string scratch()
{
    static std::string dir;
    if (dir.empty()) {
        // mkdtemp puts the unique name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/typecode_XXXXXX";
        dir = mkdtemp(pattern);
    }
    return dir;
}

bool writeBytes(const std::string& file, const std::string& bytes)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition so that the file is closed after a short write as
    // well. Its result counts because buffered bytes may only reach the disk here.
    return std::fclose(f) == 0 && written;
}

// Returns the raw bytes with no conversion, so a test can tell GBK from UTF-8. A file that can't
// be opened gives the same empty string as an empty file.
std::string readBytes(const std::string& file)
{
    std::string bytes;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

std::wstring wide(const std::string& s) { return vyplat::utf8ToWide(s); }

// Three levels in GBK, every level's keys written in ascending order; a
// top-level node without a name, a third-level node with a name that is not
// an operator node, and members that are no nodes.
std::string catalogueFile()
{
    // The key is put together from bytes because a literal typed in this source would reach the
    // catalogue as UTF-8.
    const std::string n = "\"" + kNameGbk + "\"";
    return "{\n"
           " // kept comment\n"
           " \"A\": {\"ID\": \"A\", " +
           n +
           ": \"\xBD\xA8\xD6\xFE\", \"count\": 3,"
           "        \"A1\": {\"ID\": \"A1\", " +
           n +
           ": \"a one\","
           "                 \"A1x\": {\"ID\": \"T-3\", " +
           n +
           ": \"fixed\"},"
           "                 \"A1y\": {\"ID\": \"T-4\", " +
           n +
           ": \"free\", \"IsOperator\": true}},"
           "        \"A2\": {\"ID\": \"A2\"}, \"list\": [1, 2]},\n"
           " \"B\": {\"ID\": \"B\", \"text\": \"x\"},\n"
           " \"C\": {\"ID\": \"T-3-top\"}\n"
           "}\n";
}

} // namespace

TEST(TypeCodeCatalogue, ReadsThreeLevelsInReverseKeyOrderAndWritesGbkBack)
{
    const std::string path = scratch() + "/QnStandardProperty.json";
    ASSERT_TRUE(writeBytes(path, catalogueFile()));
    TypeCodeCatalogue cat;
    ASSERT_EQ(cat.load(wide(path)), TypeCodeCatalogue::Status::Ok);

    // Descending keys at each level; members that are no objects are no nodes.
    EXPECT_EQ(cat.childKeys({}), (std::vector<std::string>{"C", "B", "A"}));
    // "ID", the name and the "list" array sit beside A1 and A2 but are left out, as they are not
    // objects.
    EXPECT_EQ(cat.childKeys({"A"}), (std::vector<std::string>{"A2", "A1"}));
    EXPECT_EQ(cat.childKeys({"A", "A1"}), (std::vector<std::string>{"A1y", "A1x"}));
    // B holds only strings, so it is a node without children.
    EXPECT_TRUE(cat.childKeys({"B"}).empty());
    // Labels: the name where there is one (the GBK name came in as UTF-8),
    // the key otherwise; at the third level the name only on an operator node.
    EXPECT_EQ(cat.label({"A"}), "建筑");
    EXPECT_EQ(cat.label({"B"}), "B");
    EXPECT_EQ(cat.label({"A", "A1"}), "a one");
    // A1x does have the name "fixed", but without "IsOperator" its key is shown; A1y below differs
    // just in that flag.
    EXPECT_EQ(cat.label({"A", "A1", "A1x"}), "A1x");
    EXPECT_EQ(cat.label({"A", "A1", "A1y"}), "free");

    // Only the third level is searched.
    Json::Value found;
    // The search compares "ID", not the key: T-4 is stored under the key A1y. The refused searches
    // cover a second-level ID, a top-level ID and a difference in case.
    ASSERT_TRUE(cat.findById("T-4", found));
    EXPECT_EQ(found["名称"].asString(), "free");
    EXPECT_FALSE(cat.findById("A1", found));
    EXPECT_FALSE(cat.findById("T-3-top", found));
    EXPECT_FALSE(cat.findById("t-4", found));

    // A node added below an operator node, renamed, and the file written.
    const std::string key = cat.addNode({"A", "A1", "A1y"}, true);
    ASSERT_EQ(key.size(), 36u);
    // The generated key is also stored as the node's "ID", so either one identifies a new node.
    EXPECT_EQ(cat.node({"A", "A1", "A1y", key})->get("ID", "").asString(), key);
    EXPECT_TRUE(cat.node({"A", "A1", "A1y", key})->isMember("材质"));
    // A rename is accepted for an operator node alone; A1x is refused and keeps its name, which
    // the comparison after reloading relies on.
    EXPECT_TRUE(cat.rename({"A", "A1", "A1y"}, "新名"));
    EXPECT_FALSE(cat.rename({"A", "A1", "A1x"}, "not an operator node"));
    ASSERT_EQ(cat.save(wide(path)), TypeCodeCatalogue::Status::Ok);
    const std::string written = readBytes(path);
    EXPECT_NE(written.find(kNameGbk), std::string::npos);
    // The source file has no such text, so it can only come from the node added above.
    EXPECT_NE(written.find(kDefaultGbk), std::string::npos);
    EXPECT_EQ(written.find("名称"), std::string::npos) << "UTF-8 in the written file";
    EXPECT_NE(written.find("kept comment"), std::string::npos);

    // A second catalogue reads the saved file, so equality shows that the conversion to GBK and
    // back loses nothing, including members that are no nodes.
    TypeCodeCatalogue again;
    ASSERT_EQ(again.load(wide(path)), TypeCodeCatalogue::Status::Ok);
    EXPECT_EQ(again.document(), cat.document());
    EXPECT_EQ(again.document()["A"]["count"].asInt(), 3);
    EXPECT_EQ(again.document()["A"]["list"].size(), 2u);
    EXPECT_EQ(again.label({"A", "A1", "A1y"}), "新名");
}

TEST(TypeCodeCatalogue, DeletesByKeyAndAddsAtTheTopWithoutMaterial)
{
    TypeCodeCatalogue cat;
    // The node's key and its "ID" differ: deleting goes by the key.
    ASSERT_EQ(cat.loadText("{\"k1\": {\"ID\": \"other\", \"IsOperator\": true}, \"k2\": {}}"),
              TypeCodeCatalogue::Status::Ok);
    EXPECT_TRUE(cat.removeNode({"k1"}));
    EXPECT_FALSE(cat.document().isMember("k1"));
    EXPECT_TRUE(cat.document().isMember("k2"));
    // Removing the same key again reports false, and so does the empty path, which names no node.
    EXPECT_FALSE(cat.removeNode({"k1"}));
    EXPECT_FALSE(cat.removeNode({}));

    // An empty path stands for the top level here, whereas removeNode refuses it.
    const std::string key = cat.addNode({}, false);
    ASSERT_FALSE(key.empty());
    EXPECT_FALSE(cat.node({key})->isMember("材质"));
    EXPECT_TRUE(TypeCodeCatalogue::isOperator(*cat.node({key})));
    // A parent that does not exist gives an empty key, so callers must test the key before using
    // it.
    EXPECT_TRUE(cat.addNode({"no such node"}, true).empty());
}

TEST(TypeCodeCatalogue, RefusedFilesLeaveAnEmptyCatalogueAndFailedWritesAreReported)
{
    // Builds 201 objects inside one another: the outer one and 200 named "n". The braces balance,
    // so depth is the one thing that can get this text refused.
    std::string deep = "{";
    for (int i = 0; i < 200; ++i)
        deep += "\"n\": {";
    deep += std::string(200, '}') + "}";
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"cut short", "{\"A\": {\"ID\": \"A\""},
        {"an array", "[1, 2]"},
        {"nested too deeply", deep},
        {"a cut GBK character", "{\"A\": \"\xC3\"}"},
    };
    for (const auto& r : refused) {
        TypeCodeCatalogue cat;
        EXPECT_EQ(cat.loadText(r.bytes), TypeCodeCatalogue::Status::Malformed) << r.what;
        // After a refusal the document must still be an empty object, not null and not the part
        // read before the error.
        EXPECT_TRUE(cat.document().isObject() && cat.document().empty()) << r.what;
    }
    TypeCodeCatalogue missing;
    // A file that isn't there has its own status, so a caller can tell it from one with bad
    // contents.
    EXPECT_EQ(missing.load(wide(scratch() + "/none.json")), TypeCodeCatalogue::Status::Missing);

    // A write that cannot happen is reported and leaves nothing behind.
    TypeCodeCatalogue cat;
    cat.addNode({}, false);
    // save does not create the folders of the path; a missing one makes the write fail.
    EXPECT_EQ(cat.save(wide(scratch() + "/no/such/folder/x.json")),
              TypeCodeCatalogue::Status::WriteFailed);
    // A folder in the file's place stays a folder.
    const std::string folder = scratch() + "/taken";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(cat.save(wide(folder)), TypeCodeCatalogue::Status::WriteFailed);
    EXPECT_EQ(TypeCodeCataloguePath(L"/opt/app/"),
              L"/opt/app/Config/Property/QnStandardProperty.json");
}

TEST(DialogValues, NumbersGridCellsAndTheAltitudeText)
{
    const struct {
        const wchar_t* text;
        bool ok;
        double value;
    } numbers[] = {
        {L"123.456", true, 123.456}, {L" -7.5 ", true, -7.5},
        {L"1e3", true, 1000.0},      {L"", false, 0},
        {L"abc", false, 0},          {L"12abc", false, 0},
        {L"1,5", false, 0},          {L"nan", false, 0},
        {L"inf", false, 0},
    };
    for (const auto& n : numbers) {
        // The -99 is a marker: refused text must leave the caller's value alone, so the marker is
        // expected back. Blanks around a number are accepted, but trailing letters, a decimal
        // comma, nan and inf are not.
        double v = -99;
        EXPECT_EQ(ParseDialogNumber(n.text, v), n.ok) << vyplat::wideToUtf8(n.text);
        EXPECT_DOUBLE_EQ(v, n.ok ? n.value : -99) << vyplat::wideToUtf8(n.text);
    }
    // Two decimals, rounded: 123.456 becomes 123.46, and whole digits are filled up with zeros as
    // in -0.50.
    EXPECT_EQ(FormatAltitude(123.456), L"123.46");
    EXPECT_EQ(FormatAltitude(-0.5), L"-0.50");

    // Both limits belong to the range: 0.1 and 1000 pass, while 0.05 and 1000.01 fail.
    const struct {
        double metres;
        bool ok;
    } cells[] = {{0.05, false},  {0.1, true},      {1.0, true},
                 {1000.0, true}, {1000.01, false}, {-1, false}};
    for (const auto& c : cells)
        EXPECT_EQ(GridCellSizeValid(c.metres), c.ok) << c.metres;
}

TEST(DialogValues, ExplodeSettingsAreCheckedKeptAndApplied)
{
    const std::string ini = scratch() + "/Config.ini";
    ASSERT_TRUE(writeBytes(ini, "[VIEWPARA]\nvpscale=2.5\n"));
    IniFile config;
    ASSERT_TRUE(config.load(wide(ini)));
    // The file has only the ratio, so the base point and mode show the values used when their keys
    // are absent.
    ExplodeSettings s = ReadExplodeSettings(config);
    EXPECT_EQ(s.basePoint, 0);
    EXPECT_EQ(s.mode, 0);
    EXPECT_DOUBLE_EQ(s.ratio, 2.5);

    // Refused ratios leave the file as it was.
    for (double bad : {0.0, -1.0}) {
        EXPECT_FALSE(ExplodeRatioValid(bad));
        EXPECT_FALSE(WriteExplodeSettings(wide(ini), {1, 1, bad}));
    }
    // Compared byte for byte, so even a rewrite with equal values in another layout would fail.
    EXPECT_EQ(readBytes(ini), "[VIEWPARA]\nvpscale=2.5\n");
    ASSERT_TRUE(WriteExplodeSettings(wide(ini), {3, 1, 1.23456}));
    ASSERT_TRUE(config.load(wide(ini)));
    // The ratio is stored with three decimals, so 1.23456 comes back as 1.235. What is read after
    // a save can differ slightly from what was passed in.
    EXPECT_EQ(config.getString(L"VIEWPARA", L"vpscale", L""), L"1.235");
    s = ReadExplodeSettings(config);
    EXPECT_EQ(s.basePoint, 3);
    EXPECT_EQ(s.mode, 1);
    EXPECT_DOUBLE_EQ(s.ratio, 1.235);

    // The two corners of a box whose centre is (5, 20, 1). Choices 0, 1 and 2 take the centre in x
    // and y with the lowest, middle and highest z; 3 is the upper corner and 4 the origin. Numbers
    // outside 0 to 4 fall back to choice 0.
    const std::array<double, 3> lo{0, 10, -4}, hi{10, 30, 6};
    const struct {
        int choice;
        std::array<double, 3> base;
    } bases[] = {{0, {5, 20, -4}}, {1, {5, 20, 1}},  {2, {5, 20, 6}},  {3, {10, 30, 6}},
                 {4, {0, 0, 0}},   {5, {5, 20, -4}}, {-1, {5, 20, -4}}};
    for (const auto& b : bases)
        EXPECT_EQ(ExplodeBasePoint(b.choice, lo, hi), b.base) << b.choice;
    // Only vertically unless the mode spreads along all three axes.
    EXPECT_EQ(ExplodeOffset({7, 8, 9}, {1, 2, 3}, 2.0, 0), (std::array<double, 3>{0, 0, 12}));
    // Each axis gives the distance from the base times the ratio: (7-1)*2, (8-2)*2 and (9-3)*2 are
    // all 12. Mode 0 keeps just the last of them.
    EXPECT_EQ(ExplodeOffset({7, 8, 9}, {1, 2, 3}, 2.0, 1), (std::array<double, 3>{12, 12, 12}));
}
