/*
 * Runs one geology load and turns the loader's report into the result: a failure leaves an error
 * text and no ids, a success the XML text.
 */
#include "GeologyImport.h"

#include "orvista/Utilities.h"

#include <GeoModelLoader.h>

namespace orvista {

bool ImportGeology(LoadHost host, const std::wstring& path, LoadResult& result)
{
    GeoModelLoader loader(host);
    const CString xml = loader.LoadGeologyModel(CString(path), result.ids);
    const GeoLoadReport& report = loader.Report();
    if (!report.ok) {
        // The loader told the user already; the result keeps the reason.
        result.error = report.error.IsEmpty() ? std::wstring(L"地质模型无法读取。")
                                              : std::wstring(report.error.GetString());
        // The loader was handed this very list, so any ids it added before failing are dropped.
        result.ids.clear();
        return false;
    }
    // Classes that could not be made are only logged, one line each; the import still succeeds.
    for (const auto& missing : report.missingClasses) {
        CString line;
        line.Format(L"%ls: %d entities of class %ls were not made", GetFileName(path).c_str(),
                    missing.second, missing.first.GetString());
        host.context.log(line);
    }
    result.xml = xml.GetString();
    return true;
}

} // namespace orvista
