/*
 * Turns an opened IFC model into drawing entities plus an XML tree of its items. Both entry points
 * open an engine and hand it to an Importer, whose run() picks the schema, lists the products,
 * meshes them one by one into the host's sink and then writes the tree. The products come from the
 * schema's entity hierarchy, the tree from the relations below IFCPROJECT, so an item can stand in
 * the tree without having been drawn. One vertex offset is shared by all products and must reach
 * the engine before the vertices it applies to are made. Engine messages gathered during a
 * product's meshing become the reasons in the closing warning.
 */
#include "IfcImport.h"

#include "IfcEngine.h"
#include "IfcStyles.h"

#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <vyplat/Locale.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <set>

namespace orvista {

using namespace ifc;

namespace {

// Where the offset of a far-away model is kept in the database, so that
// every file opened into it later lands beside it.
constexpr const wchar_t* kOffsetGroup = L"QnTavrel";
// Group and key together locate the stored text; if either changes, drawings that already hold an
// offset no longer yield it and later files land elsewhere.
constexpr const wchar_t* kOffsetKey = L"IfcModelOffset";
// Compared with each axis by absolute value and strictly: 1000000 itself does not count as far
// away, and one axis beyond it is enough.
constexpr double kFarAway = 1000000.0;

// One product to mesh, with the settings it inherited on the way down the schema. 36 segments make
// 10 degrees a step on a full circle, 12 make 30 and 6 make 60.
struct ProductNode {
    Instance instance = 0;
    bool hidden = false;
    int segments = 36;
};

std::string utf8(const std::wstring& w) { return vyplat::wideToUtf8(w); }

// Serves a single load: the product list, styles and left-out notes build up over run() and are
// not reset. Engine and result are held by reference, so both must outlive it.
class Importer {
public:
    Importer(LoadHost host, IfcEngine& engine, LoadResult& result)
        : m_host(host),
          m_engine(engine),
          m_result(result)
    {
    }

    // Returns true when at least one entity was added, even if some products failed. The schema
    // has to be in use before collect() asks for extents, and readOffset() has to come before the
    // first product is meshed.
    bool run()
    {
        bool present = false;
        const std::string schemaText = m_engine.fileSchema(present);
        const IfcSchema schema = SchemaForFileSchema(schemaText, present);
        if (schema == IfcSchema::None) {
            m_result.error = L"不支持的 IFC 模式：" + vyplat::utf8ToWide(schemaText);
            return false;
        }
        m_engine.useSchema(schema);
        // Each line goes to the log at once and is also kept for noteLeftOut(). The callback holds
        // this object's address, so the engine may call it only while the Importer lives.
        m_engine.setLog([this](const std::string& line) {
            m_productLines.push_back(line);
            m_host.context.log(CString(vyplat::utf8ToWide(line)));
        });
        collect("IFCPRODUCT", false, 36, 0);
        readOffset();
        const int n = static_cast<int>(m_products.size());
        if (n > 0) {
            m_host.context.progress(0, n, CString(L""));
            for (int i = 0; i < n; ++i) {
                // Checked between products, so a stop takes effect once the product under way is
                // finished.
                if (m_host.context.cancelRequested()) {
                    // A stopped load leaves nothing half-read behind.
                    eraseCreated();
                    m_host.context.progress(-1, 0, CString(L""));
                    m_result.error = L"已取消读取 IFC 文件。";
                    return false;
                }
                wchar_t text[64];
                std::swprintf(text, 64, L"正在读取（%d/%d）", i + 1, n);
                m_host.context.progress(i + 1, n, CString(text));
                m_engine.setCircleSegments(m_products[size_t(i)].segments);
                buildProduct(m_products[size_t(i)]);
                // Ends the life of every attribute value the engine has answered, so nothing may
                // hold a StepValue pointer from one product to the next; buildProduct() copies its
                // texts out before this.
                m_engine.cleanMemory();
            }
            m_host.context.progress(-1, 0, CString(L""));
        }
        reportLeftOut();
        m_result.xml = itemTree();
        // An error already set, such as an entity that could not be created, says more than this
        // general text and is kept.
        if (m_result.ids.empty() && m_result.error.empty())
            m_result.error = L"IFC 文件中没有可显示的构件。";
        return !m_result.ids.empty();
    }

private:
    // Walks the schema from `entity` down. extent() answers for exactly one entity, so the
    // subtypes must be visited too; a product is listed with its own entity's settings, parents
    // before subtypes. The depth limit stops a runaway descent.
    void collect(const std::string& entity, bool hidden, int segments, int depth)
    {
        if (depth > 64)
            return;
        // Once set, the flag passes to every subtype and is never cleared further down.
        if (entity == "IFCSPACE" || entity == "IFCFEATUREELEMENTSUBTRACTION")
            hidden = true;
        static const std::set<std::string> coarse = {
            "IFCDISTRIBUTIONELEMENT", "IFCELECTRICALELEMENT", "IFCELEMENTASSEMBLY",
            "IFCELEMENTCOMPONENT",    "IFCEQUIPMENTELEMENT",  "IFCFEATUREELEMENT",
            "IFCFURNISHINGELEMENT",   "IFCTRANSPORTELEMENT",  "IFCVIRTUALELEMENT"};
        // An entity named here replaces the segment count it inherited; one that is not named
        // keeps it. So a subtype of IFCFURNISHINGELEMENT gets 12 without being listed.
        if (coarse.count(entity))
            segments = 12;
        else if (entity == "IFCREINFORCINGELEMENT")
            segments = 6;
        for (Instance i : m_engine.extent(entity))
            m_products.push_back({i, hidden, segments});
        for (const std::string& sub : m_engine.subtypes(entity))
            collect(sub, hidden, segments, depth + 1);
    }

