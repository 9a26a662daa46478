// Survey model, terrain, the four body models with inflow points, sample
// indicators and route lines.
#include <cmath>
#include <sstream>

#include "GeoLoaderImpl.h"
#include "QnGeVector.h"
#include "VyDbEntity.h"
#include "vyplat/Locale.h"

namespace {

// Used for terrain and body meshes alike when ReadLayerColor gives nothing for a layer.
constexpr unsigned long kDefaultMeshColor = 0xFFF8F8;
constexpr const wchar_t* kFont = L"fonts/simsun.ttc";

} // namespace

// Makes the survey node and hands it to the two loaders below. LoadTerrain reads the node's ID
// back as the ParentID of its own node, so the group has to exist, with its ID set, before the
// calls.
void GeoModelLoader::Impl::LoadSurveyModel(pugi::xml_node rootNode)
{
    const CString rootId = attr(rootNode, "ID");
    useLayer(GeoLayers::kSurvey);
    pugi::xml_node group = addItem(rootNode, {{"ID", host.sink.newGuid()},
                                              {"ParentID", rootId},
                                              {"Layer", GeoLayers::kSurvey},
                                              {"Type", L"Node"},
                                              {"Name", GeoLayers::kSurvey},
                                              {"IsHide", L"0"}});
    LoadBoreholes(group);
    LoadTerrain(group);
}

void GeoModelLoader::Impl::LoadTerrain(pugi::xml_node parent)
{
    const CString parentId = attr(parent, "ID");
    GeoLayerType type;
    // Without a terrain type there is no name for the node, so the method leaves before it touches
    // the tree.
    if (!db.ReadTerrainLayerType(type))
        return;
    useLayer(GeoLayers::kTerrain);
    pugi::xml_node terrain = addItem(parent, {{"ID", host.sink.newGuid()},
                                              {"ParentID", parentId},
                                              {"Type", L"Node"},
                                              {"Layer", GeoLayers::kTerrain},
                                              {"Name", type.name},
                                              {"IsHide", L"1"}});
    const CString terrainId = attr(terrain, "ID");
    std::vector<GeoLayerKey> keys;
    // Layer type 1 holds the terrain surfaces; LoadGeologyBodies passes over that type, so they
    // are not loaded twice. If no layer is found here, the terrain node made above stays in the
    // tree without children.
    if (!db.ReadLayers(1, keys) || keys.empty())
        return;
    for (const GeoLayerKey& key : keys) {
        // Nameless surfaces all get this same fallback name and are told apart only by their guid.
        const CString display = key.meshName.IsEmpty() ? CString(L"地表地形面1") : key.meshName;
        const CString guid = host.sink.newGuid();
        // The item goes in before the mesh is read, so a surface whose mesh cannot be read is
        // still listed in the tree, though no entity is staged for it. The guid is the link
        // between the item and its entity.
        addItem(terrain, {{"ID", guid},
                          {"Type", L"Entity"},
                          {"ParentID", terrainId},
                          {"Name", display},
                          {"IsHide", L"1"}});
        GeoMeshData mesh;
        if (!readMesh(key, mesh))
            continue;
        const auto t0 = Clock::now();
        unsigned long color = kDefaultMeshColor;
        GeoLayerColor appearance;
        // The step through uint32_t keeps a negative colour to 32 bits: -1 becomes 0xFFFFFFFF,
        // even where unsigned long has 64 bits and a direct cast would fill the upper half with
        // ones.
        if (db.ReadLayerColor(key, appearance))
            color = static_cast<unsigned long>(static_cast<uint32_t>(appearance.color));
        std::vector<CString> names, values;
        db.ReadLayerProperties(key, names, values);
        sqlSeconds += since(t0);
        const auto t1 = Clock::now();
        const CString layName = key.layName;
        // The callback takes its values as copies, so it does not depend on the locals of this
        // loop pass. The transform is different: it is reached through this and read when the
        // callback runs, so it must be set by then.
        stageMesh(
            std::move(mesh),
            [this, color, guid, layName, display, names, values](VyDbEntity* e) {
                e->SetEntColor(color);
                e->transformBy(transform);
                e->SetBaseProperties(guid, layName, display, display, CString());
                // Agrees with the "IsHide" value 1 of the tree item; the two have to change
                // together or the tree shows a state the entity does not have.
                e->setVisibility(WqDb::kInvisible, 1);
                if (!names.empty())
                    e->SetExtProperties({L"地层信息"}, {names}, {values});
            },
            guid, GeoLayers::kTerrain);
        geometrySeconds += since(t1);
    }
}

