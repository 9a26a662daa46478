/*
 * Turns the sheets of a workbook into monitoring point and observation records. A shared walker
 * selects sheets by their leading headings and passes each non-empty data row to a visitor, which
 * builds one point per row or one observation per named value column. The path-based readers clear
 * the report, load the workbook and hand it to the same converters that can be called on a loaded
 * workbook. Rows that cannot be used are counted in the report and passed over. Codes and types
 * remain the sheet's own text; no database ID is looked up here.
 */
#include "MonitorExcel.h"

#include "Workbook.h"

#include <vyplat/Locale.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <cmath>
#include <cwctype>
#include <initializer_list>
#include <random>

namespace orvista {

namespace {

std::wstring trimmed(const std::wstring& text)
{
    // The kept part is the half-open range from a to b; blank text makes the two meet and yields
    // an empty string. For " A1 " they stop at 1 and 3, leaving "A1".
    size_t a = 0, b = text.size();
    while (a < b && std::iswspace(static_cast<wint_t>(text[a])))
        ++a;
    while (b > a && std::iswspace(static_cast<wint_t>(text[b - 1])))
        --b;
    return text.substr(a, b - a);
}

std::wstring cellText(const WorkbookSheet& sheet, size_t row, size_t column)
{
    const WorkbookCell& cell = sheet.cell(row, column);
    // Texts are trimmed where they stand; only numbers are printed.
    return cell.kind == WorkbookCell::Number || cell.kind == WorkbookCell::Boolean
               ? trimmed(cell.display())
               : trimmed(cell.text);
}

// A number cell's value; a text's leading decimal number (0 without one);
// 0 for an empty cell.
double cellNumber(const WorkbookCell& cell)
{
    if (cell.kind == WorkbookCell::Number || cell.kind == WorkbookCell::Boolean)
        return cell.number;
    if (cell.kind != WorkbookCell::Text)
        return 0;
    const std::string text = vyplat::wideToUtf8(trimmed(cell.text));
    // Only decimal forms count: no hexadecimal, infinities or NaN.
    size_t end = 0;
    // One leading sign is accepted; the position after it is remembered so that a later sign
    // counts only directly after an exponent letter.
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    const size_t digits = end;
    // The scan merely collects characters that can occur in a decimal number, and c_strtod then
    // reads the valid beginning. "12.5mm" gives 12.5, "1.2.3" gives 1.2, and "0x10" stops at the x
    // and gives 0.
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' ||
                                 text[end] == 'e' || text[end] == 'E' ||
                                 ((text[end] == '+' || text[end] == '-') && end > digits &&
                                  (text[end - 1] == 'e' || text[end - 1] == 'E'))))
        ++end;
    const std::string number = text.substr(0, end);
    // Without a digit there is no number, as in "-" or "e", and the result is 0.
    if (number.empty() || number.find_first_of("0123456789") == std::string::npos)
        return 0;
    const double value = vyplat::c_strtod(number.c_str(), nullptr);
    // An overflowing text such as "1e999" becomes 0, so the records do not receive an infinity
    // from text.
    return std::isfinite(value) ? value : 0;
}

// The number of heading cells up to the last one that is not empty.
size_t headingWidth(const WorkbookSheet& sheet)
{
    if (sheet.rows.empty())
        return 0;
    // Blank headings in the middle still count; only trailing ones are cut. Cells "A", "", "B", ""
    // give a width of 3.
    size_t width = sheet.rows[0].size();
    while (width > 0 && sheet.rows[0][width - 1].empty())
        --width;
    return width;
}

bool rowIsEmpty(const std::vector<WorkbookCell>& row)
{
    // A row without any cells counts as empty too.
    for (const WorkbookCell& c : row)
        if (!c.empty())
            return false;
    return true;
}

// The date of an observation's time cell.
OleDate timeOfCell(const WorkbookCell& cell)
{
    if (cell.kind == WorkbookCell::Number)
        return OleDateFromSerial(cell.number);
    if (cell.kind != WorkbookCell::Text)
        return OleDate();
    const std::wstring text = trimmed(cell.text);
    double serial = 0;
    // Numeric text is tried as a serial first, so "45292" typed as text means the same day as the
    // number 45292. Other text is parsed as a written date.
    if (vyplat::parseDoubleW(text, serial))
        return OleDateFromSerial(serial);
    return OleDateFromText(text);
}