    // Undoes the entities of a stopped load. One that cannot be opened for writing is passed over,
    // and the list is emptied in any case so that the result names no erased entity.
    void eraseCreated()
    {
        for (const DbObjectId& id : m_result.ids) {
            QnDbEntity* e = nullptr;
            if (vydbOpenQnDbEntity(e, id, WqDb::kForWrite) == Ncad::eOk && e) {
                e->erase();
                e->close();
            }
        }
        m_result.ids.clear();
    }

    // Takes over the offset that an earlier load stored. Nothing changes unless all three numbers
    // parse, so a missing or damaged text leaves the offset unknown and buildProduct() may still
    // choose one.
    void readOffset()
    {
        const std::wstring text =
            m_host.sink.namedText(CString(kOffsetGroup), CString(kOffsetKey)).GetString();
        // Three numbers in the C locale, separated by ",".
        double v[3];
        size_t from = 0;
        for (int i = 0; i < 3; ++i) {
            // The last number runs to the end of the text. For "1200000,0,-5" the commas are found
            // at 7 and 9, and the third piece is the two characters from 10.
            const size_t comma = i < 2 ? text.find(L',', from) : text.size();
            if (comma == std::wstring::npos ||
                !vyplat::parseDoubleW(text.substr(from, comma - from), v[i]))
                return;
            from = comma + 1;
        }
        m_offset[0] = v[0];
        m_offset[1] = v[1];
        m_offset[2] = v[2];
        m_offsetKnown = true;
        // The stored text is the model position that becomes the origin, so it is negated here:
        // 1200000 stored moves vertices by -1200000.
        m_engine.setVertexOffset(-v[0], -v[1], -v[2]);
    }

    // A shown product with a body that the engine could not mesh, or
    // meshed without some of its items, is named with the engine's reasons.
    void noteLeftOut(const ProductNode& product, bool meshed)
    {
        if (product.hidden)
            return;
        // Every line the engine wrote while meshing this product is a
        // reason (an item, profile or curve not read, refused or empty, or
        // a cut it could not make, which leaves the product whole); the
        // product's own prefix is dropped, the box names it already, and so
        // is the engine's closing "left out" line.
        const std::string prefix = "product #" + std::to_string(product.instance) + " " +
                                   m_engine.entityName(product.instance) + ": ";
        std::vector<std::string> reasons;
        bool onlyKeptWhole = true;
        for (const std::string& line : m_productLines) {
            std::string reason =
                line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
            // Skipped before the test below, so this closing line cannot turn a pure "kept whole"
            // case into a partly read one.
            if (reason.compare(0, 9, "left out:") == 0)
                continue;
            // Stays true only while every reason says "kept whole"; a single other reason means
            // that some of the body is missing.
            onlyKeptWhole = onlyKeptWhole && reason.find("kept whole") != std::string::npos;
            reasons.push_back(std::move(reason));
        }
        if (meshed && reasons.empty())
            return;
        // A product whose body representations list no items has no shape to lose, so it is not
        // reported even though meshing gave nothing.
        bool hasItems = false;
        for (Instance rep : BodyRepresentations(m_engine, product.instance))
            hasItems = hasItems || !Instances(m_engine.attribute(rep, "Items")).empty();
        if (!hasItems)
            return;
        // Three endings: not meshed at all, meshed with cuts that could not be made, or meshed
        // with parts missing. The narrow literals go through utf8ToWide() below, so they must be
        // compiled as UTF-8.
        std::string line =
            m_engine.entityName(product.instance) + " #" + std::to_string(product.instance) + " " +
            text(product.instance, "GlobalId") + " \"" + text(product.instance, "Name") + "\"" +
            (!meshed                             ? "："
             : !reasons.empty() && onlyKeptWhole ? "（未能扣除，保留完整形体）："
                                                 : "（部分形体未读取）：");
        if (reasons.empty())
            reasons.push_back("no triangles");
        for (size_t i = 0; i < reasons.size(); ++i)
            line += (i ? "; " : "") + reasons[i];
        m_leftOut.push_back(vyplat::utf8ToWide(line));
    }

