// Arbitrary bytes as a workbook. An input that begins with "PK" is the
// package itself; any other input is the XML of one sheet, optionally
// followed by a NUL and the shared strings' XML, packed into a package of
// its own. A workbook is read whole or refused with a reason; what is read
// stays within the limits, its numbers read back from their texts, and the
// records made from it are complete.
#include "MonitorExcel.h"
#include "Workbook.h"
#include "fuzz_support.h"

#include <vyplat/Text.h>
#include <zip.h>

#include <cmath>

using namespace orvista;
using vyfuzz::check;

namespace {

bool pack(const std::string& path, const std::string& sheet, const std::string& strings)
{
    const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::pair<std::string, std::string> parts[] = {
        {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + ns +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"" + ns +
                                "\"><sheets><sheet name=\"S\" r:id=\"a\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"a\" Type=\"" + ns +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"b\" Type=\"" + ns +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", strings},
    };
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    for (const auto& part : parts) {
        zip_fileinfo info{};
        zipOpenNewFileInZip(zip, part.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, part.second.data(), static_cast<unsigned>(part.second.size()));
        zipCloseFileInZip(zip);
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("workbook_fuzz");
    if (!scratch.ready())
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    WorkbookLimits limits;
    limits.maxCells = 20000;
    limits.maxPartBytes = 1u << 22;
    limits.maxRows = 5000;
    limits.maxColumns = 200;

    Workbook book;
    std::wstring error;
    bool read;
    if (input.compare(0, 2, "PK") == 0) {
        read = ReadXlsxBytes(input, book, error, limits);
    } else {
        const size_t nul = input.find('\0');
        const std::string path = scratch.file("book.xlsx");
        std::remove(path.c_str());
        if (!pack(path, input.substr(0, nul),
                  nul == std::string::npos ? "<sst/>" : input.substr(nul + 1)))
            return 0;
        read = ReadWorkbook(vyplat::utf8ToWide(path), book, error, limits);
    }
    check(read == error.empty());
    if (!read) {
        check(book.sheets.empty());
        return 0;
    }
    size_t cells = 0;
    for (const WorkbookSheet& sheet : book.sheets) {
        check(sheet.rows.size() <= limits.maxRows);
        for (const auto& row : sheet.rows) {
            check(row.size() <= limits.maxColumns);
            for (const WorkbookCell& cell : row) {
                cells += cell.kind != WorkbookCell::Empty;
                if (cell.kind == WorkbookCell::Number)
                    check(std::isfinite(cell.number) &&
                          std::stod(vyplat::wideToUtf8(cell.display())) == cell.number);
            }
        }
    }
    check(cells <= limits.maxCells);
    for (const MonitorPointRecord& p : MonitorPointsOfWorkbook(book))
        check(!p.code.empty() && !p.type.empty() && p.id.size() == 36 &&
              p.indexNames.size() == p.indexValues.size());
    for (const MonitorObservationRecord& o : MonitorDataOfWorkbook(book))
        check(!o.code.empty() && !o.type.empty() && !o.field.empty() && o.date.valid &&
              std::isfinite(o.date.value) && std::isfinite(o.value));
    return 0;
}