// Builds one of the four models as a tree of model, layer type, optional LayName group and mesh.
// The model name selects the reader for the layer types; an unknown name leaves ok false and ends
// the method before anything is added. Colour, properties and label are gathered here, and the
// callback given to stageMesh applies them to the entity.
void GeoModelLoader::Impl::LoadGeologyBodies(const CString& modelName)
{
    std::vector<GeoLayerType> types;
    bool ok = false;
    double labelSize = 2.0;
    if (modelName == GeoLayers::kEngineering)
        ok = db.ReadEngineeringLayerTypes(types);
    else if (modelName == GeoLayers::kHydro)
        ok = db.ReadHydroLayerTypes(types);
    else if (modelName == GeoLayers::kRockClass)
        ok = db.ReadRockClassLayerType(types);
    else if (modelName == GeoLayers::kStructure) {
        ok = db.ReadStructureLayerType(types);
        // Only the structure model departs from the label size 2.0. With beside set the size comes
        // from the structureLabelSize member and host.context is not asked; otherwise it is the
        // configured value, or 15 by default.
        if (ok)
            labelSize = beside ? structureLabelSize
                               : host.context.configInt(L"STRUCURE", L"sLableSize", 15);
    }
    // Leaving here adds no model node and does not raise the rock-grade flag.
    if (!ok || types.empty())
        return;
    // The rock-grade colours are rebuilt once the entities are in.
    rockGradeMapDue = true;
    useLayer(modelName);
    pugi::xml_node rootNode = root();
    const CString rootId = attr(rootNode, "ID");
    pugi::xml_node model = addItem(rootNode, {{"ID", host.sink.newGuid()},
                                              {"ParentID", rootId},
                                              {"Layer", modelName},
                                              {"Type", L"Node"},
                                              {"Name", modelName},
                                              {"IsHide", L"0"}});
    const CString modelId = attr(model, "ID");
    // Inflow points belong to the hydro model alone and hang under its node, ahead of the layer
    // types added below.
    if (modelName == GeoLayers::kHydro)
        LoadInflowPoints(model);
    for (const GeoLayerType& type : types) {
        // Type 1 is the terrain, which LoadTerrain reads. Types 0 and 1 get neither a node nor a
        // mesh read here.
        if (type.layType == 0 || type.layType == 1)
            continue;
        std::vector<GeoLayerKey> keys;
        if (!db.ReadLayers(type.layType, keys) || keys.empty())
            continue;
        const int n = static_cast<int>(keys.size());
        progress(0, n, CString());
        // A second connection reads the meshes beside this one (when open).
        prefetch.start(keys);
        // Ends the prefetch run when this pass of the type loop is left, whether by finishing, by
        // the stop return below or by an exception. Each run is thus finished before the next type
        // calls start. The guard must stay in this scope, after start.
        struct RunEnd {
            GeoMeshPrefetch& prefetch;
            ~RunEnd() { prefetch.finish(); }
        } runEnd{prefetch};
        pugi::xml_node typeItem = addItem(model, {{"ID", host.sink.newGuid()},
                                                  {"ParentID", modelId},
                                                  {"Type", L"Node"},
                                                  {"Name", type.name},
                                                  {"IsHide", L"0"}});
        const CString typeId = attr(typeItem, "ID");
        // Name groups by LayName under this layer type.
        std::map<CString, pugi::xml_node> groups;
        for (int i = 1; i <= n; ++i) {
            // A stop leaves the whole method, not just this type. Items and meshes already handed
            // over stay as they are, and runEnd still finishes the prefetch.
            if (stopRequested())
                return;
            const GeoLayerKey& key = keys[static_cast<size_t>(i - 1)];
            CString text;
            // Integer division rounds down: item 3 of 7 shows 42%, and the last item shows 100%
            // because i counts from 1.
            text.Format(L"读取%ls（%d%%）", type.name.GetString(), i * 100 / n);
            progress(i, n, text);
            pugi::xml_node parent = typeItem;
            // A layer without a LayName hangs directly under the type item.
            if (!key.layName.IsEmpty()) {
                // The first layer with a given LayName creates the group node and later ones reuse
                // it. The map lives for one type only, so the same LayName under two types gives
                // two separate groups.
                auto it = groups.find(key.layName);
                if (it == groups.end()) {
                    it = groups
                             .emplace(key.layName, addItem(typeItem, {{"ID", host.sink.newGuid()},
                                                                      {"Type", L"Node"},
                                                                      {"ParentID", typeId},
                                                                      {"Number", key.layName},
                                                                      {"Name", key.layName},
                                                                      {"IsHide", L"0"}}))
                             .first;
                }
                parent = it->second;
            }
            // This test comes after the grouping, so a row without a mesh name can still create
            // its LayName group, but adds no entity item.
            if (key.meshName.IsEmpty())
                continue;
            const CString guid = host.sink.newGuid();
            addItem(parent, {{"ID", guid},
                             {"Type", L"Entity"},
                             {"ParentID", attr(parent, "ID")},
                             {"Number", key.layName},
                             {"Name", key.meshName},
                             {"IsHide", L"0"}});
            GeoMeshData mesh;
            // Zero-based position in keys, the same list the prefetch was started with. It is
            // derived from i, so rows skipped above do not shift the numbering.
            const size_t at = static_cast<size_t>(i - 1);
            if (!readMesh(key, mesh, &at))
                continue;
            const auto t0 = Clock::now();
            unsigned long color = kDefaultMeshColor;
            unsigned short transparency = 0;
            GeoLayerColor appearance;
            if (db.ReadLayerColor(key, appearance)) {
                color = static_cast<unsigned long>(static_cast<uint32_t>(appearance.color));
                // Converted only when an appearance was read; otherwise the transparency stays 0.
                transparency = GeoTransparencyPercent(appearance.transparency);
            }
            std::vector<CString> names, values;
            db.ReadLayerProperties(key, names, values);
            sqlSeconds += since(t0);
            const auto t1 = Clock::now();
            // The label's place and the property groups are worked out
            // where the mesh was read.
            const QnGePoint label = MeshLabelPoint(mesh);
            // These stay empty when the layer has no properties, and the callback then leaves out
            // SetExtProperties.
            std::vector<CString> groupNames;
            std::vector<std::vector<CString>> groupKeys, groupValues;
            if (!names.empty())
                GroupLayerProperties(names, values, groupNames, groupKeys, groupValues);
            const CString layName = key.layName, meshName = key.meshName;
            // The mesh is moved away here, so whatever is derived from it, such as the label
            // point, must be computed before this call.
            stageMesh(
                std::move(mesh),
                [this, label, color, transparency, labelSize, guid, layName, meshName, groupNames,
                 groupKeys, groupValues](VyDbEntity* e) {
                    // The label point was worked out from the mesh as read, so it is set while the
                    // entity is still in those coordinates. Placed after transformBy, it would mix
                    // two coordinate systems.
                    e->SetEntLable(meshName, label, color, false, labelSize, 5, kFont, false, 0.0,
                                   VyDbEntity::kLabelMaxScale);
                    e->SetEntColor(color);
                    e->setTransparency(transparency, 1);
                    e->transformBy(transform);
                    e->SetBaseProperties(guid, layName, meshName, meshName, CString());
                    if (!groupNames.empty())
                        e->SetExtProperties(groupNames, groupKeys, groupValues);
                },
                guid, modelName);
            geometrySeconds += since(t1);
        }
    }
}

