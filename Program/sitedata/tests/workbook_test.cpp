// The workbook reader: typed cells in their columns from three writers,
// and damaged or hostile packages refused with a reason.
#include "Workbook.h"
#include "sitedata_test_support.h"
#include "workbook_fixtures.h"

#include <fstream>

using namespace orvista;
using namespace sitedata_test;

namespace {

// The rows are ragged on purpose: gaps inside a row, a row with no cells, and a last row that
// starts with two gaps. ExpectMixed checks this content by fixed row and column, so the two must
// change together.
const std::vector<Sheet> kMixed = {{"数据",
                                    {{"点号", "类型", Cell(), "值"},
                                     {"JC'1", 2.5, Cell(), 0.1, Cell::boolean(true)},
                                     {},
                                     {Cell(), Cell(), 1e-7, Cell::date(43970.5)}}},
                                   {"第二页", {{"x"}}}};

// The writer's name is both the trace label on failures and the switch for the boolean check
// below. An ASSERT here leaves only this function; the calling test goes on with its next step.
void ExpectMixed(const Workbook& book, const std::string& writer)
{
    SCOPED_TRACE(writer);
    // The sheet and row counts are asserted, not just expected, because the lines below index into
    // them.
    ASSERT_EQ(book.sheets.size(), 2u);
    const WorkbookSheet& s = book.sheets[0];
    EXPECT_EQ(s.name, L"数据");
    ASSERT_EQ(s.rows.size(), 4u);
    EXPECT_EQ(s.cell(0, 0).text, L"点号");
    EXPECT_EQ(s.cell(0, 1).kind, WorkbookCell::Text);
    EXPECT_TRUE(s.cell(0, 2).empty()); // a gap keeps the next cell in its column
    EXPECT_EQ(s.cell(0, 3).text, L"值");
    EXPECT_EQ(s.cell(1, 0).text, L"JC'1");
    EXPECT_EQ(s.cell(1, 1).kind, WorkbookCell::Number);
    EXPECT_EQ(s.cell(1, 1).number, 2.5);
    EXPECT_EQ(s.cell(1, 3).display(), L"0.1");
    // The BIFF reader gives a boolean as the number it stores.
    if (writer.find(".xls") == std::string::npos || writer.find(".xlsx") != std::string::npos) {
        // The name "py.xls" skips this check. "py.xlsx" also contains ".xls", which is why the
        // condition looks for the longer ending too, and the libxlsxwriter labels contain neither
        // because no dot precedes their "xls".
        EXPECT_EQ(s.cell(1, 4).kind, WorkbookCell::Boolean);
    }
    // Holds for every writer: a true cell carries 1 whether its kind is Boolean or Number.
    EXPECT_EQ(s.cell(1, 4).number, 1);
    // The row without cells must keep its place, or the last row would move from index 3 to 2.
    EXPECT_TRUE(s.rows[2].empty());
    EXPECT_TRUE(s.cell(3, 0).empty());
    EXPECT_EQ(s.cell(3, 2).display(), L"1e-07");
    EXPECT_EQ(s.cell(3, 3).kind, WorkbookCell::Number); // a date stays its serial number
    // 43970.5 has an exact binary form, so comparing with == is sound; the half is noon of that
    // day.
    EXPECT_EQ(s.cell(3, 3).number, 43970.5);
    EXPECT_EQ(book.sheets[1].name, L"第二页");
    EXPECT_EQ(book.sheets[1].cell(0, 0).text, L"x");
}

// Binary mode keeps the package's bytes unchanged; a file that cannot be opened gives an empty
// string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Workbook, ReadsTypedCellsInTheirColumnsWhateverTheWriter)
{
    ScratchFolder dir;
    Workbook book;
    std::wstring error;
    ASSERT_TRUE(WriteXlsx(dir.narrow(L"shared.xlsx"), kMixed, false));
    ASSERT_TRUE(ReadWorkbook(dir.file(L"shared.xlsx"), book, error)) << vyplat::wideToUtf8(error);
    ExpectMixed(book, "libxlsxwriter, shared strings");

    ASSERT_TRUE(WriteXlsx(dir.narrow(L"inline.xlsx"), kMixed, true));
    // Starts from an empty book, so cells left by the previous read cannot satisfy the checks.
    book = Workbook();
    ASSERT_TRUE(ReadWorkbook(dir.file(L"inline.xlsx"), book, error)) << vyplat::wideToUtf8(error);
    ExpectMixed(book, "libxlsxwriter, inline strings");

    for (const wchar_t* name : {L"py.xlsx", L"py.xls"}) {
        if (!WriteWithPython(dir.narrow(name), kMixed, dir.narrow(L"write.py"))) {
            // A missing Python package skips that file with a printed note and does not fail the
            // test.
            std::printf("python3 with openpyxl or xlwt is not installed: %ls not checked\n", name);
            continue;
        }
        book = Workbook();
        ASSERT_TRUE(ReadWorkbook(dir.file(name), book, error)) << vyplat::wideToUtf8(error);
        ExpectMixed(book, vyplat::wideToUtf8(name));
    }
}

TEST(Workbook, RefusesDamagedAndHostilePackagesWithAReason)
{
    ScratchFolder dir;
    const std::string good =
        "<worksheet><sheetData><row r=\"1\"><c r=\"B1\"><v>1</v></c></row></sheetData>"
        "</worksheet>";
    // The sound package is read first, so that the refusals below can be put down to the one thing
    // each case changes.
    ASSERT_TRUE(WriteZip(dir.narrow(L"good.xlsx"), MinimalParts(good)));
    Workbook book;
    std::wstring error;
    ASSERT_TRUE(ReadWorkbook(dir.file(L"good.xlsx"), book, error)) << vyplat::wideToUtf8(error);
    ASSERT_EQ(book.sheets.size(), 1u);
    // The row's only cell is B1, so its value belongs in column 1 and not in the first free
    // column.
    EXPECT_EQ(book.sheets[0].cell(0, 1).number, 1);

    // One damaged package: its label for the trace, its parts as name and content, and a piece of
    // text the error must contain.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> parts;
        const wchar_t* reason;
    };
    auto withoutSheet = MinimalParts(good);
    // Relies on MinimalParts returning the sheet as its last part.
    withoutSheet.pop_back();
    // The limit cases sit one step past the format's end. XFE is column 24*676 + 6*26 + 5 = 16385
    // where 16384 is the last, and row 1048577 follows the last row, 1048576. The character
    // reference D800 is a surrogate half, which XML does not allow.
    const std::vector<Case> cases = {
        {"broken sheet XML", MinimalParts("<worksheet><sheetData><row>"), L"XML"},
        {"crossed tags", MinimalParts("<worksheet><sheetData><row></sheetData></row></worksheet>"),
         L"XML"},
        {"entity declarations",
         MinimalParts("<!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet><sheetData><row><c "
                      "t=\"str\"><v>&a;</v></c></row></sheetData></worksheet>"),
         L"XML"},
        {"bad character reference",
         MinimalParts("<worksheet><sheetData><row><c t=\"str\"><v>&#xD800;</v></c></row>"
                      "</sheetData></worksheet>"),
         L"XML"},
        {"sheet outside the package", MinimalParts(good, "../../../etc/passwd"), L"包外"},
        {"column past the last one",
         MinimalParts("<worksheet><sheetData><row r=\"1\"><c "
                      "r=\"XFE1\"><v>1</v></c></row></sheetData>"
                      "</worksheet>"),
         L"引用无效"},
        {"row past the last one",
         MinimalParts("<worksheet><sheetData><row r=\"1048577\"><c>"
                      "<v>1</v></c></row></sheetData></worksheet>"),
         L"行号"},
        {"missing sheet part", withoutSheet, L"缺少部件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteZip(dir.narrow(L"bad.xlsx"), c.parts));
        // The book is emptied before the read, so the last check shows that a refused package left
        // no sheets behind.
        book = Workbook();
        EXPECT_FALSE(ReadWorkbook(dir.file(L"bad.xlsx"), book, error));
        EXPECT_NE(error.find(c.reason), std::wstring::npos) << vyplat::wideToUtf8(error);
        EXPECT_TRUE(book.sheets.empty());
    }

    // Truncated and foreign files.
    const std::string bytes = ReadBytes(dir.narrow(L"good.xlsx"));
    // A ZIP file keeps its directory at the end, so each cut damages it: half the file, all but
    // the last 10 bytes, which breaks the 22-byte end record, and a bare 30 bytes.
    for (size_t cut : {bytes.size() / 2, bytes.size() - 10, size_t(30)}) {
        EXPECT_FALSE(ReadXlsxBytes(bytes.substr(0, cut), book, error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    std::ofstream(dir.narrow(L"text.xlsx")) << "点号,类型\n";
    EXPECT_FALSE(ReadWorkbook(dir.file(L"text.xlsx"), book, error));
    EXPECT_FALSE(ReadWorkbook(dir.file(L"absent.xlsx"), book, error));
    EXPECT_EQ(error, L"打开文件失败。");

    // More cells than allowed.
    WorkbookLimits small;
    // kMixed has ten filled cells over its two sheets, well over this limit.
    small.maxCells = 3;
    ASSERT_TRUE(WriteXlsx(dir.narrow(L"many.xlsx"), kMixed));
    EXPECT_FALSE(ReadWorkbook(dir.file(L"many.xlsx"), book, error, small));
    EXPECT_NE(error.find(L"太多"), std::wstring::npos);
}

TEST(Workbook, NumbersReadBackFromTheirShortestText)
{
    // Includes values with no finite binary or decimal form, such as 0.1 and 1/3, along with a
    // negative and very small and large exponents. The comparison is exact, so a text with too few
    // digits fails.
    for (double v : {0.1, 43970.5, 1e-7, -2.0, 4500123.457, 1.0 / 3.0, 1e300}) {
        const std::wstring text = NumberText(v);
        EXPECT_EQ(std::stod(vyplat::wideToUtf8(text)), v) << vyplat::wideToUtf8(text);
    }
    // Reading back alone would also accept 0.10000000000000001; these two lines require the short
    // form.
    EXPECT_EQ(NumberText(0.1), L"0.1");
    EXPECT_EQ(NumberText(43970.5), L"43970.5");
}
