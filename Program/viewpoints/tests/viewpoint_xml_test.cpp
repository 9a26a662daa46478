// The view record of a saved viewpoint: its template, what a record writes
// and what it reads back, and texts that are not view records.
#include "ViewPointRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The template as the record format gives it, typed out by hand.
const std::wstring kTemplate =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    L"<view name = \"\" id = \"\" parentid = \"\" type = \"0\">"
    L"<Pers value = \"0\"/><Fd value = \"0.0000000000\"/><Nd value = \"0.0000000000\"/>"
    L"<Td value = \"0\"/><Roff value = \"0\"/><Uoff value = \"0\"/>"
    L"<Hext value = \"0.0000000000\"/><Vext value = \"0.0000000000\"/>"
    L"<Org x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Vdir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Udir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Rdir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Scale Vext = \"1.0000000000\"/><Crpatv value = \"0\"/><Crpvbl value = \"0\"/>"
    L"<Crpmin x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Crpmax x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secmin x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secmax x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secorg x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secxdir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secydir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Seczdir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"</view>";

// A point of zeros in the spelling ToXml uses: no blanks around the equals signs and a bare "0",
// unlike the ten decimals in the template.
std::wstring xyz0(const wchar_t* key)
{
    return std::wstring(L"<") + key + L" x=\"0\" y=\"0\" z=\"0\"/>";
}

// Every field of a record, so that two records can be compared whole.
std::vector<double> numbersOf(const ViewPointRecord& r)
{
    // The order matters: the test of new records erases index 8, which is Scale. A field added
    // before it would shift that index.
    std::vector<double> v = {double(r.Pers),   r.Fd,          r.Nd,   r.Td,    r.Roff,
                             r.Uoff,           r.Hext,        r.Vext, r.Scale, double(r.Crpatv),
                             double(r.Crpvbl), double(r.type)};
    for (const QnGePoint* p :
         {&r.Org, &r.Vdir, &r.Crpmin, &r.Crpmax, &r.Secmin, &r.Secmax, &r.Secorg})
        v.insert(v.end(), {p->x, p->y, p->z});
    for (const QnGeVector* p : {&r.Udir, &r.Rdir, &r.Secxdir, &r.Secydir, &r.Seczdir})
        v.insert(v.end(), {p->x, p->y, p->z});
    return v;
}

// Compares everything that is read from text. The xml member is left out and checked separately
// where it matters.
void expectSameRecord(const ViewPointRecord& a, const ViewPointRecord& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.parentid, b.parentid);
    EXPECT_EQ(numbersOf(a), numbersOf(b));
}

// The value text of one attribute of the first element of that name.
std::wstring attributeText(const std::wstring& xml, const std::wstring& element,
                           const std::wstring& attribute)
{
    // The blank after the element name keeps a short name from matching the start of a longer one.
    const size_t at = xml.find(L"<" + element + L" ");
    if (at == std::wstring::npos)
        return L"<no element>";
    // Ends at the first '>', which is enough here because the attributes looked up hold numbers.
    const size_t end = xml.find(L'>', at);
    const std::wstring tag = xml.substr(at, end - at);
    // The blank before the name makes it match a whole attribute name, and the equals sign must
    // follow directly, so this reads text from ToXml but not the template's own spelling.
    const size_t a = tag.find(L" " + attribute + L"=\"");
    if (a == std::wstring::npos)
        return L"<no attribute>";
    // Skips the blank, the name, the equals sign and the opening quote: the length of the name
    // plus 3.
    const size_t start = a + attribute.size() + 3;
    return tag.substr(start, tag.find(L'"', start) - start);
}

} // namespace

