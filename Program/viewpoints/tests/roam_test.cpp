// Roam records: their ids, their XML, and the data files that carry their
// camera paths to and from the roam folder.
#include "QnRoamOperate.h"

#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fixture that gives each test a folder of its own below the temporary folder. Tests name files
// relative to it, and TearDown removes the tree after a failed check too, so nothing carries over
// to the next test.
class RoamFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = vyplat::makeUniqueFolder(vyplat::tempFolder() + L"roam-test-");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // build paths from an empty folder name.
        ASSERT_FALSE(folder.empty());
        // The closing slash lets tests form a path as folder + name; the write-back test strips it
        // again to try the other spelling.
        folder += L"/";
    }
    void TearDown() override { vyplat::removeFolderTree(folder); }

    std::string pathOf(const std::wstring& name) const { return vyplat::toFsPath(folder + name); }
    // Binary mode keeps "\r\n" as given on every platform. The stream is a temporary, so the file
    // is flushed and closed when the statement ends and can be loaded straight after.
    void writeBytes(const std::wstring& name, const std::string& bytes) const
    {
        std::ofstream(pathOf(name), std::ios::binary) << bytes;
    }
    // Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error,
    // so callers compare with text that is not empty.
    std::string readBytes(const std::wstring& path) const
    {
        std::ifstream in(vyplat::toFsPath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::wstring folder;
};

// Splits at any white space and stops at the first text that is not a number. Line breaks and
// blanks count alike, so a path of several lines can be compared with its one-line form.
std::vector<double> numbersIn(const std::string& text)
{
    std::istringstream in(text);
    return std::vector<double>(std::istream_iterator<double>(in), {});
}

} // namespace

TEST(RoamRecord, RecordsGetTheirOwnGuidsAndTheirXml)
{
    // A set drops duplicates, so 100 entries after 100 insertions mean that no two records shared
    // an id.
    std::set<std::wstring> ids;
    for (int i = 0; i < 100; ++i) {
        const CQnRoamOperate r;
        EXPECT_TRUE(IsGuidText(r.id)) << r.id;
        ids.insert(r.id);
    }
    EXPECT_EQ(ids.size(), 100u);

    const CQnRoamOperate d;
    EXPECT_EQ(d.name, L"default");
    EXPECT_EQ(d.data, L"");
    EXPECT_EQ(d.remarks, L"");
    // The constructor fills xml with blanks around the equals signs, and data and remarks are
    // present even when empty.
    EXPECT_EQ(d.xml, L"<?xml version=\"1.0\" encoding=\"utf-8\"?><roam name = \"default\" id = \"" +
                         d.id + L"\" data = \"\" remarks = \"\"/>");
    const CQnRoamOperate n(L"A&B <\"C\">", L" 1 2", L"备注");
    EXPECT_EQ(n.xml, L"<?xml version=\"1.0\" encoding=\"utf-8\"?><roam name = "
                     L"\"A&amp;B &lt;&quot;C&quot;&gt;\" id = \"" +
                         n.id + L"\" data = \" 1 2\" remarks = \"备注\"/>");
}