// Adds one marker entity and one tree item per inflow point. The group node is built apart from
// the parent and moved under it with the first item, so a run that yields no item leaves no empty
// group behind.
void GeoModelLoader::Impl::LoadInflowPoints(pugi::xml_node parent)
{
    const CString parentId = attr(parent, "ID");
    std::vector<GeoInflowPoint> points;
    if (!db.ReadInflowPoints(points) || points.empty())
        return;
    const int n = static_cast<int>(points.size());
    progress(0, n, CString());
    if (!parent)
        return;
    useLayer(GeoLayers::kInflow);
    // makeItem puts the group directly under the document for now. It must be either moved or
    // removed before the method ends, or it would remain as a stray top-level element.
    pugi::xml_node group = makeItem(doc, {{"ID", host.sink.newGuid()},
                                          {"ParentID", parentId},
                                          {"Type", L"Node"},
                                          {"Layer", GeoLayers::kInflow},
                                          {"Name", L"涌水点"},
                                          {"IsHide", L"0"}});
    const CString groupId = attr(group, "ID");
    bool attached = false;
    for (int i = 1; i <= n; ++i) {
        const GeoInflowPoint& p = points[static_cast<size_t>(i - 1)];
        CString text;
        text.Format(L"正在读取涌水点（%d%%）", i * 100 / n);
        progress(i, n, text);
        const CString guid = host.sink.newGuid();
        const QnGePoint centre(p.x, p.y, p.z);
        // In beside mode the result of make is not seen in this loop, so the missing class has to
        // be caught up front. The point is counted as missing and gets no tree item.
        if (beside && !inflowClass) {
            countMissing(L"VySpInflowPoint");
            continue;
        }
        // Everything but this is captured by value, p included although it is a reference in the
        // loop, so the callable carries its own copy of the point into stageMade.
        auto make = [this, p, guid, centre]() -> VyDbEntity* {
            // The label field holds 252 bytes of GBK text.
            VyDbEntity* e =
                host.sink.make(InflowPointRecord{centre, 0.5, GeoCutToAnsiBytes(p.code, 253)});
            if (!e) {
                countMissing(L"VySpInflowPoint");
                return nullptr;
            }
            QnGeMatrix scale;
            // Scaling about the point's own centre enlarges the marker twentyfold without shifting
            // it.
            scale.setToScaling(20.0, centre);
            QnGeMatrix rotation;
            const QnGeVector dir(p.dx, p.dy, p.dz), z(0, 0, 1);
            // Turns the marker's z axis onto the point's direction. When the direction equals z or
            // its opposite, the cross product is zero and gives no axis, so these are split off:
            // no turn for z, a half turn about X for the opposite.
            if (dir == z) {
            } else if (dir == QnGeVector(0, 0, -1)) {
                rotation.setToRotation(3.14159265358979323846, QnGeVector(1, 0, 0), centre);
            } else {
                // Turning by the positive angle about dir x z would take dir to z; the minus sign
                // reverses that and takes z to dir. For dir (1,0,0) the axis is (0,-1,0) and the
                // angle -90 degrees, which moves z onto X.
                rotation.setToRotation(-dir.angleTo(z), dir.crossProduct(z), centre);
            }
            e->SetEntColor(0xC4620Cul);
            e->transformBy(scale * rotation * transform);
            e->SetBaseProperties(guid, p.code, p.code, p.code, CString());
            // Group names, key lists and value lists run in parallel, so an entry added to one
            // needs its partner in the others. The coordinates shown are those read from the
            // database, before the transform, with three decimals: 12.3456 appears as 12.346.
            e->SetExtProperties(
                {L"基本属性", L"涌水点属性"},
                {{L"编号", L"大地坐标X(m)", L"大地坐标Y(m)", L"高程(m)"}, p.propNames},
                {{p.code,
                  [&] {
                      CString s;
                      s.Format(L"%.3f", p.x);
                      return s;
                  }(),
                  [&] {
                      CString s;
                      s.Format(L"%.3f", p.y);
                      return s;
                  }(),
                  [&] {
                      CString s;
                      s.Format(L"%.3f", p.z);
                      return s;
                  }()},
                 p.propValues});
            return e;
        };
        // With beside set, the callable is handed on and the tree item follows regardless of its
        // result. Otherwise the entity is made at once, and a null result skips the item too.
        if (beside) {
            stageMade(make, guid, GeoLayers::kInflow, 1);
        } else {
            VyDbEntity* e = make();
            if (!e)
                continue;
            stage(e, guid, GeoLayers::kInflow, 1);
        }
        addItem(group, {{"ID", guid},
                        {"ParentID", groupId},
                        {"Type", L"Entity"},
                        {"Number", p.code},
                        {"Name", p.code},
                        {"IsHide", L"0"},
                        {"TypeCode", L"QNQmd"},
                        {"ExAttribute", L""}});
        // append_move relocates the same node, so the group handle stays valid for the items still
        // to come.
        if (!attached) {
            parent.append_move(group);
            attached = true;
        }
    }
    // A group that got no entity item stays out of the tree.
    if (!attached)
        doc.remove_child(group);
}

