/*
 * Loads Excel workbooks into plain rows of cells. ReadWorkbook picks a reader by the file's first
 * bytes: zip packages go to ReadXlsxBytes, old binary workbooks to freexl. For .xlsx, Package
 * unpacks parts from memory, XlsxReader follows the relationships to the shared strings and then
 * the sheets, and SheetScan walks a sheet's XML and hands finished cells back to be placed. The
 * limits bound parts, rows, columns and cells along the way. Both readers fill a local workbook,
 * which reaches the caller only when the whole read succeeded.
 */
#include "Workbook.h"

#include "MonitorRecords.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <unzip.h>
#include <vyplat/Folders.h>
#include <vyplat/Locale.h>
#include <vyplat/Text.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>

namespace orvista {

// Rows are stored only as far as their last cell, so a position outside them is normal and gives a
// shared empty cell rather than an error.
const WorkbookCell& WorkbookSheet::cell(size_t row, size_t column) const
{
    static const WorkbookCell none;
    if (row >= rows.size() || column >= rows[row].size())
        return none;
    return rows[row][column];
}

std::wstring WorkbookCell::display() const
{
    if (kind == Number)
        return NumberText(number);
    if (kind == Boolean)
        return number != 0 ? L"TRUE" : L"FALSE";
    return text;
}

std::wstring NumberText(double value)
{
    if (!std::isfinite(value))
        return std::wstring();
    char text[64];
    for (int precision = 15; precision <= 17; ++precision) {
        vyplat::c_snprintf(text, sizeof text, "%.*g", precision, value);
        if (vyplat::c_strtod(text, nullptr) == value)
            break;
    }
    return vyplat::utf8ToWide(text);
}

namespace {

// ---- the zip package in memory ------------------------------------------------

struct MemoryStream {
    const std::string* bytes;
    uint64_t position = 0;
};

// The callbacks below let minizip read from a string. The file name is ignored, and the opaque
// pointer, the MemoryStream set up in Package, serves as the open stream.
voidpf memOpen(voidpf opaque, const void*, int) { return opaque; }

// Reads no further than the end: with 10 bytes left a request for 64 copies 10 and returns 10, and
// at the end it returns 0.
uLong memRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    const uint64_t left = s->bytes->size() - std::min<uint64_t>(s->position, s->bytes->size());
    const uLong n = static_cast<uLong>(std::min<uint64_t>(size, left));
    std::memcpy(buffer, s->bytes->data() + s->position, n);
    s->position += n;
    return n;
}

uLong memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T memTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

// offset is unsigned, so only forward moves from the base exist. It is compared with the size
// alone first, so that base + offset cannot wrap around. With 100 bytes and a position of 90, an
// offset of 20 makes 110 and fails, and the position stays at 90.
long memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<MemoryStream*>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s->bytes->size();
    if (offset > s->bytes->size() || base + offset > s->bytes->size())
        return -1;
    s->position = base + offset;
    return 0;
}

int memClose(voidpf, voidpf) { return 0; }
int memError(voidpf, voidpf) { return 0; }

