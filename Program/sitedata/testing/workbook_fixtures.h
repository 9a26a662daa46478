/*
 * Fixtures that turn one in-memory description of sheets into workbook files on disk. Sheets of
 * cells go either to the libxlsxwriter route or to a generated Python script, so the same data can
 * be read back from two unrelated writers. Raw packages take another path: a list of named parts,
 * such as the minimal set built at the end, is zipped without any check that it forms a valid
 * workbook. The writers report success as a bool.
 */
#pragma once
// Workbooks written for the tests: through libxlsxwriter (shared or inline
// strings), through python's openpyxl and xlwt as a second, independent
// writer, and hand-made zip packages for damaged and hostile ones.
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace sitedata_test {

// The implicit constructors let a row be written as a plain list such as {"S1", 2, 3.5}. Dates and
// booleans need the named makers: a bare serial would become a Number, and so would a bare true,
// through the int constructor.
struct Cell {
    enum Kind { None, Number, Text, Date, Bool };
    Kind kind = None;
    double number = 0; // Number, Date (a serial), Bool
    std::string text;  // Text (UTF-8)
    Cell() = default;
    Cell(double n) : kind(Number), number(n) {}
    Cell(int n) : kind(Number), number(n) {}
    Cell(const char* t) : kind(Text), text(t) {}
    static Cell date(double serial)
    {
        Cell c;
        c.kind = Date;
        c.number = serial;
        return c;
    }
    static Cell boolean(bool b)
    {
        Cell c;
        c.kind = Bool;
        // Stored as 0 or 1; both writers turn it back with a test against zero.
        c.number = b;
        return c;
    }
    static Cell none() { return Cell(); }
};

struct Sheet {
    // A cell's address is its position in rows, counted from zero, so a gap needs a none() cell to
    // keep later columns in place. Rows may differ in length.
    std::string name;
    std::vector<std::vector<Cell>> rows;
};

inline bool WriteXlsx(const std::string& path, const std::vector<Sheet>& sheets,
                      bool inlineStrings = false)
{
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes strings into the sheet XML instead of the
    // shared table. It also flushes each row once a later one begins, so cells must be written in
    // row order, as the loops below do.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book)
        return false;
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");
    for (const Sheet& s : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, s.name.c_str());
        for (size_t r = 0; r < s.rows.size(); ++r)
            for (size_t c = 0; c < s.rows[r].size(); ++c) {
                const Cell& cell = s.rows[r][c];
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                // A None cell matches no branch and is left out of the sheet.
                if (cell.kind == Cell::Number)
                    worksheet_write_number(sheet, row, col, cell.number, nullptr);
                else if (cell.kind == Cell::Date)
                    worksheet_write_number(sheet, row, col, cell.number, dateFormat);
                else if (cell.kind == Cell::Text)
                    worksheet_write_string(sheet, row, col, cell.text.c_str(), nullptr);
                else if (cell.kind == Cell::Bool)
                    worksheet_write_boolean(sheet, row, col, cell.number != 0, nullptr);
            }
    }
    // Closing assembles the file and frees the book with its sheets and formats, so none of them
    // may be used afterwards.
    return workbook_close(book) == LXW_NO_ERROR;
}

// Python's repr of a UTF-8 text, as a literal of the script.
inline std::string PyText(const std::string& text)
{
    // Spelling out byte values keeps quotes, backslashes and non-ASCII text from needing escapes:
    // "A1" becomes bytes([65,49,]).decode('utf-8'). The loop reads unsigned chars because Python's
    // bytes() rejects negative numbers.
    std::string out = "bytes([";
    for (unsigned char c : text)
        out += std::to_string(c) + ",";
    return out + "]).decode('utf-8')";
}

