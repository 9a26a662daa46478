// The view JSON and the viewpoint override JSON of a published viewpoint.
#include "CameraFileNames.h"
#include "ViewPointRecord.h"

#include <json/json.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parses the UTF-8 bytes of the text. A parse error is recorded as a failure but does not end the
// test, which goes on with whatever value came back.
Json::Value parse(const std::wstring& text)
{
    Json::Value value;
    std::string errors;
    Json::CharReaderBuilder builder;
    const std::string bytes = vyplat::wideToUtf8(text);
    // The builder hands over ownership of the reader, hence the unique_ptr.
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(bytes.data(), bytes.data() + bytes.size(), &value, &errors))
        << errors;
    return value;
}

// The member keys of the top level, in the order the text has them.
std::vector<std::string> topLevelKeys(const std::wstring& text)
{
    std::vector<std::string> keys;
    std::istringstream lines(vyplat::wideToUtf8(text));
    std::string line;
    // Members of the top level start with exactly one tab and a quote; nested ones have a second
    // tab and are passed over. From a line such as \t"Org" : [ the text between the first two
    // quotes, Org, is taken.
    while (std::getline(lines, line))
        if (line.size() > 2 && line[0] == '\t' && line[1] == '"')
            keys.push_back(line.substr(2, line.find('"', 2) - 2));
    return keys;
}

// Compares exactly, without a tolerance, since the view JSON must not lose digits. The ASSERT
// lines leave only this helper; the calling test carries on.
void expectXyz(const Json::Value& a, double x, double y, double z)
{
    ASSERT_TRUE(a.isArray());
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].asDouble(), x);
    EXPECT_EQ(a[1].asDouble(), y);
    EXPECT_EQ(a[2].asDouble(), z);
}

} // namespace

TEST(ViewPointRecordJson, ANewRecordsViewJsonHasItsMembersInByteOrder)
{
    const ViewPointRecord r;
    const std::wstring text = r.ToJson();
    // Read from the text, because a parsed Json::Value sorts its members and would hide their
    // order. In byte order capitals come before small letters, so "scale" is last, after "Vext".
    EXPECT_EQ(topLevelKeys(text),
              (std::vector<std::string>{"Crpatv", "Crpmax",  "Crpmin",  "Crpvbl",  "Fd",
                                        "Hext",   "ID",      "Name",    "Nd",      "Org",
                                        "Pers",   "Rdir",    "Roff",    "Secmax",  "Secmin",
                                        "Secorg", "Secxdir", "Secydir", "Seczdir", "Td",
                                        "Udir",   "Uoff",    "Vdir",    "Vext",    "scale"}));
    EXPECT_EQ(text.front(), L'{');
    // The text ends at the brace, without a line break.
    EXPECT_EQ(text.back(), L'}');
    // The library's styled forms: tabs, " : ", short arrays on one line,
    // ".0" on whole doubles, plain integers.
    EXPECT_NE(text.find(L"\n\t\"Crpatv\" : 0,\n"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"\n\t\"Org\" : [ 0.0, 0.0, 0.0 ],\n"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"\n\t\"Fd\" : 0.0,\n"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"\n\t\"Name\" : \"default\",\n"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"\n\t\"ID\" : \"" + r.id + L"\",\n"), std::wstring::npos) << text;
    // The last member has no comma, and its key is in small letters, unlike the field Scale.
    EXPECT_NE(text.find(L"\n\t\"scale\" : 1.0\n}"), std::wstring::npos) << text;
}

TEST(ViewPointRecordJson, TheViewJsonCarriesEveryFieldExactly)
{
    ViewPointRecord r;
    // Quotes and a backslash have to be escaped in the JSON and must come back unchanged.
    r.name = L"北侧 \"入口\"\\";
    r.Pers = 1;
    // The sum is 0.30000000000000004; written to 15 digits it would read back as 0.3 and fail the
    // exact comparison below.
    r.Fd = 0.1 + 0.2; // needs 17 digits
    r.Nd = 1e-7;
    r.Td = 2;
    r.Roff = 3;
    r.Uoff = 4;
    r.Hext = 640.5;
    r.Vext = 480.25;
    // Survey-sized coordinates with nine decimals need more than 15 digits, so they too would show
    // any rounding.
    r.Org = QnGePoint(500000.123456789, 3500000.987654321, -35.5);
    r.Vdir = QnGePoint(1, 2, 3);
    r.Udir = QnGeVector(0, 0, 1);
    r.Rdir = QnGeVector(4, 5, 6);
    r.Scale = 0.5;
    r.Crpatv = 7;
    r.Crpvbl = -8;
    r.Secorg = QnGePoint(9, 10, 11);
    r.Seczdir = QnGeVector(0, 0, -1);
    const Json::Value v = parse(r.ToJson());
    // The same 25 members as in the key list of the test above.
    ASSERT_EQ(v.size(), 25u);
    EXPECT_EQ(v["ID"].asString(), vyplat::wideToUtf8(r.id));
    EXPECT_EQ(vyplat::utf8ToWide(v["Name"].asString()), r.name);
    EXPECT_TRUE(v["Pers"].isInt());
    EXPECT_EQ(v["Pers"].asInt(), 1);
    EXPECT_EQ(v["Fd"].asDouble(), r.Fd);
    EXPECT_EQ(v["Nd"].asDouble(), r.Nd);
    EXPECT_EQ(v["Td"].asDouble(), 2.0);
    EXPECT_EQ(v["Hext"].asDouble(), 640.5);
    EXPECT_EQ(v["Vext"].asDouble(), 480.25);
    EXPECT_EQ(v["scale"].asDouble(), 0.5);
    // Only the small-letter key may appear, not a second one named after the field.
    EXPECT_FALSE(v.isMember("Scale"));
    EXPECT_EQ(v["Crpvbl"].asInt(), -8);
    expectXyz(v["Org"], r.Org.x, r.Org.y, r.Org.z);
    expectXyz(v["Vdir"], 1, 2, 3);
    expectXyz(v["Rdir"], 4, 5, 6);
    expectXyz(v["Secorg"], 9, 10, 11);
    expectXyz(v["Seczdir"], 0, 0, -1);
    // A point that was never set is still written, as three zeros.
    expectXyz(v["Crpmin"], 0, 0, 0);
}