    // One warning after the load names every product left out (the first
    // ones in the box, all of them in the log).
    void reportLeftOut()
    {
        if (m_leftOut.empty())
            return;
        // Keeps the box readable: with 42 products left out it lists 30 and says that 12 more are
        // in the log.
        constexpr size_t kShown = 30;
        std::wstring message =
            L"以下 " + std::to_wstring(m_leftOut.size()) + L" 个构件的形体未能完整读取：";
        for (size_t i = 0; i < m_leftOut.size(); ++i) {
            m_host.context.log(CString((L"IFC 构件形体未读取：" + m_leftOut[i]).c_str()));
            if (i < kShown)
                message += L"\n" + m_leftOut[i];
        }
        if (m_leftOut.size() > kShown)
            message += L"\n……其余 " + std::to_wstring(m_leftOut.size() - kShown) + L" 个见日志。";
        m_host.context.message(CString(message.c_str()), CString(L"警告"));
    }

    // Meshes one product, splits it by style and adds a single entity for it. A product that fails
    // is noted and skipped; the load goes on.
    void buildProduct(const ProductNode& product)
    {
        ProductGeometry geometry;
        m_productLines.clear();
        if (!m_engine.calculateProduct(product.instance, geometry)) {
            noteLeftOut(product, false);
            return;
        }
        // The first product that yields triangles, hidden or not, decides the offset for the whole
        // load. If it lies near the origin, no later product is tested.
        if (!m_firstObject) {
            m_firstObject = true;
            double t[3];
            if (!m_offsetKnown && m_engine.placementTranslation(product.instance, t) &&
                (std::fabs(t[0]) > kFarAway || std::fabs(t[1]) > kFarAway ||
                 std::fabs(t[2]) > kFarAway)) {
                // Applies only to vertices delivered from now on, so the triangles already made
                // for this product are out of place and it is calculated again below.
                m_engine.setVertexOffset(-t[0], -t[1], -t[2]);
                wchar_t text[128];
                // 17 significant digits bring each double back exactly. The commas are the
                // separators readOffset() splits at, so the numbers themselves must be written
                // with a decimal point.
                vyplat::c_swprintf(text, 128, L"%.17g,%.17g,%.17g", t[0], t[1], t[2]);
                m_host.sink.setNamedText(CString(text), CString(kOffsetGroup), CString(kOffsetKey));
                m_offsetKnown = true;
                // The second calculation writes its messages again; without this each reason would
                // appear twice in the warning.
                m_productLines.clear();
                if (!m_engine.calculateProduct(product.instance, geometry)) {
                    noteLeftOut(product, false);
                    return;
                }
            }
        }
        // Runs after any recalculation, so the reasons belong to the geometry that is really used.
        noteLeftOut(product, true);
        // Spaces and openings are kept in the tree but never shown.
        if (product.hidden)
            return;
        std::vector<StylePart> parts =
            ProductStyleParts(m_engine, m_styles, product.instance, geometry);
        // Each style part is a mesh of its colour and transparency; several
        // make one multi-mesh.
        std::vector<int32_t> number(geometry.points.size() / 3, -1);
        // Gives null when the sink cannot make the mesh, which callers must check. The `number`
        // table is shared between calls and relies on meshOf() restoring it.
        auto styled = [&](const StylePart& part) {
            VyDbEntity* mesh = m_host.sink.make(meshOf(geometry, part.triangles, number));
            if (mesh) {
                mesh->SetEntColor(static_cast<unsigned long>(RecordColour(*part.record)));
                mesh->setTransparency(static_cast<unsigned short>(RecordTransparency(*part.record)),
                                      1);
            }
            return mesh;
        };
        VyDbEntity* entity = nullptr;
        if (parts.size() == 1) {
            entity = styled(parts[0]);
        } else {
            std::vector<VyDbEntity*> meshes;
            for (const StylePart& p : parts)
                if (VyDbEntity* mesh = styled(p))
                    meshes.push_back(mesh);
            // Pointers still in the list after this call are deleted below, whether or not a
            // multi-mesh came of it.
            entity = m_host.sink.make(MultiMeshRecord{meshes});
            for (VyDbEntity* left : meshes)
                delete left;
        }
        // Only the first error text is kept and the remaining products are still tried.
        if (!entity) {
            if (m_result.error.empty())
                m_result.error = L"无法创建三角网实体（缺少形体模块）。";
            return;
        }
        std::wstring guid = WideText(m_engine.attribute(product.instance, "GlobalId"));
        // The ids list passed here is the one eraseCreated() walks after a stop and run() tests
        // for emptiness.
        m_host.sink.add(entity, DbObjectId(), WideText(m_engine.attribute(product.instance, "Tag")),
                        WideText(m_engine.attribute(product.instance, "Name")), guid, m_result.ids);
    }

