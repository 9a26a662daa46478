/*
 * Reads a text file of spheres and adds one entity for each to the model sink. The whole file is
 * parsed first, and the entities are made only once at least one sphere is found and the sink's
 * factory can make them. Each add gives back the GUID under which the tree then lists the entity,
 * so the tree text is taken last.
 */
#include "SphereReader.h"

#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <vyplat/Locale.h>
#include <vyplat/Paths.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace standin {

using namespace orvista;

namespace {

// The four numbers of a line; false when it holds anything else.
bool parseSphere(const std::string& line, SphereRecord& sphere)
{
    double v[4];
    const char* at = line.c_str();
    for (double& number : v) {
        char* end = nullptr;
        number = vyplat::c_strtod(at, &end);
        // Four numbers are required: for "1 2 3" the fourth call consumes nothing, so end stays at
        // the start and the line is refused.
        if (end == at || !std::isfinite(number))
            return false;
        at = end;
    }
    while (*at == ' ' || *at == '\t' || *at == '\r')
        ++at;
    // Anything left after the fourth number refuses the line, as the 5 in "1 2 3 4 5" does.
    if (*at != '\0' || !(v[3] > 0.0))
        return false;
    sphere.centre = QnGePoint(v[0], v[1], v[2]);
    sphere.radius = v[3];
    return true;
}

} // namespace

bool ImportSpheres(LoadHost host, const std::wstring& path, LoadResult& result)
{
    std::ifstream in(vyplat::toFsPath(path));
    if (!in) {
        result.error = L"无法打开文件。";
        return false;
    }
    std::vector<std::pair<int, SphereRecord>> spheres; // line number, sphere
    int lineNo = 0, leftOut = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        SphereRecord sphere;
        if (parseSphere(line, sphere))
            spheres.emplace_back(lineNo, sphere);
        else
            ++leftOut;
    }
    if (spheres.empty()) {
        result.error = L"文件中没有球。";
        return false;
    }
    // Nothing is added unless every sphere can be made.
    if (!host.sink.entities().makes<SphereRecord>()) {
        result.error = L"无法创建球实体（缺少形体模块）。";
        return false;
    }
    if (leftOut > 0) {
        CString note;
        note.Format(L"球文件中 %d 行不是球，已略去", leftOut);
        host.context.log(note);
    }
    const std::wstring title = GetFileTitle(path);
    const DbObjectId layer = host.sink.layer(CString(kSphereLayer));
    ItemTreeBuilder tree(host.sink.newGuid().GetString(), title, kSphereLayer);
    const int count = static_cast<int>(spheres.size());
    host.context.progress(0, count, CString());
    for (int i = 0; i < count; ++i) {
        const std::wstring name = title + L"-" + std::to_wstring(spheres[i].first);
        std::wstring guid;
        if (host.sink.add(host.sink.make(spheres[i].second), layer, name, name, guid, result.ids)
                .isNull()) {
            result.error = L"无法把实体写入模型数据库。";
            return false;
        }
        tree.addEntity(0, guid, name, kSphereLayer);
        host.context.progress(i + 1, count, CString(name.c_str()));
    }
    result.xml = tree.text();
    return true;
}

FileFormat SphereFormat()
{
    return {L"SPHERES",    {L"sph"},       L"球文件(*.SPH) | *.SPH;||",
            OpenAs::Model, &ImportSpheres, kInLoadFilter};
}

} // namespace standin