TEST(ViewPointRecordJson, AChineseNameStaysUnescaped)
{
    ViewPointRecord r;
    r.name = L"默认视点";
    const std::wstring text = r.ToJson();
    EXPECT_NE(text.find(L"\"Name\" : \"默认视点\""), std::wstring::npos) << text;
    EXPECT_EQ(text.find(L"\\u"), std::wstring::npos);
}

TEST(ViewPointRecordJson, TheOverrideJsonCarriesTheEyeAndConstantMembers)
{
    ViewPointRecord r;
    r.Org = QnGePoint(1, 2, 3);
    // Typed out in full, as layout matters here too: nested objects open on a line of their own,
    // the eye's whole numbers carry ".0", and the constant zeros are plain integers.
    const std::wstring expected = L"{\n"
                                  L"\t\"cameraPosition\" : \n\t{\n"
                                  L"\t\t\"x\" : 1.0,\n\t\t\"y\" : 2.0,\n\t\t\"z\" : 3.0\n\t},\n"
                                  L"\t\"cameraRotation\" : \n\t{\n"
                                  L"\t\t\"_order\" : \"XYZ\",\n\t\t\"_x\" : 0,\n"
                                  L"\t\t\"_y\" : 0,\n\t\t\"_z\" : 0\n\t},\n"
                                  L"\t\"commentsDescription\" : \"\",\n"
                                  L"\t\"commentsPosition\" : \n\t{\n"
                                  L"\t\t\"x\" : 0,\n\t\t\"y\" : 0,\n\t\t\"z\" : 0\n\t},\n"
                                  L"\t\"commentsid\" : \"\",\n"
                                  L"\t\"controlPostion\" : \n\t{\n"
                                  L"\t\t\"x\" : 0,\n\t\t\"y\" : 0,\n\t\t\"z\" : 0\n\t},\n"
                                  L"\t\"hiddenElements\" : \"\",\n"
                                  L"\t\"isolatedElements\" : \"\",\n"
                                  L"\t\"selectedElements\" : \"\"\n"
                                  L"}";
    EXPECT_EQ(r.ToOverrideJson(), expected);

    // Only the eye differs from record to record.
    ViewPointRecord other;
    // Name and Fd are changed to show that neither finds its way into this text.
    other.name = L"other";
    other.Fd = 5;
    other.Org = QnGePoint(500000.5, 3500000.25, -1);
    const Json::Value v = parse(other.ToOverrideJson());
    EXPECT_EQ(v["cameraPosition"]["x"].asDouble(), 500000.5);
    EXPECT_EQ(v["cameraPosition"]["y"].asDouble(), 3500000.25);
    EXPECT_EQ(v["cameraPosition"]["z"].asDouble(), -1.0);
    // The eye is copied into the parsed constant text, so equality then proves that every other
    // member is the same in both records.
    Json::Value constant = parse(expected);
    constant["cameraPosition"] = v["cameraPosition"];
    EXPECT_EQ(v, constant);
}

TEST(CameraFileNamesTest, EveryNameBecomesOneUniqueComponent)
{
    // One object serves the whole test, because it remembers the names it has handed out. The
    // cases therefore depend on their order: ".." gets its " (2)" only because the empty name
    // before it already took the fallback.
    CameraFileNames names;
    // Characters that file names may not hold turn into underscores, and blanks and dots at both
    // ends go. "../../etc/passwd" loses its two leading dots and keeps "_.._etc_passwd"; ".." has
    // nothing left, so it gets the fallback name.
    const struct {
        const wchar_t* name;
        const wchar_t* file;
    } cases[] = {
        {L"北门", L"北门"},
        {L"北门", L"北门 (2)"},
        {L"北门", L"北门 (3)"},
        {L"Gate", L"Gate"},
        {L"GATE", L"GATE (2)"}, // one file on a case-blind file system
        {L"../../etc/passwd", L"_.._etc_passwd"},
        {L"a\\b:c*d?e\"f<g>h|i", L"a_b_c_d_e_f_g_h_i"},
        {L"line\nbreak", L"line_break"},
        {L"", L"视点"},
        {L"..", L"视点 (2)"},
        {L"  name.  ", L"name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names.take(c.name), c.file) << c.name;
    const std::wstring longName(300, L'长');
    EXPECT_EQ(names.take(longName), std::wstring(80, L'长'));
    // The number is added after the cut to 80 characters, so a repeated long name stays distinct
    // and is longer than 80.
    EXPECT_EQ(names.take(longName), std::wstring(80, L'长') + L" (2)");
}