pugi::xml_node
GeoModelLoader::Impl::makeItem(pugi::xml_document& d,
                               std::initializer_list<std::pair<const char*, CString>> attrs)
{
    // The document itself serves as the parent, so the new item starts out beside the root
    // element.
    return addItem(d, attrs);
}

// Merges the samples from the database into the stored XML text and keeps the result in
// samplingText. Indicators that cannot be read or whose values are all equal are left out; items
// already stored for other indicators are kept.
void GeoModelLoader::Impl::LoadSampleIndicators()
{
    CString text = beside ? storedSampling : host.sink.namedText(L"QnTavrel", L"Sampling");
    if (text.IsEmpty())
        text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><NodeInfo/>";
    pugi::xml_document nodes;
    // A stored text that does not parse starts over from the empty text.
    if (!nodes.load_string(geoUtf8(text).c_str()) || !nodes.document_element())
        nodes.load_string("<?xml version=\"1.0\" encoding=\"utf-8\"?><NodeInfo/>");
    pugi::xml_node top = nodes.document_element();
    std::vector<CString> indicators;
    const auto t0 = Clock::now();
    if (db.ReadSampleIndicators(indicators)) {
        for (const CString& name : indicators) {
            std::vector<CGeDataPoint3D> points;
            std::vector<double> values;
            if (!db.ReadSamples(name, points, values) || values.size() == 1)
                continue;
            bool varies = false;
            // One differing neighbour is enough: 5, 5, 6 is kept, while 5, 5, 5 is dropped. A NaN
            // is unequal even to itself and so counts as a change.
            for (size_t k = 1; k < values.size(); ++k)
                if (!(values[k] == values[k - 1]))
                    varies = true;
            if (!varies)
                continue;
            // pugixml holds its text as UTF-8 here, so the name is converted once and then
            // compared with the stored IDs byte for byte.
            const std::string id = geoUtf8(name);
            pugi::xml_node item;
            for (pugi::xml_node n : top.children("Item"))
                if (id == n.attribute("ID").value()) {
                    item = n;
                    break;
                }
            // An item found above is reused, and the new samples go behind the children it already
            // has.
            if (!item) {
                item = top.append_child("Item");
                item.append_attribute("ID") = id.c_str();
            }
            // Points and values are matched by index, so values needs an entry for every point.
            for (size_t k = 0; k < points.size(); ++k) {
                QnGePoint p(points[k].x, points[k].y, points[k].z);
                p.transformBy(transform);
                pugi::xml_node s = item.append_child("Item");
                // Written as the XML library writes a double, in the C locale.
                s.append_attribute("pntX") = vyplat::c_format("%.17g", p.x).c_str();
                s.append_attribute("pntY") = vyplat::c_format("%.17g", p.y).c_str();
                s.append_attribute("pntZ") = vyplat::c_format("%.17g", p.z).c_str();
                // Seventeen significant digits are enough to read back exactly the same double;
                // 0.1, for example, is written as 0.10000000000000001.
                s.append_attribute("value") = vyplat::c_format("%.17g", values[k]).c_str();
            }
            // Moves a reused item to the end, where a new one already is, so the updated items
            // finish in the order the indicators were read.
            top.append_move(item);
            ++report.sampleIndicators;
        }
    }
    // Covers the whole loop, so building the XML nodes counts towards the SQL time as well.
    sqlSeconds += since(t0);
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // The declaration was written by hand above, so the library is told not to add a second one.
    // Raw format puts in no indentation or line breaks.
    nodes.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    samplingText = geoWide(out.str().c_str());
    // Set even when no indicator was added, since the text has been rebuilt in any case.
    samplingChanged = true;
}

// Only collects the routes as transformed point lists; no entity or tree item is made here.
void GeoModelLoader::Impl::LoadRouteLines()
{
    std::vector<CString> ids;
    if (!db.ReadRouteIds(ids))
        return;
    for (const CString& code : ids) {
        CGeDataPLine3D line;
        // A route needs at least three points; one with two is dropped just like one that cannot
        // be read.
        if (!db.ReadRoutePoints(code, line) || line.points.length() < 3)
            continue;
        std::vector<QnGePoint> points;
        for (int i = 0; i < line.points.length(); ++i) {
            // Copies the coordinates into a point of its own, so the transform leaves the line as
            // read and routes keeps no pointer into it.
            QnGePoint p(line.points[i]->x, line.points[i]->y, line.points[i]->z);
            p.transformBy(transform);
            points.push_back(p);
        }
        routes.emplace_back(code, points);
    }
}
