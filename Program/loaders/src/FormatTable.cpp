/*
 * Holds the table that maps file extensions to loaders and derives the file dialog filters from
 * the same rows. LoadFile looks a path up here and calls the row's reader; the offer bits of a row
 * decide only which dialog filters it appears in. Lookups run through the rows in order and stop
 * at the first match, so row order matters. AddMeshEntity stands beside the table as a helper that
 * stores one mesh and fills in the load result.
 */
#include "orvista/FormatTable.h"

#include "../3ds/Import3ds.h"
#include "../geology/GeologyImport.h"
#include "IfcImport.h"
#include "../modelfiles/ModelFileImport.h"
#include "../monitoring/MonitoringImport.h"
#include "../slope/SlopeImport.h"
#include "orvista/PackageImport.h"
#include "../stl/StlImport.h"
#include "../vyb/DatabaseMerge.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <VyDbDatabase.h>
#include <VyDbEntity.h>

#include <algorithm>

namespace orvista {

FormatTable& FormatTable::Instance()
{
    // Built on first use and shared from then on, so rows passed to add() on this instance are
    // seen by every later lookup.
    static FormatTable table;
    return table;
}

FormatTable::FormatTable()
{
    // Dispatch order; the project container is no model file and stands
    // outside the loader's dispatch.
    const unsigned everywhere = kOpenable | kInOpenFilter | kInLoadFilter;
    // These rows do not pass through add(), so their extensions must be written in upper case here
    // or findExtension would not match them. A null reader suits the project row because LoadFile
    // rejects OpenAs::Project before it looks at the reader. Offers of 0 keep a row out of both
    // dialog filters while its extensions can still be found.
    m_rows = {
        {L"PROJECT",
         {L"VYPX"},
         L"BIM模型工程文件(*.vypx)|*.vypx||",
         OpenAs::Project,
         nullptr,
         kOpenable | kInOpenFilter},
        {L"GEOLOGY",
         {L"QNQMD"},
         L"地质模型文件(*.QNQMD)|*.QNQMD;||",
         OpenAs::Geology,
         &ImportGeology,
         everywhere},
        {L"PACKAGE",
         {L"VNP", L"VNPX"},
         L"轻量化模型文件(*.VNP) | *.VNP;||",
         OpenAs::Model,
         &ImportPackage,
         everywhere},
        {L"DATABASE", {L"VYB", L"VYP"}, L"", OpenAs::Database, &MergeDatabaseFile, kOpenable},
        {L"3DS", {L"3DS"}, L"3DS模型文件(*.3DS) | *.3DS;||", OpenAs::Model, &Import3ds, everywhere},
        {L"DXF",
         {L"DXF"},
         L"DXF模型文件(*.DXF) | *.DXF;||",
         OpenAs::Model,
         &ImportDxf,
         kInLoadFilter},
        {L"IFC",
         {L"IFC"},
         L"IFC模型文件(*.IFC) | *.IFC;||",
         OpenAs::Model,
         &ImportIfc,
         kInLoadFilter},
        {L"FBX", {L"FBX"}, L"", OpenAs::Model, &ImportFbx, kInLoadFilter},
        {L"STL", {L"STL"}, L"", OpenAs::Model, &ImportStl, everywhere},
        {L"MONITORING",
         {L"DB", L"XLS", L"XLSX"},
         L"监测点模型文件(*.xls;*.xlsx)|*.xls;*.xlsx||",
         OpenAs::Model,
         &ImportMonitoring,
         0},
        {L"SLOPE", {L"SLP"}, L"", OpenAs::Model, &ImportSlope, kOpenable},
    };
}

// Returns a null id with `result.error` set when there is no database, no entity could be made or
// the add failed. The XML is written only after a successful add.
DbObjectId AddMeshEntity(LoadHost host, const LoadMeshData& mesh, const MeshLook& look,
                         LoadResult& result)
{
    VyDbDatabase* database = host.sink.database();
    VyDbEntity* entity = database ? host.sink.make(mesh) : nullptr;
    if (!entity) {
        result.error =
            database ? L"无法创建三角网实体（缺少形体模块）。" : L"没有可用的模型数据库。";
        return DbObjectId();
    }
    entity->SetEntColor(static_cast<unsigned long>(look.colour));
    const DbObjectId layer =
        look.layer.empty() ? DbObjectId() : host.sink.layer(CString(look.layer));
    // A local copy, because `look` is const; the tree below is built from this variable as it
    // stands after add().
    std::wstring guid = look.guid;
    const DbObjectId id = host.sink.add(entity, layer, look.code, look.name, guid, result.ids);
    if (id.isNull()) {
        result.error = L"无法把实体写入模型数据库。";
        return id;
    }
    result.xml = BuildSingleEntityTree(guid, look.name, L"");
    return id;
}

// Extensions are upper-cased to match the lookup. The row goes to the end, so it cannot take over
// an extension that an earlier row already has.
void FormatTable::add(FileFormat format)
{
    for (std::wstring& ext : format.extensions)
        ext = ToUpper(ext);
    m_rows.push_back(std::move(format));
}

// Takes the extension without its dot and in any case. The pointer refers to a row owned by the
// table, and is null for an empty or unknown extension.
const FileFormat* FormatTable::findExtension(const std::wstring& extension) const
{
    if (extension.empty())
        return nullptr;
    const std::wstring upper = ToUpper(extension);
    for (const FileFormat& row : m_rows)
        if (std::find(row.extensions.begin(), row.extensions.end(), upper) != row.extensions.end())
            return &row;
    return nullptr;
}

const FileFormat* FormatTable::firstOf(OpenAs openAs) const
{
    for (const FileFormat& row : m_rows)
        if (row.openAs == openAs)
            return &row;
    return nullptr;
}

// Gives ".vypx" with the built-in rows, or an empty string if there were no project row or it had
// no extension.
std::wstring FormatTable::projectSuffix() const
{
    const FileFormat* project = firstOf(OpenAs::Project);
    return project && !project->extensions.empty() ? L"." + ToLower(project->extensions[0])
                                                   : std::wstring();
}

const FileFormat* FormatTable::find(const std::wstring& path) const
{
    return findExtension(GetFileExtension(path));
}

namespace {

// The patterns of a dialog filter ("*.a;*.b;" after its first bar).
std::vector<std::wstring> filterPatterns(const std::wstring& filter)
{
    std::vector<std::wstring> out;
    const size_t bar = filter.find(L'|');
    if (bar == std::wstring::npos)
        return out;
    // Only the text between the first two bars counts: "3DS模型文件(*.3DS) | *.3DS;||" gives "
    // *.3DS;", which splits into the single pattern "*.3DS". Without a second bar the rest of the
    // string is taken.
    const size_t end = filter.find(L'|', bar + 1);
    const std::wstring list =
        filter.substr(bar + 1, end == std::wstring::npos ? end : end - bar - 1);
    size_t start = 0;
    while (start <= list.size()) {
        size_t semi = list.find(L';', start);
        if (semi == std::wstring::npos)
            semi = list.size();
        std::wstring p = list.substr(start, semi - start);
        p.erase(0, p.find_first_not_of(L' '));
        // For a piece of blanks only, the search finds nothing and npos + 1 wraps to 0, so the
        // piece ends up empty and is skipped.
        p.erase(p.find_last_not_of(L' ') + 1);
        if (!p.empty())
            out.push_back(p);
        start = semi + 1;
    }
    return out;
}

} // namespace

std::wstring FormatTable::filterOf(unsigned offer, const wchar_t* text) const
{
    std::wstring patterns;
    for (const FileFormat& row : m_rows) {
        if (!(row.offers & offer))
            continue;
        std::vector<std::wstring> own = filterPatterns(row.filter);
        // Rows without filter text fall back to their extensions, so STL contributes "*.stl".
        if (own.empty())
            for (const std::wstring& ext : row.extensions)
                own.push_back(L"*." + ext);
        for (const std::wstring& p : own) {
            const std::wstring lower = ToLower(p);
            // The semicolon is part of the search so that a pattern is not mistaken for the start
            // of a longer one: "*.vyp;" is not found inside "*.vypx;".
            if (patterns.find(lower + L";") == std::wstring::npos)
                patterns += lower + L";";
        }
    }
    // The same list appears twice, once in the brackets the user reads and once as the patterns
    // after the bar.
    return std::wstring(text) + L"(" + patterns + L") | " + patterns + L"||";
}

std::wstring FormatTable::openFilter() const { return filterOf(kInOpenFilter, L"BIM模型工程文件"); }

std::wstring FormatTable::loadFilter() const { return filterOf(kInLoadFilter, L"BIM模型文件"); }

// Rewrites bar-separated label and pattern pairs as "label(patterns)" entries joined by ";;", with
// blanks between patterns. For example "监测点模型文件(*.xls;*.xlsx)|*.xls;*.xlsx||" becomes
// "监测点模型文件(*.xls *.xlsx)".
std::wstring DialogFilterToNameFilter(const std::wstring& filter)
{
    std::wstring out;
    size_t at = 0;
    while (at < filter.size()) {
        const size_t bar = filter.find(L'|', at);
        if (bar == std::wstring::npos)
            break;
        std::wstring text = filter.substr(at, bar - at);
        const size_t next = filter.find(L'|', bar + 1);
        // The pair keeps its label and first bar because filterPatterns expects to skip up to a
        // bar. When no further bar follows, npos as the length takes everything that is left.
        const std::wstring pair = filter.substr(at, next == std::wstring::npos ? next : next - at);
        at = next == std::wstring::npos ? filter.size() : next + 1;
        const size_t paren = text.find(L'(');
        // The label's own bracketed pattern list is cut off, since a fresh one is appended below.
        if (paren != std::wstring::npos)
            text.erase(paren);
        text.erase(text.find_last_not_of(L' ') + 1);
        if (text.empty())
            break; // the closing "||"
        std::wstring patterns;
        for (const std::wstring& p : filterPatterns(pair))
            patterns += (patterns.empty() ? L"" : L" ") + p;
        out += (out.empty() ? L"" : L";;") + text + L"(" + patterns + L")";
    }
    return out;
}

} // namespace orvista