// New GUID texts for the records of one read: a generator seeded once from
// the system's random source, in the same form as vyplat::newGuidText.
class RecordIds {
public:
    RecordIds()
    {
        // The system's random source is asked once here; every character of the GUID text becomes
        // one seed value, and later IDs come from the generator alone.
        const std::wstring seed = vyplat::newGuidText();
        std::seed_seq sequence(seed.begin(), seed.end());
        m_random.seed(sequence);
    }
    std::wstring next()
    {
        uint64_t a = m_random(), b = m_random();
        // Bits 12 to 15 of the first half print as the 13th digit, which opens the third group and
        // is therefore 4. In the second half the top two bits are set to 10, so the fourth group
        // begins with 8, 9, A or B.
        a = (a & ~0xF000ull) | 0x4000ull;                        // version 4
        b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull; // variant
        static const wchar_t hex[] = L"0123456789ABCDEF";
        std::wstring text(36, L'-');
        size_t at = 0;
        // Digits are written from the highest nibble down. Positions 8, 13, 18 and 23 are stepped
        // over because the text starts out filled with hyphens: 32 digits and 4 hyphens make 36
        // characters.
        auto put = [&](uint64_t bits, int nibbles) {
            for (int i = nibbles - 1; i >= 0; --i) {
                if (at == 8 || at == 13 || at == 18 || at == 23)
                    ++at;
                text[at++] = hex[(bits >> (4 * i)) & 0xF];
            }
        };
        put(a, 16);
        put(b, 16);
        return text;
    }

private:
    std::mt19937_64 m_random;
};

// Ties the progress display to a scope: the constructor announces the total and the destructor
// sends the closing -1, however the scope is left.
class Progress {
public:
    Progress(SiteDataUi* ui, const Workbook& book) : m_ui(ui)
    {
        // The total covers the rows of all sheets, headings and unmatched sheets included, while
        // step() is called for data rows of matching sheets. A lone sheet of 5 rows therefore ends
        // at 4 of 5, or 80%.
        for (const WorkbookSheet& s : book.sheets)
            m_total += s.rows.size();
        if (m_ui)
            m_ui->progress(0, static_cast<int>(m_total), std::wstring());
    }
    ~Progress()
    {
        if (m_ui)
            m_ui->progress(-1, 0, std::wstring());
    }
    void step()
    {
        ++m_done;
        // An empty total would make the percentage below divide by zero.
        if (!m_ui || m_total == 0)
            return;
        wchar_t text[64];
        std::swprintf(text, 64, L"正在读取信息（%d%%）", static_cast<int>(m_done * 100 / m_total));
        m_ui->progress(static_cast<int>(m_done), static_cast<int>(m_total), text);
    }

private:
    SiteDataUi* m_ui;
    size_t m_total = 0, m_done = 0;
};

// Calls visit(sheet, row index) for every row that is not empty below the
// heading row of each sheet whose heading row has at least `minimum` cells
// and begins with the headings; counts the sheets read.
template <class Visit>
void forEachDataRow(const Workbook& book, SiteDataUi* ui, ExcelReadReport& out,
                    std::initializer_list<const wchar_t*> headings, size_t minimum, Visit visit)
{
    Progress progress(ui, book);
    for (const WorkbookSheet& sheet : book.sheets) {
        // A sheet needs its heading row and at least one row beneath it.
        bool matches = sheet.rows.size() >= 2 && headingWidth(sheet) >= minimum;
        size_t column = 0;
        // Headings must match exactly, in this order and from the first column; after a mismatch
        // no further cells are compared.
        for (const wchar_t* heading : headings)
            matches = matches && cellText(sheet, 0, column++) == heading;
        if (!matches)
            continue;
        ++out.sheetsRead;
        for (size_t r = 1; r < sheet.rows.size(); ++r) {
            // Empty rows advance the display too, though they are not visited.
            progress.step();
            if (!rowIsEmpty(sheet.rows[r]))
                visit(sheet, r);
        }
    }
}

// On success the display stays open, because the walker's Progress object takes it over; on
// failure it is closed here.
bool readBook(const std::wstring& path, Workbook& book, SiteDataUi* ui, ExcelReadReport& report)
{
    if (ui)
        ui->progress(1, 0, L"正在准备...");
    if (ReadWorkbook(path, book, report.error))
        return true;
    if (ui) {
        ui->message(L"打开文件失败。\n" + report.error, L"错误");
        ui->progress(-1, 0, std::wstring());
    }
    return false;
}

} // namespace

// Expects code, type and three coordinates in the first five columns; columns from the sixth on
// are limits named by their headings. A row without code or type is counted as skipped, while
// missing coordinates become 0.
std::vector<MonitorPointRecord> MonitorPointsOfWorkbook(const Workbook& book, SiteDataUi* ui,
                                                        ExcelReadReport* report)
{
    ExcelReadReport local;
    ExcelReadReport& out = report ? *report : local;
    std::vector<MonitorPointRecord> points;
    RecordIds ids;
    forEachDataRow(book, ui, out, {L"点号", L"类型"}, 5, [&](const WorkbookSheet& sheet, size_t r) {
        const std::vector<WorkbookCell>& row = sheet.rows[r];
        MonitorPointRecord p;
        p.code = cellText(sheet, r, 0);
        p.type = cellText(sheet, r, 1);
        if (p.code.empty() || p.type.empty()) {
            ++out.skippedRows;
            return;
        }
        // Limits are later stored under this ID, so the point needs one before it reaches the
        // database.
        p.id = vyplat::newGuidText();
        p.x = cellNumber(sheet.cell(r, 2));
        p.y = cellNumber(sheet.cell(r, 3));
        p.z = cellNumber(sheet.cell(r, 4));
        // One limit per named heading, up to the row's last cell.
        for (size_t j = 5; j < row.size(); ++j) {
            const std::wstring name = cellText(sheet, 0, j);
            if (name.empty())
                continue;
            // Name and value are added as a pair, which keeps both lists the same length, as
            // WriteMonitorPoints requires.
            p.indexNames.push_back(name);
            p.indexValues.push_back(cellNumber(row[j]));
        }
        points.push_back(std::move(p));
    });
    return points;
}