    // The part's triangles with only the vertices they use, numbered in
    // order of first use.
    // `number` holds -1 for each of the product's vertices and is given
    // back so: a table, as a big body's vertices would take long in a map,
    // made once for all the product's parts.
    static LoadMeshData meshOf(const ProductGeometry& g, const std::vector<uint32_t>& triangles,
                               std::vector<int32_t>& number)
    {
        LoadMeshData mesh;
        mesh.triangles.reserve(triangles.size());
        for (uint32_t t : triangles) {
            std::array<int32_t, 3> tri{};
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = g.triangles[t][size_t(k)];
                // Triangles (7,3,9) and (3,7,8) number the vertices 7, 3, 9, 8 as 0 to 3 and come
                // out as (0,1,2) and (1,0,3).
                if (number[v] < 0) {
                    number[v] = static_cast<int32_t>(mesh.points.size());
                    CGeDataPoint3D p;
                    p.x = g.points[3 * v];
                    p.y = g.points[3 * v + 1];
                    p.z = g.points[3 * v + 2];
                    mesh.points.push_back(p);
                }
                tri[size_t(k)] = number[v];
            }
            mesh.triangles.push_back(tri);
        }
        // Resets just the entries this part touched, so the cost follows the part's size and not
        // the whole body's.
        for (uint32_t t : triangles)
            for (uint32_t v : g.triangles[t])
                number[v] = -1;
        return mesh;
    }

    std::string text(Instance i, const char* name)
    {
        return utf8(WideText(m_engine.attribute(i, name)));
    }

    // Adds the items below x to `parent`, which is x's own node. `spatial` tells whether x belongs
    // to the spatial structure; it decides the Type that x's aggregated parts start with.
    void children(Instance x, pugi::xml_node parent, const std::string& parentId, bool spatial,
                  int depth)
    {
        // A decomposition that leads back to an item already on the path is
        // left out: a cycle would never end.
        if (depth > 256 || !m_path.insert(x).second)
            return;
        bool any = false;
        for (Instance rel : m_engine.inverse(x, "IsDecomposedBy")) {
            if (m_engine.entityName(rel) != "IFCRELAGGREGATES")
                continue;
            for (Instance c : Instances(m_engine.attribute(rel, "RelatedObjects"))) {
                if (m_path.count(c))
                    continue;
                pugi::xml_node item = addItem(parent, c, parentId, spatial ? "Node" : "Entity");
                // An element is written as "Entity" first and becomes a "Node" when a part of it
                // is found.
                if (!spatial)
                    parent.attribute("Type").set_value("Node");
                any = true;
                children(c, item, text(c, "GlobalId"), true, depth + 1);
            }
        }
        for (Instance rel : m_engine.inverse(x, "ContainsElements")) {
            if (m_engine.entityName(rel) != "IFCRELCONTAINEDINSPATIALSTRUCTURE")
                continue;
            for (Instance c : Instances(m_engine.attribute(rel, "RelatedElements"))) {
                if (m_path.count(c))
                    continue;
                pugi::xml_node item = addItem(parent, c, parentId, "Entity");
                any = true;
                children(c, item, text(c, "GlobalId"), false, depth + 1);
            }
        }
        // With nothing below it an item ends as "Entity", even an empty storey or the root.
        // set_value() does nothing on a missing attribute, so Type must have been appended before
        // this call.
        if (!any)
            parent.attribute("Type").set_value("Entity");
        // Leaving x frees it for other branches: the set guards against cycles, not against an
        // item listed under two parents.
        m_path.erase(x);
    }