TEST(ViewPointRecordXml, NewRecordsHoldTheDefaultsUnderTheirOwnIds)
{
    const ViewPointRecord a, b;
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.size(), 36u);
    for (const ViewPointRecord* r : {&a, &b}) {
        EXPECT_EQ(r->name, L"default");
        EXPECT_EQ(r->type, 0);
        EXPECT_EQ(r->parentid, L"");
        EXPECT_EQ(r->Scale, 1.0);
        std::vector<double> numbers = numbersOf(*r);
        // Scale is the one number that starts at 1 and was checked above; all the others must be
        // zero.
        numbers.erase(numbers.begin() + 8); // Scale
        for (double v : numbers)
            EXPECT_EQ(v, 0.0);
        // The xml member holds the bare template: the record's id and name are in the fields and
        // not in this text.
        EXPECT_EQ(r->xml, kTemplate);
    }
    EXPECT_EQ(std::wstring(ViewPointRecord::Template()), kTemplate);
}

TEST(ViewPointRecordXml, ANewRecordWritesItsViewRecordCharacterForCharacter)
{
    ViewPointRecord r;
    // A fixed id, so that the whole expected text can be typed out.
    r.id = L"0A1B2C3D-0000-4000-8000-00000000ABCD";
    // Elements keep the template's order, but the numbers are written anew. Scale keeps the
    // template's Vext untouched and gains a value attribute beside it, and that attribute is the
    // one which is read back.
    const std::wstring expected =
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        L"<view name=\"default\" id=\"0A1B2C3D-0000-4000-8000-00000000ABCD\" parentid=\"\" "
        L"type=\"0\">"
        L"<Pers value=\"0\"/><Fd value=\"0\"/><Nd value=\"0\"/><Td value=\"0\"/>"
        L"<Roff value=\"0\"/><Uoff value=\"0\"/><Hext value=\"0\"/><Vext value=\"0\"/>" +
        xyz0(L"Org") + xyz0(L"Vdir") + xyz0(L"Udir") + xyz0(L"Rdir") +
        L"<Scale Vext=\"1.0000000000\" value=\"1\"/><Crpatv value=\"0\"/>"
        L"<Crpvbl value=\"0\"/>" +
        xyz0(L"Crpmin") + xyz0(L"Crpmax") + xyz0(L"Secmin") + xyz0(L"Secmax") + xyz0(L"Secorg") +
        xyz0(L"Secxdir") + xyz0(L"Secydir") + xyz0(L"Seczdir") + L"</view>";
    EXPECT_EQ(r.ToXml(), expected);
    // A second call gives the same text, so writing does not alter the template the record holds.
    EXPECT_EQ(r.ToXml(), expected);
    EXPECT_EQ(r.xml, kTemplate);
}

TEST(ViewPointRecordXml, DoublesAreWrittenToFifteenSignificantDigits)
{
    // Trailing zeros are dropped, and the exponent form starts below 0.0001 and from 1e15 on. With
    // seven digits before the point, 3500000.123456789 keeps eight after it. Negative zero loses
    // its sign.
    const struct {
        double value;
        const wchar_t* text;
    } cases[] = {
        {0.1, L"0.1"},
        {2.5, L"2.5"},
        {-3.0, L"-3"},
        {1.0 / 3.0, L"0.333333333333333"},
        {0.0001, L"0.0001"},
        {0.00001, L"1E-05"},
        {-2.5e-7, L"-2.5E-07"},
        {123456789012345.0, L"123456789012345"},
        {1e15, L"1E+15"},
        {123456789012345678.0, L"1.23456789012346E+17"},
        {3500000.123456789, L"3500000.12345679"},
        {-0.0, L"0"},
    };
    for (const auto& c : cases) {
        ViewPointRecord r;
        r.Fd = c.value;
        // The value goes into a single number and into one axis of a point, as both must be
        // written the same way.
        r.Org.y = c.value;
        const std::wstring xml = r.ToXml();
        EXPECT_EQ(attributeText(xml, L"Fd", L"value"), c.text) << c.value;
        EXPECT_EQ(attributeText(xml, L"Org", L"y"), c.text) << c.value;
    }
}