TEST(RoamRecord, GuidTextsAreRecognised)
{
    EXPECT_TRUE(IsGuidText(L"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    EXPECT_TRUE(IsGuidText(L"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
    // In order: empty, in braces, one digit short, an underscore for a dash, a letter beyond F, a
    // relative path, and a full-width digit that a wide-character digit test might let through.
    for (const wchar_t* text :
         {L"", L"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", L"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4",
          L"0A1B2C3D-4E5F-4A6B-8C7D_9E0F1A2B3C4D", L"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G",
          L"../../../../etc/passwd-aaaaaaaaaaaaaa", L"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C４D"})
        EXPECT_FALSE(IsGuidText(text)) << text;
}

TEST(RoamRecord, ARecordReadsBackFromItsOwnXml)
{
    CQnRoamOperate r(L"东门 & <北> \"走\"", L" 0 1 2 3 0 0 0 1 0.5 1 2 3 0 0 0 1",
                     L"line one\nline\ttwo & 'quoted'");
    // Kept to show that ToXml only returns text and leaves the xml member as construction set it.
    const std::wstring before = r.xml;
    const std::wstring text = r.ToXml();
    EXPECT_EQ(r.xml, before);
    CQnRoamOperate back;
    back.FromXml(text);
    EXPECT_EQ(back.id, r.id);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.data, r.data);
    EXPECT_EQ(back.remarks, r.remarks);
    // Reading fills the fields, but does not make the xml member equal to that of the source
    // record.
    EXPECT_NE(back.xml, r.xml);

    // Values set after construction are written too.
    r.name = L"renamed";
    back.FromXml(r.ToXml());
    EXPECT_EQ(back.name, L"renamed");
}

TEST(RoamRecord, XmlThatIsNoRoamOrCarriesNoGuidChangesNothing)
{
    CQnRoamOperate r(L"keep", L" 1 2", L"r");
    const std::wstring id = r.id;
    // Empty text, plain text, an unclosed tag, another root element, and a roam that is not the
    // root: each must leave all the fields alone.
    for (const wchar_t* text : {L"", L"not xml", L"<roam name=\"x\"", L"<view name=\"x\"/>",
                                L"<roams><roam name=\"x\"/></roams>"}) {
        r.FromXml(text);
        EXPECT_EQ(r.name, L"keep") << text;
        EXPECT_EQ(r.id, id) << text;
        EXPECT_EQ(r.data, L" 1 2") << text;
    }
    // An id that is no GUID would name a file outside the roam folder.
    r.FromXml(L"<roam name=\"moved\" id=\"../../outside\" data=\" 3\"/>");
    // The id is refused by itself; name and data from the same element are still taken.
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.name, L"moved");
    EXPECT_EQ(r.data, L" 3");
    EXPECT_EQ(r.remarks, L"r"); // absent: unchanged
    // A declaration whose encoding text holds blanks is read.
    r.FromXml(L"<?xml version = \"1.0\" encoding = \"utf - 8\"?><roam name = \"甲\" id = "
              L"\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\" data = \"\" remarks = \"\"/>");
    EXPECT_EQ(r.name, L"甲");
    EXPECT_EQ(r.id, L"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    // An attribute that is present but empty clears the field, unlike the absent remarks above.
    EXPECT_EQ(r.data, L"");
}

TEST_F(RoamFiles, APathFileLoadsAsOneLineAndIsWrittenBackAsIt)
{
    writeBytes(L"walk.path", "0 1\r\n2 3\n");
    CQnRoamOperate r;
    EXPECT_EQ(r.LoadRoamData(folder + L"walk.path"), RoamFileStatus::eOk);
    // Each number gets one blank before it and both kinds of line end vanish, so the data starts
    // with a blank.
    EXPECT_EQ(r.data, L" 0 1 2 3");

    // Starts at a value other than the expected one, so the check below shows that the call really
    // set it.
    RoamFileStatus status = RoamFileStatus::eEmpty;
    const std::wstring path = CQnRoamOperate::WriteDataFile(r, folder, &status);
    EXPECT_EQ(status, RoamFileStatus::eOk);
    // The file name is the bare id, without an extension.
    EXPECT_EQ(path, folder + r.id);
    EXPECT_EQ(readBytes(path), " 0 1 2 3");

    // Written again: the file is replaced, nothing else is left beside it.
    r.data = L" 9 8";
    // A folder without its closing slash must lead to the same file; the status argument may be
    // left out.
    EXPECT_EQ(CQnRoamOperate::WriteDataFile(r, folder.substr(0, folder.size() - 1)), path);
    EXPECT_EQ(readBytes(path), " 9 8");
    // The two entries are walk.path and the record's own file.
    EXPECT_EQ(vyplat::listFolder(folder).size(), 2u);
}

TEST_F(RoamFiles, ARecordedCameraPathKeepsEveryNumber)
{
    // Keys as the camera path recorder writes them: time, eye, rotation.
    const std::string recorded = "0 500000.125 3500000.5 120 0 0 0.382683432 0.923879533\n"
                                 "0.04 500000.25 3500001 120.5 0 0 0.3827 0.9238\n"
                                 "0.08 500000.375 3500001.5 121 0.1 0 0.3827 0.9188\n";
    writeBytes(L"RoamDefault.path", recorded);
    CQnRoamOperate r(L"RoamDefault", L"", L"");
    ASSERT_EQ(r.LoadRoamData(folder + L"RoamDefault.path"), RoamFileStatus::eOk);
    const std::wstring written = CQnRoamOperate::WriteDataFile(r, folder);
    ASSERT_FALSE(written.empty());
    const std::string line = readBytes(written);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Compared as numbers, because the layout changes from three lines to one. Three keys of eight
    // numbers each make the 24 below.
    EXPECT_EQ(numbersIn(line), numbersIn(recorded));
    EXPECT_EQ(numbersIn(line).size(), 24u);
}

TEST_F(RoamFiles, FilesThatHoldNoPathLeaveTheDataAsItWas)
{
    writeBytes(L"empty.path", "");
    // A folder exists but cannot be read as a file, so it must report eCannotOpen and not
    // eMissing.
    vyplat::makeFolderPath(folder + L"a folder");
    const struct {
        std::wstring path;
        RoamFileStatus status;
    } cases[] = {
        {folder + L"missing.path", RoamFileStatus::eMissing},
        {folder + L"empty.path", RoamFileStatus::eEmpty},
        {folder + L"a folder", RoamFileStatus::eCannotOpen},
    };
    for (const auto& c : cases) {
        // Data set beforehand shows that a failed load does not clear it.
        CQnRoamOperate r(L"n", L" 5 6", L"");
        EXPECT_EQ(r.LoadRoamData(c.path), c.status);
        EXPECT_EQ(r.data, L" 5 6");
    }
}

TEST_F(RoamFiles, NothingIsWrittenWithoutDataOrAGuidOrAFolder)
{
    const std::wstring goodId = L"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    // An empty id counts as missing data, while a filled one that is no GUID is eBadId. The id
    // "../escaped" is tried in inner/, so a file written through it would land in the fixture
    // folder, where the check after the loop looks.
    const struct {
        std::wstring id, data, folder;
        RoamFileStatus status;
    } cases[] = {
        {goodId, L"", folder, RoamFileStatus::eNoData},
        {L"", L" 1", folder, RoamFileStatus::eNoData},
        {L"../escaped", L" 1", folder + L"inner/", RoamFileStatus::eBadId},
        {goodId, L" 1", folder + L"no such folder/", RoamFileStatus::eCannotOpen},
    };
    // The folder must exist, so that the "../escaped" case fails for its id and not for a missing
    // folder.
    vyplat::makeFolderPath(folder + L"inner");
    for (const auto& c : cases) {
        CQnRoamOperate r;
        r.id = c.id;
        r.data = c.data;
        RoamFileStatus status = RoamFileStatus::eOk;
        EXPECT_EQ(CQnRoamOperate::WriteDataFile(r, c.folder, &status), L"");
        EXPECT_EQ(status, c.status);
    }
    EXPECT_FALSE(vyplat::pathExists(folder + L"escaped"));
    // The count also shows that the missing folder was not created and that no partial file stayed
    // behind.
    EXPECT_EQ(vyplat::listFolder(folder).size(), 1u); // only "inner"
    EXPECT_TRUE(vyplat::listFolder(folder + L"inner").empty());
}