// An open zip with an index of its entries, so that parts are found by name. minizip holds the
// address of m_stream, and the bytes and limits are kept by reference, so an object must stay
// where it was built and must not outlive either of them.
class Package {
public:
    Package(const std::string& bytes, const WorkbookLimits& limits) : m_limits(limits)
    {
        m_stream.bytes = &bytes;
        zlib_filefunc64_def io{};
        io.zopen64_file = memOpen;
        io.zread_file = memRead;
        io.zwrite_file = memWrite;
        io.ztell64_file = memTell;
        io.zseek64_file = memSeek;
        io.zclose_file = memClose;
        io.zerror_file = memError;
        io.opaque = &m_stream;
        m_zip = unzOpen2_64("workbook", &io);
        if (!m_zip)
            return;
        // Names are keyed in lower case, so a part is found however its letters are cased; of two
        // entries with one key the later wins. The number of entries indexed is capped. The
        // constructor reports no error, so callers ask open().
        for (int rc = unzGoToFirstFile(m_zip); rc == UNZ_OK; rc = unzGoToNextFile(m_zip)) {
            unz_file_info64 info{};
            char name[1024];
            if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK)
                break;
            unz64_file_pos pos{};
            unzGetFilePos64(m_zip, &pos);
            m_entries[lower(name)] = pos;
            if (m_entries.size() > 100000)
                break;
        }
    }
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    bool open() const { return m_zip != nullptr; }
    bool has(const std::string& name) const { return m_entries.count(lower(name)) != 0; }

    // The unpacked part; false with the reason when it is missing (only when
    // required), too large or damaged.
    bool read(const std::string& name, std::string& out, std::wstring& error)
    {
        // The steps must go in this order: place the zip on the entry, read its header, open it.
        // Each return after a successful open closes the entry first.
        out.clear();
        const auto found = m_entries.find(lower(name));
        if (found == m_entries.end()) {
            error = L"工作簿缺少部件 " + vyplat::utf8ToWide(name) + L"。";
            return false;
        }
        unz64_file_pos pos = found->second;
        unz_file_info64 info{};
        if (unzGoToFilePos64(m_zip, &pos) != UNZ_OK ||
            unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(m_zip) != UNZ_OK) {
            error = L"工作簿已损坏：无法读取 " + vyplat::utf8ToWide(name) + L"。";
            return false;
        }
        // The declared size is checked before memory is reserved for it.
        if (info.uncompressed_size > m_limits.maxPartBytes) {
            unzCloseCurrentFile(m_zip);
            error = L"工作簿的部件 " + vyplat::utf8ToWide(name) + L" 太大。";
            return false;
        }
        out.reserve(static_cast<size_t>(info.uncompressed_size));
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
            // Counted again while unpacking, because the data can unpack to more than the entry
            // declares.
            if (out.size() + static_cast<size_t>(n) > m_limits.maxPartBytes) {
                unzCloseCurrentFile(m_zip);
                error = L"工作簿的部件 " + vyplat::utf8ToWide(name) + L" 太大。";
                return false;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        // Closing an entry that was read to its end also compares its checksum, so the result has
        // to be tested. A length other than the declared one counts as damage too.
        const int closed = unzCloseCurrentFile(m_zip);
        if (n < 0 || closed != UNZ_OK || out.size() != info.uncompressed_size) {
            error = L"工作簿已损坏：" + vyplat::utf8ToWide(name) + L" 不完整。";
            return false;
        }
        return true;
    }

private:
    static std::string lower(std::string s)
    {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    }
    const WorkbookLimits& m_limits;
    MemoryStream m_stream;
    unzFile m_zip = nullptr;
    std::map<std::string, unz64_file_pos> m_entries;
};

// ---- XML helpers ----------------------------------------------------------------

const char* localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node), name) == 0;
}

pugi::xml_node child(const pugi::xml_node& node, const char* name)
{
    // Without a match the result is a null node, on which pugixml calls simply give empty results,
    // so lookups can be chained without tests.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (is(c, name))
            return c;
    return pugi::xml_node();
}

// An attribute by its local name ("r:id" and "id" alike when asked "id"
// with a prefix wanted).
pugi::xml_attribute attribute(const pugi::xml_node& node, const char* name, bool prefixed)
{
    // With prefixed, any prefix will do but there must be one: asked for id, r:id matches and a
    // plain id does not. Without it the whole name must be equal.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* colon = std::strchr(a.name(), ':');
        if (prefixed ? (colon && std::strcmp(colon + 1, name) == 0)
                     : std::strcmp(a.name(), name) == 0)
            return a;
    }
    return pugi::xml_attribute();
}

bool parseXml(pugi::xml_document& doc, std::string& text, const std::string& part,
              std::wstring& error)
{
    // Parses in place: the document points into text, so text must outlive doc and must not be
    // changed afterwards.
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default);
    if (!parsed) {
        error = L"工作簿的 " + vyplat::utf8ToWide(part) + L" 不是完好的 XML：" +
                vyplat::utf8ToWide(parsed.description()) + L"。";
        return false;
    }
    return true;
}

// The text of a string item: its <t>, or its runs' <t> in order (phonetic
// runs left out).
std::string stringItem(const pugi::xml_node& si)
{
    // Runs holding "ab" and "cd" give "abcd". Other children, such as rPh, are passed over.
    std::string text;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (is(c, "t"))
            text += c.text().get();
        else if (is(c, "r"))
            text += child(c, "t").text().get();
    }
    return text;
}