// The written text is the C library's "%.15G" for any finite double: short
// values, long ones, huge, tiny and subnormal ones, and random bit patterns.
TEST(ViewPointRecordXml, DoublesAreWrittenAsTheCLibraryWritesFifteenDigits)
{
    // Picked around the places where the form changes: the smallest subnormal and smallest normal
    // double, both sides of 1e15 and of 1e-4, and 999999999999999.5, where rounding to 15 digits
    // decides between plain and exponent form.
    std::vector<double> values = {1e100,
                                  -1e-300,
                                  4.9e-324,
                                  2.2250738585072014e-308,
                                  1e14,
                                  9.99999999999999e14,
                                  999999999999999.5,
                                  0.5e-4,
                                  1e-5,
                                  123456.0,
                                  100000.0,
                                  1e21,
                                  1.5e15,
                                  7e-5,
                                  0.000123456789012345678};
    // A fixed start makes every run test the same values. It must not be zero, since shifts and
    // exclusive-ors of zero stay zero for ever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 3000; ++i) {
        const uint64_t bits = next();
        double v;
        // Copying the bytes turns any 64-bit pattern into a double without breaking the aliasing
        // rules. Patterns that are infinite or not a number are dropped.
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
        // Decimals of few digits at survey scale.
        values.push_back(static_cast<double>(static_cast<int64_t>(next() % 400000000000ull)) / 1e5);
        // Up to six digits, scaled by powers of ten from -20 to 19, which covers both the plain
        // and the exponent form.
        values.push_back(static_cast<double>(next() % 1000000) *
                         std::pow(10.0, int(next() % 40) - 20));
    }
    ViewPointRecord r;
    for (double v : values) {
        // Zero is left out because the C library prints negative zero as "-0", while a record
        // writes "0"; the table test above covers it.
        if (v == 0.0)
            continue;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.15G", v);
        r.Fd = v;
        EXPECT_EQ(attributeText(r.ToXml(), L"Fd", L"value"),
                  std::wstring(expected, expected + std::strlen(expected)))
            << expected;
    }
}

TEST(ViewPointRecordXml, ARecordReadsBackFromItsOwnText)
{
    ViewPointRecord r;
    // Holds the characters that have to be escaped inside an attribute, together with text beyond
    // ASCII.
    r.name = L"东门 & <入口> \"A\"";
    r.parentid = L"11111111-2222-4333-8444-555555555555";
    r.type = 1;
    r.Pers = -7;
    r.Fd = 12345.678;
    r.Nd = 0.1;
    r.Hext = 0.125;
    r.Vext = 2e-9;
    r.Scale = 2.75;
    r.Crpatv = 3;
    // The smallest int checks that the limit itself is read back and not cut off.
    r.Crpvbl = INT_MIN;
    r.Org = QnGePoint(500000.123456, 3500000.654321, -12.5);
    r.Vdir = QnGePoint(-0.6, 0.8, 1e20);
    r.Udir = QnGeVector(0, 0, 1);
    r.Rdir = QnGeVector(1, -1, 0.5);
    r.Crpmin = QnGePoint(-1, -2, -3);
    r.Crpmax = QnGePoint(4, 5, 6);
    r.Secmin = QnGePoint(499000, 3499000, -100);
    r.Secmax = QnGePoint(501000, 3501000, 50.25);
    r.Secorg = QnGePoint(500000, 3500000, -24.875);
    r.Secxdir = QnGeVector(1, 0, 0);
    r.Secydir = QnGeVector(0, 1, 0);
    r.Seczdir = QnGeVector(0, 0, -1);
    // Td, Roff and Uoff are read as integers: their fractions go.
    r.Td = 2.9;
    r.Roff = -4.5;
    r.Uoff = 7.0;

    ViewPointRecord back;
    back.FromXml(r.ToXml());
    ViewPointRecord expected = r;
    // The fraction is dropped towards zero: 2.9 becomes 2 and -4.5 becomes -4, not -5. Uoff is
    // already whole and needs no correction.
    expected.Td = 2.0;
    expected.Roff = -4.0;
    // Every other double comes back to 15 significant digits; these happen
    // to be exact at that.
    expectSameRecord(back, expected);
    EXPECT_EQ(back.type, 1);
    // Reading a record does not store the text that was read; xml remains the template.
    EXPECT_EQ(back.xml, kTemplate);

    // A value that needs 17 digits comes back to 15.
    r.Fd = 0.1 + 0.2;
    back.FromXml(r.ToXml());
    EXPECT_NE(back.Fd, r.Fd);
    EXPECT_NEAR(back.Fd, r.Fd, 1e-15);

    // The constructor from text reads the same.
    const ViewPointRecord built(r.ToXml());
    EXPECT_EQ(built.id, r.id);
    EXPECT_EQ(built.xml, kTemplate);
}