// Writes the workbook with openpyxl (.xlsx) or xlwt (.xls); false when
// python or the module is not there.
inline bool WriteWithPython(const std::string& path, const std::vector<Sheet>& sheets,
                            const std::string& scriptPath)
{
    const bool xls = path.size() > 4 && path.compare(path.size() - 4, 4, ".xls") == 0;
    std::ofstream py(scriptPath);
    py << "import sys, datetime\n";
    // A new openpyxl workbook already holds one sheet, which is removed so that only the given
    // ones remain; xlwt starts with none.
    if (xls)
        py << "import xlwt\nbook = xlwt.Workbook()\n"
              "datestyle = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')\n";
    else
        py << "import openpyxl\nbook = openpyxl.Workbook()\nbook.remove(book.active)\n";
    // Day zero of the date serials: 44270 days later is 2021-03-15.
    py << "base = datetime.datetime(1899, 12, 30)\n";
    for (const Sheet& s : sheets) {
        py << (xls ? "sheet = book.add_sheet(" : "sheet = book.create_sheet(") << PyText(s.name)
           << ")\n";
        for (size_t r = 0; r < s.rows.size(); ++r)
            for (size_t c = 0; c < s.rows[r].size(); ++c) {
                const Cell& cell = s.rows[r][c];
                if (cell.kind == Cell::None)
                    continue;
                std::string value;
                char number[64];
                // Seventeen significant digits bring a double back unchanged.
                std::snprintf(number, sizeof number, "%.17g", cell.number);
                if (cell.kind == Cell::Number)
                    value = number;
                else if (cell.kind == Cell::Bool)
                    value = cell.number != 0 ? "True" : "False";
                else if (cell.kind == Cell::Text)
                    value = PyText(cell.text);
                else
                    value = std::string("base + datetime.timedelta(days=") + number + ")";
                // xlwt counts rows and columns from 0, openpyxl from 1. xlwt also needs the date
                // style passed explicitly, while openpyxl gives datetime values a date format
                // itself.
                if (xls)
                    py << "sheet.write(" << r << ", " << c << ", " << value
                       << (cell.kind == Cell::Date ? ", datestyle" : "") << ")\n";
                else
                    py << "sheet.cell(row=" << r + 1 << ", column=" << c + 1
                       << ").value = " << value << "\n";
            }
    }
    py << "book.save(sys.argv[1])\n";
    // Flushes the script to disk before the interpreter reads it.
    py.close();
    const std::string check = std::string("/usr/bin/python3 -c 'import ") +
                              (xls ? "xlwt" : "openpyxl") + "' >/dev/null 2>&1";
    if (std::system(check.c_str()) != 0)
        return false;
    const std::string run = "/usr/bin/python3 '" + scriptPath + "' '" + path + "'";
    return std::system(run.c_str()) == 0;
}

// A zip package of the given parts, stored as they are.
inline bool WriteZip(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& parts)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool good = true;
    for (const auto& part : parts) {
        zip_fileinfo info{};
        // After the first failure the remaining parts are skipped, but the archive is still closed
        // below to release its handle.
        good = good &&
               zipOpenNewFileInZip(zip, part.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK &&
               zipWriteInFileInZip(zip, part.second.data(),
                                   static_cast<unsigned>(part.second.size())) == ZIP_OK &&
               zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && good;
}

// The parts of a smallest workbook with one sheet whose sheet XML is given.
inline std::vector<std::pair<std::string, std::string>>
MinimalParts(const std::string& sheetXml, const std::string& sheetTarget = "worksheets/sheet1.xml")
{
    // Serves both as the r: prefix's namespace and as the stem of the relationship types. Readers
    // follow _rels/.rels to the workbook, then rId1 to sheetTarget, which is relative to xl/.
    // Changing sheetTarget alters only that link; the sheet part stays at
    // xl/worksheets/sheet1.xml.
    const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return {
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + ns +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"" + ns +
             "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + ns +
                                           "/worksheet\" Target=\"" + sheetTarget +
                                           "\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
}

} // namespace sitedata_test