// A part name relative to the folder of the part that refers to it, with
// "." and ".." resolved; false for a name that leaves the package.
bool resolvePart(const std::string& base, const std::string& target, std::string& out)
{
    // From base "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
    // "../docProps/a.xml" becomes "docProps/a.xml", and "/xl/b.xml" ignores the base. A ".." with
    // no folder left to drop fails, as does a piece with a colon, such as a drive or a URL scheme.
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : base + target;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find_first_of("/\\", start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            if (piece.find(':') != std::string::npos)
                return false;
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    out.clear();
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return !out.empty();
}

// "AB12" -> column 27 (0-based), row 11; false when it is no reference.
bool cellReference(const char* ref, size_t& row, size_t& column, const WorkbookLimits& limits)
{
    // Letters count in base 26 with A as 1: XFD is 24 * 676 + 6 * 26 + 4 = 16384, column 16383.
    // The loops stop after 4 letters and 8 digits, which keeps the sums small; whatever follows
    // then fails the *p test. A reference without digits is accepted and leaves row as the caller
    // set it.
    size_t c = 0, r = 0, letters = 0, digits = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z' && letters < 4; ++p, ++letters)
        c = c * 26 + static_cast<size_t>(*p - 'A' + 1);
    for (; *p >= '0' && *p <= '9' && digits < 8; ++p, ++digits)
        r = r * 10 + static_cast<size_t>(*p - '0');
    if (*p || letters == 0 || c > limits.maxColumns || (digits && (r == 0 || r > limits.maxRows)))
        return false;
    column = c - 1;
    if (digits)
        row = r - 1;
    return true;
}

// Reads one workbook per object: m_strings and m_cells build up over the whole workbook, so a
// second read() would start from what the first one left.
class XlsxReader {
public:
    XlsxReader(const std::string& bytes, const WorkbookLimits& limits)
        : m_package(bytes, limits),
          m_limits(limits)
    {
    }

    bool read(Workbook& book, std::wstring& error)
    {
        if (!m_package.open()) {
            error = L"文件不是 Excel 工作簿（不是完好的 zip 包）。";
            return false;
        }
        // The usual name is only a fallback for a package whose root relationships are missing or
        // name no office document. When several match, the one whose ID sorts first is taken.
        std::string workbookPart = "xl/workbook.xml";
        if (m_package.has("_rels/.rels")) {
            std::map<std::string, std::string> rels;
            if (!relationships("_rels/.rels", "", rels, error, "/officeDocument"))
                return false;
            if (!rels.empty())
                workbookPart = rels.begin()->second;
        }
        // For "xl/workbook.xml" this gives the folder "xl/" and the relationships part
        // "xl/_rels/workbook.xml.rels". Without a slash rfind gives npos, npos + 1 is 0, and the
        // folder is empty.
        const std::string folder = workbookPart.substr(0, workbookPart.rfind('/') + 1);
        const std::string relsPart =
            folder + "_rels/" + workbookPart.substr(workbookPart.rfind('/') + 1) + ".rels";
        std::map<std::string, std::string> sheetParts, stringParts;
        if (!relationships(relsPart, folder, sheetParts, error, "/worksheet") ||
            !relationships(relsPart, folder, stringParts, error, "/sharedStrings"))
            return false;
        // The shared strings come before the sheets, because makeCell looks their indexes up at
        // once while a sheet is scanned.
        for (const auto& part : stringParts)
            if (!sharedStrings(part.second, error))
                return false;

        std::string text;
        pugi::xml_document doc;
        if (!m_package.read(workbookPart, text, error) || !parseXml(doc, text, workbookPart, error))
            return false;
        const pugi::xml_node sheets = child(child(doc, "workbook"), "sheets");
        for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
            if (!is(s, "sheet"))
                continue;
            // A sheet is tied to its part in steps: the prefixed id of the sheet element, the
            // relationship with that ID, the part it targets. Sheets are added in the order the
            // workbook lists them.
            const auto part = sheetParts.find(attribute(s, "id", true).value());
            if (part == sheetParts.end())
                continue; // a chart sheet or a dialog sheet: no cells
            WorkbookSheet sheet;
            sheet.name = vyplat::utf8ToWide(attribute(s, "name", false).value());
            if (!readSheet(part->second, sheet, error))
                return false;
            book.sheets.push_back(std::move(sheet));
        }
        return true;
    }

private:
    // The relationships of one part whose type ends with `type`, id to the
    // resolved part name.
    bool relationships(const std::string& part, const std::string& folder,
                       std::map<std::string, std::string>& out, std::wstring& error,
                       const char* type)
    {
        std::string text;
        pugi::xml_document doc;
        if (!m_package.read(part, text, error) || !parseXml(doc, text, part, error))
            return false;
        // Only the end of the type is compared, since the strict and transitional forms of the
        // format differ in what stands before it.
        const size_t typeLength = std::strlen(type);
        for (pugi::xml_node r = child(doc, "Relationships").first_child(); r;
             r = r.next_sibling()) {
            // External targets are skipped here, before resolvePart, which would fail the whole
            // read over a web link.
            const std::string t = r.attribute("Type").value();
            if (!is(r, "Relationship") || t.size() < typeLength ||
                t.compare(t.size() - typeLength, typeLength, type) != 0 ||
                std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
                continue;
            std::string target;
            if (!resolvePart(folder, r.attribute("Target").value(), target)) {
                error = L"工作簿引用了包外的部件：" +
                        vyplat::utf8ToWide(r.attribute("Target").value()) + L"。";
                return false;
            }
            out[r.attribute("Id").value()] = target;
        }
        return true;
    }

    bool sharedStrings(const std::string& part, std::wstring& error)
    {
        std::string text;
        pugi::xml_document doc;
        if (!m_package.read(part, text, error) || !parseXml(doc, text, part, error))
            return false;
        // Each si takes one place, an empty one too, since cells refer to strings by their
        // position.
        for (pugi::xml_node si = child(doc, "sst").first_child(); si; si = si.next_sibling())
            if (is(si, "si")) {
                if (m_strings.size() >= m_limits.maxCells) {
                    error = L"工作簿的共享字符串太多。";
                    return false;
                }
                m_strings.push_back(vyplat::utf8ToWide(stringItem(si)));
            }
        return true;
    }

    // A sheet is read in one pass over its XML, without a document tree:
    // rows, cells and their values are taken as their tags go by.
    bool readSheet(const std::string& part, WorkbookSheet& sheet, std::wstring& error)
    {
        std::string text;
        if (!m_package.read(part, text, error))
            return false;
        // The scan leaves error empty when the XML itself is malformed and fills it for a limit or
        // a bad reference, so an empty error gets the general message here.
        SheetScan scan(text, sheet, *this);
        if (!scan.run(error)) {
            if (error.empty())
                error = L"工作簿的 " + vyplat::utf8ToWide(part) + L" 不是完好的 XML。";
            return false;
        }
        return true;
    }

    // One cell as its tags give it.
    struct PendingCell {
        // Collected as strings while the cell's tags go by; makeCell interprets them when the cell
        // closes, since the type decides what the value means.
        std::string type, value, inlineText;
        bool hasValue = false, hasInline = false;
    };

    // False for a cell without a value.
    bool makeCell(const PendingCell& c, WorkbookCell& cell) const
    {
        // The type decides the reading: inlineStr takes the inline text, s an index into the
        // shared strings, str a text kept as written, e an error code, b a boolean, and the rest a
        // number. Cell styles play no part, so a date stored as a number arrives as its serial.
        if (c.type == "inlineStr") {
            cell.kind = WorkbookCell::Text;
            cell.text = vyplat::utf8ToWide(c.inlineText);
            return true;
        }
        if (!c.hasValue)
            return false;
        if (c.type == "s") {
            size_t index = 0;
            // An index has at most 11 digits. One that is malformed or past the table still makes
            // a text cell, but an empty one: "7" with 5 strings gives no text.
            bool digits = !c.value.empty() && c.value.size() < 12;
            for (char ch : c.value)
                if (ch >= '0' && ch <= '9')
                    index = index * 10 + static_cast<size_t>(ch - '0');
                else
                    digits = false;
            cell.kind = WorkbookCell::Text;
            if (digits && index < m_strings.size())
                cell.text = m_strings[index];
            return true;
        }
        if (c.type == "str" || c.type == "e") {
            cell.kind = c.type == "e" ? WorkbookCell::Error : WorkbookCell::Text;
            cell.text = vyplat::utf8ToWide(c.value);
            return true;
        }
        double number = 0;
        const size_t from = c.value.find_first_not_of(" \t\r\n");
        const size_t to = c.value.find_last_not_of(" \t\r\n");
        const std::string trimmed =
            from == std::string::npos ? std::string() : c.value.substr(from, to - from + 1);
        if (!vyplat::parseDouble(trimmed, number)) {
            cell.kind = WorkbookCell::Text; // a number that is none: kept as written
            cell.text = vyplat::utf8ToWide(trimmed);
            return true;
        }
        cell.number = number;
        cell.kind = c.type == "b" ? WorkbookCell::Boolean : WorkbookCell::Number;
        return true;
    }

    // Puts a cell into its place; false when the workbook grows too large.
    bool place(WorkbookSheet& sheet, size_t row, size_t column, WorkbookCell&& cell,
               std::wstring& error)
    {
        // Rows and cells may come in any order: both are grown as needed, and a cell at a place
        // already filled replaces what was there.
        if (sheet.rows.size() <= row)
            sheet.rows.resize(row + 1);
        std::vector<WorkbookCell>& cells = sheet.rows[row];
        // A row of 2 places that gets a cell in column 5 grows to 6 and counts 4 more. The count
        // is taken before the resize, so no memory is claimed for these places once the limit is
        // passed.
        if (cells.size() <= column) {
            // Every place up to a row's last cell counts, gaps too.
            m_cells += column + 1 - cells.size();
            if (m_cells > m_limits.maxCells) {
                error = L"工作簿的单元格太多。";
                return false;
            }
            // The last grown row's width serves as a guess, so that rows of like width need few
            // allocations; 64 caps what a wide guess can cost.
            if (cells.empty())
                cells.reserve(std::min<size_t>(std::max(column + 1, m_lastWidth), 64));
            cells.resize(column + 1);
            m_lastWidth = cells.size();
        }
        cells[column] = std::move(cell);
        return true;
    }

    // The pass over one sheet's XML. It checks that tags nest and close and
    // refuses document type declarations; names are taken without their
    // namespace prefix.
    class SheetScan {
    public:
        SheetScan(const std::string& xml, WorkbookSheet& sheet, XlsxReader& reader)
            : m_xml(xml),
              m_sheet(sheet),
              m_reader(reader)
        {
        }

        bool run(std::wstring& error)
        {
            // p moves from tag to tag. The text between them goes to text(), and each tag goes to
            // a branch by what follows its '<'. Comments and CDATA must be tested before the plain
            // '!' case, which refuses everything else that starts so. A false return with error
            // still empty means malformed XML. At the end a root must have been seen and every
            // element closed.
            const size_t n = m_xml.size();
            size_t p = 0;
            bool root = false;
            while (p < n) {
                const size_t lt = m_xml.find('<', p);
                const size_t textEnd = lt == std::string::npos ? n : lt;
                if (textEnd > p && !text(p, textEnd))
                    return false;
                if (lt == std::string::npos)
                    break;
                p = lt + 1;
                if (m_xml.compare(p, 3, "!--") == 0) {
                    const size_t end = m_xml.find("-->", p + 3);
                    if (end == std::string::npos)
                        return false;
                    p = end + 3;
                } else if (m_xml.compare(p, 8, "![CDATA[") == 0) {
                    const size_t end = m_xml.find("]]>", p + 8);
                    if (end == std::string::npos || m_stack.empty())
                        return false;
                    // CDATA is passed on as written, since entities have no meaning inside it.
                    collect(m_xml.data() + p + 8, end - p - 8);
                    p = end + 3;
                } else if (p < n && m_xml[p] == '?') {
                    const size_t end = m_xml.find("?>", p + 1);
                    if (end == std::string::npos)
                        return false;
                    p = end + 2;
                } else if (p < n && m_xml[p] == '!') {
                    return false; // a document type: not in a workbook
                } else if (p < n && m_xml[p] == '/') {
                    const size_t end = m_xml.find('>', p);
                    if (end == std::string::npos || m_stack.empty())
                        return false;
                    // XML allows blanks after the name of an end tag, so they are cut off. The
                    // name is then compared with its prefix: an element x:c cannot be closed by a
                    // plain c.
                    std::string name = m_xml.substr(p + 1, end - p - 1);
                    name.erase(name.find_last_not_of(" \t\r\n") + 1);
                    if (name != m_stack.back().qualified)
                        return false;
                    if (!close(error))
                        return false;
                    p = end + 1;
                } else {
                    if (m_stack.empty() && root)
                        return false; // a second root
                    root = true;
                    if (!open(p, error))
                        return false;
                }
            }
            return root && m_stack.empty();
        }

    private:
        // The part an element plays, decided by its place as well as its name. Text and cells are
        // picked up by it, and Other is passed over.
        enum What {
            Other,
            Worksheet,
            SheetData,
            Row,
            Cell,
            Value,
            Inline,
            Run,
            InlineText,
            Phonetic
        };
        struct Element {
            std::string qualified;
            What what;
        };

        static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        What parent() const { return m_stack.empty() ? Other : m_stack.back().what; }

        // Looks at the enclosing element, as names repeat: r inside an is element is a text run,
        // and t counts below is or its runs but not below rPh. It must be called before the new
        // element is pushed, while the top of the stack is still the parent.
        What classify(const char* local) const
        {
            const What up = parent();
            if (m_stack.empty())
                return std::strcmp(local, "worksheet") == 0 ? Worksheet : Other;
            if (up == Worksheet && std::strcmp(local, "sheetData") == 0)
                return SheetData;
            if (up == SheetData && std::strcmp(local, "row") == 0)
                return Row;
            if (up == Row && std::strcmp(local, "c") == 0)
                return Cell;
            if (up == Cell && std::strcmp(local, "v") == 0)
                return Value;
            if (up == Cell && std::strcmp(local, "is") == 0)
                return Inline;
            if (up == Inline && std::strcmp(local, "r") == 0)
                return Run;
            if ((up == Inline || up == Run) && std::strcmp(local, "t") == 0)
                return InlineText;
            if (up == Inline && std::strcmp(local, "rPh") == 0)
                return Phonetic;
            return Other;
        }

        // Decodes the five named entities and character references; others
        // stay as written. False for a malformed reference.
        static bool decode(const char* from, size_t size, std::string& out)
        {
            // The reference #x41 between & and ; gives 4 * 16 + 1 = 65, the letter A. An & with no
            // ; among the 11 characters after it, or with an unknown name, is copied as it stands,
            // and the characters behind it follow normally.
            for (size_t i = 0; i < size; ++i) {
                if (from[i] != '&') {
                    out += from[i];
                    continue;
                }
                const char* semi = static_cast<const char*>(
                    std::memchr(from + i, ';', std::min<size_t>(size - i, 12)));
                if (!semi) {
                    out += '&';
                    continue;
                }
                const std::string name(from + i + 1, semi);
                static const char* const names[] = {"lt", "gt", "amp", "quot", "apos"};
                static const char chars[] = {'<', '>', '&', '"', '\''};
                bool done = false;
                for (int k = 0; k < 5 && !done; ++k)
                    if (name == names[k]) {
                        out += chars[k];
                        done = true;
                    }
                if (!done && name.size() > 1 && name[0] == '#') {
                    const bool hex = name[1] == 'x';
                    uint32_t code = 0;
                    size_t digits = 0;
                    for (size_t k = hex ? 2 : 1; k < name.size(); ++k, ++digits) {
                        const char c = name[k];
                        int d = c >= '0' && c <= '9'          ? c - '0'
                                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                              : -1;
                        // Testing the range before each multiplication keeps code from overflowing
                        // 32 bits.
                        if (d < 0 || code > 0x10FFFF)
                            return false;
                        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
                    }
                    // Zero, surrogates and codes past the end of Unicode are refused, which fails
                    // the sheet.
                    if (digits == 0 || code == 0 || code > 0x10FFFF ||
                        (code >= 0xD800 && code <= 0xDFFF))
                        return false;
                    out += vyplat::wideToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
                    done = true;
                }
                if (!done) {
                    out += '&';
                    continue;
                }
                i = static_cast<size_t>(semi - from);
            }
            return true;
        }

        void collect(const char* from, size_t size)
        {
            // Appends, because one value can arrive in pieces, for example text before and after a
            // CDATA block or a comment. hasValue is set only here, so a v element with nothing in
            // it leaves the cell without a value.
            const What w = parent();
            if (w == Value) {
                m_cell.value.append(from, size);
                m_cell.hasValue = true;
            } else if (w == InlineText && !m_phonetic) {
                m_cell.inlineText.append(from, size);
            }
        }

        bool text(size_t from, size_t to)
        {
            // Text elsewhere, such as the blanks between tags, is dropped without being decoded.
            const What w = parent();
            if (w != Value && w != InlineText)
                return true;
            std::string decoded;
            if (!decode(m_xml.data() + from, to - from, decoded))
                return false;
            collect(decoded.data(), decoded.size());
            return true;
        }

        // A start tag from just after its '<'.
        bool open(size_t& p, std::wstring& error)
        {
            // Once the tag is read, p stands just behind its '>'. Attributes other than r and t
            // are skipped, though their quotes are still checked; a '>' inside quotes does not end
            // the tag.
            const size_t n = m_xml.size();
            size_t q = p;
            while (q < n && !space(m_xml[q]) && m_xml[q] != '>' && m_xml[q] != '/')
                ++q;
            if (q == p || q >= n)
                return false;
            Element e;
            e.qualified = m_xml.substr(p, q - p);
            const size_t colon = e.qualified.rfind(':');
            e.what = classify(e.qualified.c_str() + (colon == std::string::npos ? 0 : colon + 1));
            std::string rAttr, tAttr;
            bool hasR = false;
            // Attributes.
            while (true) {
                while (q < n && space(m_xml[q]))
                    ++q;
                if (q >= n)
                    return false;
                if (m_xml[q] == '>' || m_xml[q] == '/')
                    break;
                size_t nameEnd = q;
                while (nameEnd < n && m_xml[nameEnd] != '=' && !space(m_xml[nameEnd]) &&
                       m_xml[nameEnd] != '>')
                    ++nameEnd;
                const std::string name = m_xml.substr(q, nameEnd - q);
                q = nameEnd;
                while (q < n && space(m_xml[q]))
                    ++q;
                if (q >= n || m_xml[q] != '=')
                    return false;
                ++q;
                while (q < n && space(m_xml[q]))
                    ++q;
                if (q >= n || (m_xml[q] != '"' && m_xml[q] != '\''))
                    return false;
                const char quote = m_xml[q];
                const size_t end = m_xml.find(quote, q + 1);
                if (end == std::string::npos)
                    return false;
                if (std::memchr(m_xml.data() + q + 1, '<', end - q - 1))
                    return false;
                if (name == "r" || name == "t") {
                    std::string value;
                    if (!decode(m_xml.data() + q + 1, end - q - 1, value))
                        return false;
                    (name == "r" ? rAttr : tAttr) = value;
                    hasR = hasR || name == "r";
                }
                q = end + 1;
            }
            // An empty element, such as a c without children, is pushed and closed at once, so it
            // takes the same path as one with an end tag.
            const bool empty = m_xml[q] == '/';
            if (empty && (q + 1 >= n || m_xml[q + 1] != '>'))
                return false;
            p = q + (empty ? 2 : 1);
            if (m_stack.size() >= 256)
                return false;
            if (!begin(e.what, hasR, rAttr, tAttr, error))
                return false;
            m_stack.push_back(std::move(e));
            return empty ? close(error) : true;
        }

        bool begin(What what, bool hasR, const std::string& r, const std::string& t,
                   std::wstring& error)
        {
            const WorkbookLimits& limits = m_reader.m_limits;
            // Row numbers in the file start at 1 and are kept from 0: an r of 5 sets row 4, and a
            // following row without r gets 5. A first row without r stays 0. m_anyCell is cleared
            // so that cells without references start again at column 0.
            if (what == Row) {
                if (hasR) {
                    unsigned long long number = 0;
                    bool digits = !r.empty() && r.size() < 12;
                    for (char c : r)
                        if (c >= '0' && c <= '9')
                            number = number * 10 + static_cast<unsigned>(c - '0');
                        else
                            digits = false;
                    if (!digits || number == 0 || number > limits.maxRows) {
                        error = L"工作表“" + m_sheet.name + L"”的行号超出范围。";
                        return false;
                    }
                    m_row = static_cast<size_t>(number - 1);
                } else if (m_anyRow) {
                    ++m_row;
                }
                m_anyRow = true;
                m_anyCell = false;
            } else if (what == Cell) {
                // The row element's number is the default; digits in the cell's own reference
                // override it, so a cell can land in another row than the one around it.
                m_cellRow = m_row;
                if (hasR) {
                    if (!cellReference(r.c_str(), m_cellRow, m_column, limits)) {
                        error = L"工作表“" + m_sheet.name + L"”的单元格引用无效：" +
                                vyplat::utf8ToWide(r) + L"。";
                        return false;
                    }
                } else if (m_anyCell) {
                    // A cell without a reference follows the one before it: after B it lands in C,
                    // index 2.
                    ++m_column;
                } else {
                    m_column = 0;
                }
                m_anyCell = true;
                // Needed for cells without a reference; cellReference has already checked the
                // others.
                if (m_column >= limits.maxColumns) {
                    error = L"工作表“" + m_sheet.name + L"”的列超出范围。";
                    return false;
                }
                // A fresh object, so that no value of the previous cell carries over.
                m_cell = PendingCell();
                m_cell.type = t;
            } else if (what == Inline) {
                m_cell.hasInline = true;
            } else if (what == Phonetic) {
                m_phonetic = true;
            }
            return true;
        }

        bool close(std::wstring& error)
        {
            // Only a cell's end does more than leave the element: by then its value and inline
            // text are complete. A cell without a value is not placed and takes no room, though it
            // has still moved m_column on.
            const What what = m_stack.back().what;
            m_stack.pop_back();
            if (what == Phonetic)
                m_phonetic = false;
            if (what != Cell)
                return true;
            WorkbookCell cell;
            if (!m_reader.makeCell(m_cell, cell))
                return true;
            return m_reader.place(m_sheet, m_cellRow, m_column, std::move(cell), error);
        }

        const std::string& m_xml;
        WorkbookSheet& m_sheet;
        XlsxReader& m_reader;
        std::vector<Element> m_stack;
        PendingCell m_cell;
        size_t m_row = 0, m_cellRow = 0, m_column = 0;
        bool m_anyRow = false, m_anyCell = false, m_phonetic = false;
    };

    Package m_package;
    const WorkbookLimits& m_limits;
    std::vector<std::wstring> m_strings;
    size_t m_cells = 0;     // places of cells, gaps included
    size_t m_lastWidth = 0; // of the row last grown
};

// ---- .xls through freexl -----------------------------------------------------------

bool readXls(const std::wstring& path, Workbook& book, std::wstring& error,
             const WorkbookLimits& limits)
{
    // Once the file is open, errors leave the loops through good instead of returning, so the
    // handle is closed in one place at the end. book may be half filled then; ReadWorkbook passes
    // a local one and drops it.
    const void* handle = nullptr;
    const int opened = freexl_open(vyplat::wideToUtf8(path).c_str(), &handle);
    if (opened != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        error = opened == FREEXL_BIFF_PASSWORD ? L"工作簿有密码保护，无法读取。"
                                               : L"工作簿已损坏或不是 Excel 97-2003 工作簿。";
        return false;
    }
    unsigned int sheets = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    size_t cells = 0;
    bool good = true;
    // freexl takes the sheet number as an unsigned short, hence the upper bound.
    for (unsigned int s = 0; good && s < sheets && s < 65535; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(s), &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
            error = L"工作簿已损坏：无法读取工作表。";
            good = false;
            break;
        }
        // The product is taken in 64 bits, as 32 could overflow before the comparison.
        if (rows > limits.maxRows || columns > limits.maxColumns ||
            static_cast<uint64_t>(rows) * columns > limits.maxCells) {
            error = L"工作表太大。";
            good = false;
            break;
        }
        WorkbookSheet sheet;
        sheet.name = vyplat::utf8ToWide(name ? name : "");
        for (unsigned int r = 0; good && r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value{};
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
                    error = L"工作簿已损坏：无法读取单元格。";
                    good = false;
                    break;
                }
                WorkbookCell cell;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.kind = WorkbookCell::Number;
                    cell.number = value.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = WorkbookCell::Number;
                    cell.number = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.kind = WorkbookCell::Text;
                    cell.text =
                        vyplat::utf8ToWide(value.value.text_value ? value.value.text_value : "");
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME: {
                    // The reader gives dates as text; they go back to serials.
                    const OleDate date = OleDateFromText(
                        vyplat::utf8ToWide(value.value.text_value ? value.value.text_value : ""));
                    // The text 2024-03-05 becomes 45356, a plain number like the serials of an
                    // .xlsx file.
                    if (date.valid) {
                        cell.kind = WorkbookCell::Number;
                        cell.number = date.value;
                    } else {
                        cell.kind = WorkbookCell::Text;
                        cell.text = vyplat::utf8ToWide(value.value.text_value);
                    }
                    break;
                }
                // 06:30:00 becomes 23400 / 86400, about 0.2708 of a day. Text of another form
                // leaves the cell empty.
                case FREEXL_CELL_TIME: {
                    int h = 0, m = 0, sec = 0;
                    if (value.value.text_value &&
                        std::sscanf(value.value.text_value, "%d:%d:%d", &h, &m, &sec) == 3) {
                        cell.kind = WorkbookCell::Number;
                        cell.number = (h * 3600.0 + m * 60.0 + sec) / 86400.0;
                    }
                    break;
                }
                default:
                    break;
                }
                // Empty cells take no place of their own, so a row ends at its last filled cell
                // and trailing blank rows are not stored.
                if (cell.kind == WorkbookCell::Empty)
                    continue;
                if (sheet.rows.size() <= r)
                    sheet.rows.resize(r + 1);
                if (sheet.rows[r].size() <= c) {
                    // As in place(), gaps count and the total runs over all sheets: column 3 in a
                    // row of 1 place adds 3.
                    cells += c + 1 - sheet.rows[r].size();
                    if (cells > limits.maxCells) {
                        error = L"工作簿的单元格太多。";
                        good = false;
                        break;
                    }
                    sheet.rows[r].resize(static_cast<size_t>(c) + 1);
                }
                sheet.rows[r][c] = std::move(cell);
            }
        }
        book.sheets.push_back(std::move(sheet));
    }
    freexl_close(handle);
    return good;
}

} // namespace