TEST(ViewPointRecordXml, TheTemplateAndItsSpellingsAreRead)
{
    ViewPointRecord r;
    // Fd and Scale start away from their defaults, so it shows which of them the template
    // overwrites.
    r.Fd = 9.0;
    r.Scale = 4.0;
    const std::wstring id = r.id;
    // The template: zeros everywhere, the root's empty texts taken, and the
    // Scale element has no value, only Vext, so Scale stays.
    r.FromXml(kTemplate);
    EXPECT_EQ(r.Fd, 0.0);
    EXPECT_EQ(r.Scale, 4.0);
    // An empty attribute is taken as it stands, so reading the template wipes the record's own id.
    // That is why the id was saved first.
    EXPECT_EQ(r.id, L"");
    EXPECT_EQ(r.name, L"");

    // A declaration whose encoding text holds blanks, and blanks around the
    // equals signs.
    r.FromXml(L"<?xml version = \"1.0\" encoding = \"utf - 8\"?>"
              L"<view name = \"甲\" id = \"" +
              id + L"\" type = \"1\"><Fd value = \" 42.5\"/><Scale value=\"3\"/></view>");
    EXPECT_EQ(r.name, L"甲");
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.type, 1);
    // The blank before 42.5 is skipped.
    EXPECT_EQ(r.Fd, 42.5);
    EXPECT_EQ(r.Scale, 3.0);
}

TEST(ViewPointRecordXml, NumbersAreParsedAsFarAsTheyGo)
{
    // Reading stops at the first character that does not fit. "+3e2" is 300 as a double but 3 as
    // an integer, because the integer ends at the "e". Text without a leading number gives 0, and
    // integers out of range stop at INT_MAX or INT_MIN.
    const struct {
        const wchar_t* text;
        int asInt;
        double asDouble;
    } cases[] = {
        {L"12", 12, 12.0},
        {L"  -7.75xyz", -7, -7.75},
        {L"+3e2", 3, 300.0},
        {L"abc", 0, 0.0},
        {L"", 0, 0.0},
        {L"2.9", 2, 2.9},
        {L"99999999999", INT_MAX, 99999999999.0},
        {L"-99999999999", INT_MIN, -99999999999.0},
        {L"1.5E-3", 1, 0.0015},
    };
    for (const auto& c : cases) {
        ViewPointRecord r;
        // The same text goes into the root's type, an integer element, Td, a double and one axis,
        // so each way of reading is covered at once.
        r.FromXml(std::wstring(L"<view type=\"") + c.text + L"\"><Pers value=\"" + c.text +
                  L"\"/><Td value=\"" + c.text + L"\"/><Nd value=\"" + c.text + L"\"/><Org x=\"" +
                  c.text + L"\"/></view>");
        EXPECT_EQ(r.type, c.asInt) << c.text;
        EXPECT_EQ(r.Pers, c.asInt) << c.text;
        // Td is a double field but is read as an integer, so "2.9" gives 2 here while Nd keeps
        // 2.9.
        EXPECT_EQ(r.Td, double(c.asInt)) << c.text;
        EXPECT_DOUBLE_EQ(r.Nd, c.asDouble) << c.text;
        EXPECT_DOUBLE_EQ(r.Org.x, c.asDouble) << c.text;
    }
}