    // pugixml copies the strings, so the temporaries behind c_str() may end with each statement.
    pugi::xml_node addItem(pugi::xml_node parent, Instance c, const std::string& parentId,
                           const char* type)
    {
        pugi::xml_node item = parent.append_child("Item");
        item.append_attribute("ID") = text(c, "GlobalId").c_str();
        item.append_attribute("Name") = text(c, "Name").c_str();
        item.append_attribute("Number") = text(c, "Tag").c_str();
        item.append_attribute("TypeCode") = "QNQMD";
        item.append_attribute("ExAttribute") = "";
        item.append_attribute("ParentID") = parentId.c_str();
        item.append_attribute("Type") = type;
        return item;
    }

    std::wstring itemTree()
    {
        pugi::xml_document doc;
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "utf-8";
        pugi::xml_node root = doc.append_child("root");
        const std::vector<Instance>& projects = m_engine.extent("IFCPROJECT");
        if (projects.empty())
            return std::wstring();
        // A second project's children join the first's under one root,
        // which carries the last project's GlobalId.
        for (Instance p : projects) {
            const std::string id = text(p, "GlobalId");
            // append_attribute() would add a second attribute of the same name, so for a further
            // project the existing ones are reused and only their values set.
            for (const char* a : {"ID", "Type", "IsHide", "Number", "Name", "ExAttribute"})
                if (!root.attribute(a))
                    root.append_attribute(a);
            root.attribute("ID").set_value(id.c_str());
            root.attribute("Type").set_value("Node");
            root.attribute("IsHide").set_value("0");
            root.attribute("Number").set_value("");
            root.attribute("Name").set_value("");
            root.attribute("ExAttribute").set_value("");
            children(p, root, id, true, 0);
        }
        // pugixml may hand the document over in several pieces, hence append. Its default output
        // is UTF-8, which the conversion below expects.
        struct Writer : pugi::xml_writer {
            std::string out;
            void write(const void* data, size_t size) override
            {
                out.append(static_cast<const char*>(data), size);
            }
        } writer;
        doc.save(writer, "", pugi::format_raw);
        return vyplat::utf8ToWide(writer.out);
    }

    LoadHost m_host;
    IfcEngine& m_engine;
    LoadResult& m_result;
    StyleBook m_styles;
    std::vector<ProductNode> m_products;
    // The instances from the project down to the item under way; children() enters and removes
    // them.
    std::set<Instance> m_path;
    std::vector<std::string> m_productLines; // what the engine said of the product under way
    std::vector<std::wstring> m_leftOut;     // products meshed in part or not at all
    // Set once a product has been meshed, not when an entity is added.
    bool m_firstObject = false;
    // True once an offset was read from the drawing or chosen by this load; it keeps a drawing's
    // existing offset from being replaced.
    bool m_offsetKnown = false;
    double m_offset[3] = {0, 0, 0};
};

} // namespace

bool ImportIfcText(LoadHost host, std::string text, LoadResult& result)
{
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    if (!engine->openText(std::move(text), error)) {
        result.error = L"无法读取 IFC 文件：" + vyplat::utf8ToWide(error);
        return false;
    }
    // Declared after the engine it refers to, so it is destroyed first.
    Importer importer(host, *engine, result);
    return importer.run();
}

bool ImportIfc(LoadHost host, const std::wstring& path, LoadResult& result)
{
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    // The engine takes paths in the file system's encoding, hence the conversion; from here on the
    // load is the same as from text.
    if (!engine->open(vyplat::toFsPath(path), error)) {
        result.error = L"无法读取 IFC 文件：" + vyplat::utf8ToWide(error);
        return false;
    }
    Importer importer(host, *engine, result);
    return importer.run();
}

} // namespace orvista