// One row fans out into an observation for each named heading from the fourth column on, all with
// the row's code, type and date. A row under three such headings yields three records.
std::vector<MonitorObservationRecord> MonitorDataOfWorkbook(const Workbook& book, SiteDataUi* ui,
                                                            ExcelReadReport* report)
{
    ExcelReadReport local;
    ExcelReadReport& out = report ? *report : local;
    std::vector<MonitorObservationRecord> observations;
    RecordIds ids;
    const WorkbookSheet* headed = nullptr;
    std::vector<std::wstring> names;
    // The trimmed headings of the sheet in hand.
    auto headings = [&](const WorkbookSheet& sheet) -> const std::vector<std::wstring>& {
        // Headings are collected again only when the sheet changes. The address can identify the
        // sheet because the workbook is not altered during the walk.
        if (headed != &sheet) {
            headed = &sheet;
            names.clear();
            for (size_t j = 0; j < headingWidth(sheet); ++j)
                names.push_back(cellText(sheet, 0, j));
        }
        return names;
    };
    size_t expected = 0;
    // The test for more than three headings also keeps the unsigned subtraction below from
    // wrapping around.
    for (const WorkbookSheet& sheet : book.sheets)
        if (sheet.rows.size() >= 2 && headingWidth(sheet) > 3)
            expected += (headingWidth(sheet) - 3) * (sheet.rows.size() - 1);
    // Six headings and 101 rows give an estimate of 3 × 100 = 300 records. The cap of 4194304
    // limits the advance reservation, not the number of records read.
    observations.reserve(std::min<size_t>(expected, 1u << 22));
    forEachDataRow(book, ui, out, {L"点号", L"类型", L"监测时间"}, 4,
                   [&](const WorkbookSheet& sheet, size_t r) {
                       const size_t width = headingWidth(sheet);
                       const std::vector<WorkbookCell>& row = sheet.rows[r];
                       bool wider = false;
                       // A filled cell to the right of the last heading has no field to belong to,
                       // and it causes the whole row to be skipped.
                       for (size_t j = width; j < row.size() && !wider; ++j)
                           wider = !row[j].empty();
                       const std::wstring code = cellText(sheet, r, 0),
                                          type = cellText(sheet, r, 1);
                       if (wider || code.empty() || type.empty() || sheet.cell(r, 2).empty()) {
                           ++out.skippedRows;
                           return;
                       }
                       // The time is parsed once per row, and an invalid one drops all values of
                       // that row while adding a single count.
                       const OleDate date = timeOfCell(sheet.cell(r, 2));
                       if (!date.valid) {
                           ++out.invalidDates;
                           return;
                       }
                       for (size_t j = 3; j < width; ++j) {
                           const std::wstring& field = headings(sheet)[j];
                           if (field.empty())
                               continue;
                           MonitorObservationRecord o;
                           o.id = ids.next();
                           o.code = code;
                           o.type = type;
                           o.date = date;
                           // An empty value cell still produces a record, with the value 0.
                           o.value = cellNumber(sheet.cell(r, j));
                           o.field = field;
                           observations.push_back(std::move(o));
                       }
                   });
    return observations;
}

namespace {

template <class Records, class Of>
Records readFile(const std::wstring& path, SiteDataUi* ui, ExcelReadReport* report, Of of)
{
    ExcelReadReport local;
    ExcelReadReport& out = report ? *report : local;
    // Clearing happens here and not in the converters, which add to whatever counts the report
    // already holds.
    out = ExcelReadReport();
    Workbook book;
    // A workbook that cannot be read gives an empty list, with the reason in the report's error;
    // an empty list without an error means no usable rows were found.
    if (!readBook(path, book, ui, out))
        return {};
    return of(book, ui, &out);
}

} // namespace

std::vector<MonitorPointRecord> ReadMonitorPointsFromExcel(const std::wstring& path, SiteDataUi* ui,
                                                           ExcelReadReport* report)
{
    // The record type appears only in readFile's return type, so it cannot be deduced and has to
    // be named.
    return readFile<std::vector<MonitorPointRecord>>(path, ui, report, MonitorPointsOfWorkbook);
}

std::vector<MonitorObservationRecord>
ReadMonitorDataFromExcel(const std::wstring& path, SiteDataUi* ui, ExcelReadReport* report)
{
    return readFile<std::vector<MonitorObservationRecord>>(path, ui, report, MonitorDataOfWorkbook);
}

} // namespace orvista