TEST(ViewPointRecordXml, AGroupReadsOnlyItsOwnFieldsAndAPartialPointOnlyItsAxes)
{
    // The member repeats Fd and Org and adds Nd with 99, so a search that went below the group's
    // direct children would show up as 99.
    const std::wstring group = L"<view name=\"分类\" id=\"G\" type=\"1\">"
                               L"<Fd value=\"5\"/><Org y=\"2\"/>"
                               L"<view name=\"member\" id=\"M\" parentid=\"G\" type=\"0\">"
                               L"<Fd value=\"99\"/><Nd value=\"99\"/><Org x=\"99\" y=\"99\" "
                               L"z=\"99\"/></view></view>";
    ViewPointRecord r;
    r.Org = QnGePoint(7, 8, 9);
    r.FromXml(group);
    EXPECT_EQ(r.name, L"分类");
    EXPECT_EQ(r.id, L"G");
    EXPECT_EQ(r.type, 1);
    // Only the member carries a parentid; the group must not pick it up.
    EXPECT_EQ(r.parentid, L"");
    EXPECT_EQ(r.Fd, 5.0);
    // Still zero, since only the member has an Nd.
    EXPECT_EQ(r.Nd, 0.0);
    // The group's Org gives y alone, so x and z keep the values set beforehand.
    EXPECT_EQ(r.Org.x, 7.0);
    EXPECT_EQ(r.Org.y, 2.0);
    EXPECT_EQ(r.Org.z, 9.0);
}

TEST(ViewPointRecordXml, TextThatIsNoViewRecordChangesNothing)
{
    ViewPointRecord r;
    r.name = L"kept";
    r.Fd = 3.0;
    r.Org = QnGePoint(1, 2, 3);
    const ViewPointRecord before = r;
    // Empty and plain text, an element that is not closed, another root, a view below another
    // root, and a broken tag. The third has a readable name and Fd before its error, so nothing
    // may be applied until the whole text has parsed.
    for (const wchar_t* text :
         {L"", L"not xml at all", L"<view name=\"x\"><Fd value=\"1\"></view>",
          L"<roam name=\"x\" id=\"y\"/>", L"<views><view name=\"x\"/></views>",
          L"<?xml version=\"1.0\"?><view name=\"x\" <Fd/></view>"}) {
        r.FromXml(text);
        expectSameRecord(r, before);
    }
    // A record built from such a text is a new record.
    const ViewPointRecord built(L"<<<");
    // The constructor sets up a new record first, so unreadable text leaves the default name and
    // an id of its own.
    EXPECT_EQ(built.name, L"default");
    EXPECT_NE(built.id, r.id);
}

TEST(ViewPointRecordXml, AnUnreadableTemplateIsReturnedAsItIs)
{
    ViewPointRecord r;
    // ToXml builds on the xml member. If that cannot be parsed there is nothing to fill in, and
    // the text comes back as it is.
    r.xml = L"<view";
    EXPECT_EQ(r.ToXml(), L"<view");
}

TEST(ViewPointRecordXml, TheTemplatesTextIsWrittenAsTheDomWritesIt)
{
    // A record whose xml is the template in other spelling goes through the
    // DOM; the two texts must not differ.
    ViewPointRecord r;
    // Markup characters, tab, line feed, a control character and a zero character in the middle.
    // The text after the zero is lost, as the read-back below shows.
    r.name = std::wstring(L"a&b<c>d\"e'f\tg\nh\x01i 视点 ") + L'\0' + L"after";
    // A bare carriage return would be turned into other white space by an XML parser, so it has to
    // be written as a character reference to come back.
    r.parentid = L"\r";
    r.type = -3;
    r.Fd = 1e-300;
    r.Org = QnGePoint(500000.123456789, -3500000.5, 1e16);
    r.Scale = 0.25;
    r.Crpatv = 12;
    r.Td = 7;
    // Copied after all fields are set, so both records share one id and differ only in xml.
    ViewPointRecord dom = r;
    // The added line break changes nothing in the XML but makes the text unequal to the template,
    // which sends this record through the DOM.
    dom.xml = std::wstring(ViewPointRecord::Template()) + L"\n";
    EXPECT_EQ(r.ToXml(), dom.ToXml());
    ViewPointRecord back;
    back.FromXml(r.ToXml());
    EXPECT_EQ(back.name, L"a&b<c>d\"e'f\tg\nh\x01i 视点 ");
    EXPECT_EQ(back.parentid, L"\r");
    // Exact equality works because each number here has at most 15 significant digits and Td is
    // whole.
    EXPECT_EQ(numbersOf(back), numbersOf(dom));
}