bool ReadXlsxBytes(const std::string& bytes, Workbook& book, std::wstring& error,
                   const WorkbookLimits& limits)
{
    // On failure the caller's book keeps its old contents.
    Workbook read;
    error.clear();
    XlsxReader reader(bytes, limits);
    if (!reader.read(read, error))
        return false;
    book = std::move(read);
    return true;
}

bool ReadWorkbook(const std::wstring& path, Workbook& book, std::wstring& error,
                  const WorkbookLimits& limits)
{
    error.clear();
    const int64_t size = vyplat::regularFileSize(path);
    if (size < 0) {
        error = L"打开文件失败。";
        return false;
    }
    FILE* file = std::fopen(vyplat::wideToUtf8(path).c_str(), "rb");
    if (!file) {
        error = L"打开文件失败。";
        return false;
    }
    // The file's extension plays no part in the choice. A file shorter than a signature cannot
    // match it and ends in the last error below.
    char magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    if (got >= 4 && std::memcmp(magic, "PK\x03\x04", 4) == 0) {
        // The whole file is held in memory, so its packed size is bounded too: four times the
        // limit for one unpacked part.
        if (static_cast<uint64_t>(size) > limits.maxPartBytes * 4ull) {
            std::fclose(file);
            error = L"工作簿太大。";
            return false;
        }
        std::string bytes(static_cast<size_t>(size), '\0');
        std::rewind(file);
        const size_t read = std::fread(&bytes[0], 1, bytes.size(), file);
        std::fclose(file);
        // The size was asked before reading; a file that has become shorter fails here.
        if (read != bytes.size()) {
            error = L"打开文件失败。";
            return false;
        }
        return ReadXlsxBytes(bytes, book, error, limits);
    }
    // Closed before readXls, which opens the file again by its path.
    std::fclose(file);
    if (got == 8 && std::memcmp(magic, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) {
        Workbook read;
        if (!readXls(path, read, error, limits))
            return false;
        book = std::move(read);
        return true;
    }
    error = L"文件不是 Excel 工作簿。";
    return false;
}

} // namespace orvista
