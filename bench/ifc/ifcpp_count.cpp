// Opens an IFC file with the IFC++ library, tessellates every product and
// prints the triangle count per product class and the time taken. A
// throw-away measurement beside web_ifc_count.js; not part of the build.
//   g++ -O2 -std=c++17 -fopenmp ifcpp_count.cpp -I/usr/include/carve \
//       -L/usr/lib/ifcplusplus -lIfcPlusPlus -lcarve -o /tmp/ifcpp_count
#include <ifcpp/IFC4/include/IfcProduct.h>
#include <ifcpp/geometry/Carve/GeometryConverter.h>
#include <ifcpp/model/BuildingModel.h>
#include <ifcpp/reader/ReaderSTEP.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <map>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const auto t0 = std::chrono::steady_clock::now();
    shared_ptr<BuildingModel> model(new BuildingModel());
    shared_ptr<ReaderSTEP> reader(new ReaderSTEP());
    // The library's file reader switches to a locale that may be missing and
    // then reads nothing; reading the text ourselves avoids that.
    std::string content;
    if (FILE* f = std::fopen(argv[1], "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            content.append(buf, n);
        std::fclose(f);
    }
    reader->loadModelFromString(content, model);
    std::setlocale(LC_ALL, "C");
    const auto t1 = std::chrono::steady_clock::now();
    GeometryConverter conv(model);
    conv.convertGeometry();
    const auto t2 = std::chrono::steady_clock::now();
    std::map<std::string, std::pair<int, size_t>> perClass;
    size_t total = 0;
    int meshes = 0;
    for (auto& kv : conv.getShapeInputData()) {
        shared_ptr<ProductShapeData> shape = kv.second;
        shared_ptr<IfcObjectDefinition> def(shape->m_ifc_object_definition);
        if (!def || !dynamic_pointer_cast<IfcProduct>(def))
            continue;
        size_t tris = 0;
        for (auto& rep : shape->m_vec_representations)
            for (auto& item : rep->m_vec_item_data) {
                for (auto& ms : item->m_meshsets)
                    for (auto* mesh : ms->meshes)
                        for (auto* face : mesh->faces)
                            tris += face->n_edges >= 3 ? face->n_edges - 2 : 0;
                for (auto& ms : item->m_meshsets_open)
                    for (auto* mesh : ms->meshes)
                        for (auto* face : mesh->faces)
                            tris += face->n_edges >= 3 ? face->n_edges - 2 : 0;
            }
        if (!tris)
            continue;
        auto& c = perClass[def->className()];
        c.first++;
        c.second += tris;
        total += tris;
        ++meshes;
    }
    std::printf("entities %zu read %.3f s tessellate %.3f s total %.3f s\n",
                model->getMapIfcEntities().size(), std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t2 - t1).count(),
                std::chrono::duration<double>(t2 - t0).count());
    for (auto& kv : perClass)
        std::printf("%-28s %4d %8zu\n", kv.first.c_str(), kv.second.first, kv.second.second);
    std::printf("total %d products %zu triangles\n", meshes, total);
}
