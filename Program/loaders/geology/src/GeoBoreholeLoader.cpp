// Boreholes: ready layer meshes (newer files) or tubes around the strata of
// the borehole table.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "CGeoPolyline3d.h"
#include "GeoLoaderImpl.h"
#include "VyDbEntity.h"

using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace {

constexpr unsigned long kLabelColor = 0x10026E;
constexpr const wchar_t* kFont = L"fonts/simsun.ttc";

CString f3(double v)
{
    CString s;
    s.Format(L"%.3f", v);
    return s;
}

bool finite(double x, double y, double z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// A mesh without points passes.
bool finiteMesh(const GeoMeshData& mesh)
{
    for (const CGeDataPoint3D& p : mesh.points)
        if (!finite(p.x, p.y, p.z))
            return false;
    return true;
}

// Searches every group and takes the first key with this name, whichever group it is in. The
// result is empty both for a missing key and for an empty value.
CString extValue(VyDbEntity* e, const CString& name)
{
    std::vector<CString> groups;
    std::vector<std::vector<CString>> keys, values;
    e->GetExtProperties(groups, keys, values);
    for (size_t g = 0; g < keys.size(); ++g)
        for (size_t k = 0; k < keys[g].size(); ++k)
            if (keys[g][k] == name)
                return k < values[g].size() ? values[g][k] : CString();
    return CString();
}

} // namespace

// Codes from 201 to 211 have a heading of their own; any other code gets the general one.
CString BoreholeInfoGroupName(int layType)
{
    switch (layType) {
    case 201:
        return L"地层信息";
    case 202:
        return L"风化信息";
    case 203:
        return L"水位信息";
    case 204:
        return L"断层带信息";
    case 205:
        return L"破碎带信息";
    case 206:
        return L"裂隙带信息";
    case 207:
        return L"蚀变带信息";
    case 208:
        return L"岩脉信息";
    case 209:
        return L"节理信息";
    case 210:
        return L"集中渗流带信息";
    case 211:
        return L"渗透性等级信息";
    default:
        return L"扩展信息";
    }
}

// Builds a tube of 18 sides from a ring of points around each axis point. The rings lie level at
// the height of their axis point, whatever the direction of the axis. With fewer than two axis
// points it returns false and leaves `out` alone.
bool BuildTubeMesh(GeoMeshData& out, const CGeoPolyline3d& polyline, double radius)
{
    const std::vector<CGeoPoint3d> axis = polyline.controlPoints();
    if (axis.size() < 2)
        return false;
    // 20 degrees in radians, a full turn divided by 18.
    constexpr double a = 0.3490658503988659;
    std::vector<std::vector<CGeoPoint3d>> rings;
    for (const CGeoPoint3d& c : axis) {
        std::vector<CGeoPoint3d> ring;
        for (int k = 0; k <= 18; ++k) {
            // Each ring has 19 entries, and the last one repeats the first. Wrapping 18 to 0 gives
            // exactly the same point, where computing the cosine of a full turn could leave a tiny
            // gap; the loops below can then use k + 1 without wrapping.
            const int kk = k % 18;
            ring.push_back(
                CGeoPoint3d(c.x + radius * std::cos(kk * a), c.y + radius * std::sin(kk * a), c.z));
        }
        rings.push_back(ring);
    }
    std::vector<std::array<CGeoPoint3d, 3>> tris;
    // A disc of 18 triangles at every axis point, so the inner points of a bent axis get one as
    // well as the two ends.
    for (size_t j = 0; j < axis.size(); ++j)
        for (int k = 0; k < 18; ++k)
            tris.push_back({axis[j], rings[j][k], rings[j][k + 1]});
    // Each wall panel between two rings is split along the same diagonal, from rings[j + 1][k] to
    // rings[j][k + 1]. An axis of two points gives 36 disc and 36 wall triangles, 72 in all with
    // 216 points.
    for (size_t j = 0; j + 1 < axis.size(); ++j)
        for (int k = 0; k < 18; ++k) {
            tris.push_back({rings[j][k], rings[j + 1][k], rings[j][k + 1]});
            tris.push_back({rings[j + 1][k], rings[j + 1][k + 1], rings[j][k + 1]});
        }
    out.clear();
    out.points.reserve(tris.size() * 3);
    out.triangles.reserve(tris.size());
    for (size_t t = 0; t < tris.size(); ++t) {
        for (const CGeoPoint3d& p : tris[t])
            out.points.push_back({p.x, p.y, p.z});
        // Triangles share no points: triangle t owns the points 3t to 3t + 2, so t = 2 uses 6, 7
        // and 8.
        const int32_t b = static_cast<int32_t>(3 * t);
        out.triangles.push_back({b, b + 1, b + 2});
    }
    return true;
}

int AppendLayerProperties(GeoModelDb& db, GeoLayerKey key, std::vector<CString>& names,
                          std::vector<CString>& values)
{
    std::vector<CString> n, v;
    db.ReadLayerProperties(key, n, v);
    names.insert(names.end(), n.begin(), n.end());
    values.insert(values.end(), v.begin(), v.end());
    // The total now in `names`, including what the caller had in it before, not the number added.
    return static_cast<int>(names.size());
}

// Stages one entity of a borehole layer mesh, labelled when it is the
// borehole's first; false when a read fails or no mesh class is there.
bool GeoModelLoader::Impl::boreholeMeshEntity(const GeoLayerKey& key, const GeoBorehole& hole,
                                              bool label, const CString& groupName, CString& guid,
                                              CString& code)
{
    GeoMeshData mesh;
    if (!readMesh(key, mesh))
        return false;
    const auto t0 = Clock::now();
    CString name;
    GeoLayerColor appearance;
    appearance.color = 255;
    appearance.transparency = 0.0;
    std::vector<CString> names, values;
    // The reads stop at the first that fails. Their time is booked before the result is tested, so
    // failed reads count too.
    const bool ok = db.ReadLayerObjectKey(key, code, name) && db.ReadLayerColor(key, appearance) &&
                    db.ReadLayerProperties(key, names, values);
    sqlSeconds += since(t0);
    if (!ok)
        return false;
    const auto t1 = Clock::now();
    // The GUID is drawn before the entity is made: where the readers run
    // beside the load's thread the entity comes later.
    guid = host.sink.newGuid();
    std::vector<CString> groups{L"钻孔信息"};
    std::vector<std::vector<CString>> keys{
        {L"钻孔编号", L"钻孔类型", L"大地坐标X(m)", L"大地坐标Y(m)", L"孔口高程(m)"}};
    std::vector<std::vector<CString>> vals{
        {hole.code, hole.type, f3(hole.x), f3(hole.y), f3(hole.z)}};
    // A layer without properties gets no second group, only the borehole's own data.
    if (!names.empty()) {
        groups.push_back(groupName);
        keys.push_back(names);
        vals.push_back(values);
    }
    // A collar that is no finite point gets no label: it would have no
    // place in the model's bounds.
    const bool labelled = label && finite(hole.x, hole.y, hole.z);
    const QnGePoint collar(hole.x, hole.y, hole.z);
    // Copies for the lambda, which may run after this function has returned, when the caller's
    // `hole` and `code` may hold something else or be gone.
    const CString holeCode = hole.code, objectCode = code, objectName = name;
    const bool staged = stageMesh(
        std::move(mesh),
        [this, labelled, holeCode, collar, appearance, guid, objectCode, objectName, groups, keys,
         vals](VyDbEntity* e) {
            // The collar is still in the borehole's own coordinates, as is the mesh, so the label
            // is set before transformBy is called.
            if (labelled)
                e->SetEntLable(holeCode, collar, kLabelColor, true, 2.0, 5, kFont, false, 0.0,
                               VyDbEntity::kLabelMaxScale);
            // Passing through 32 bits keeps a negative colour from being widened with its sign
            // where unsigned long has 64 bits: -1 becomes 0xFFFFFFFF.
            e->SetEntColor(static_cast<unsigned long>(static_cast<uint32_t>(appearance.color)));
            e->setTransparency(GeoTransparencyPercent(appearance.transparency), 1);
            e->transformBy(transform);
            e->SetBaseProperties(guid, objectCode, objectName, objectCode, CString());
            e->SetExtProperties(groups, keys, vals);
        },
        guid, GeoLayers::kBoreholes);
    geometrySeconds += since(t1);
    return staged;
}

// Takes one of two ways. If the database lists borehole layer types, their ready meshes are loaded
// and the method returns. If the list is empty or cannot be read, tubes are built around the
// strata of the borehole table. Tree items are added along the way, and an entity's item carries
// the same GUID as the entity.
void GeoModelLoader::Impl::LoadBoreholes(pugi::xml_node parent)
{
    const CString parentId = attr(parent, "ID");
    useLayer(GeoLayers::kBoreholes);
    pugi::xml_node group = addItem(parent, {{"ID", host.sink.newGuid()},
                                            {"ParentID", parentId},
                                            {"Type", L"Node"},
                                            {"Layer", GeoLayers::kBoreholes},
                                            {"Name", L"钻孔"},
                                            {"IsHide", L"0"}});
    const CString groupId = attr(group, "ID");
    std::vector<GeoLayerType> types;
    const bool listed = db.ReadBoreholeLayerTypes(types);
    const int n = static_cast<int>(types.size());
    if (listed)
        progress(0, n, CString());

    if (listed && n > 0) {
        for (int i = 0; i < n; ++i) {
            // What has been staged and listed so far stays when the user stops.
            if (stopRequested())
                return;
            const GeoLayerType& type = types[static_cast<size_t>(i)];
            pugi::xml_node typeItem = addItem(group, {{"ID", host.sink.newGuid()},
                                                      {"ParentID", groupId},
                                                      {"Type", L"Node"},
                                                      {"Layer", GeoLayers::kBoreholes},
                                                      {"Name", type.name},
                                                      {"IsHide", L"0"}});
            CString text;
            // The text counts finished types while the bar counts the one begun: with n = 4 and i
            // = 1 the text says 25% and the bar stands at 2 of 4.
            text.Format(L"正在读取%ls（%d%%）", type.name.GetString(), i * 100 / n);
            progress(i + 1, n, text);
            // Joints are arranged by joint group first and borehole second, so they have a method
            // of their own.
            if (type.layType == 209) {
                LoadBoreholeJoints(typeItem);
                continue;
            }
            std::vector<CString> names;
            if (!db.ReadLayerNames(type.layType, names))
                continue;
            const CString typeId = attr(typeItem, "ID");
            for (const CString& layName : names) {
                pugi::xml_node holeItem = addItem(typeItem, {{"ID", host.sink.newGuid()},
                                                             {"ParentID", typeId},
                                                             {"Type", L"Node"},
                                                             {"Layer", GeoLayers::kBoreholes},
                                                             {"Name", layName},
                                                             {"IsHide", L"0"}});
                GeoBorehole hole;
                std::vector<GeoLayerKey> keys;
                if (!db.ReadBorehole(layName, hole) ||
                    !db.ReadLayerMeshes(type.layType, layName, keys))
                    continue;
                const CString holeId = attr(holeItem, "ID");
                for (size_t k = 0; k < keys.size(); ++k) {
                    CString guid, code;
                    // A mesh that was not staged gets no item, so the tree names no entity that
                    // was given up here.
                    if (!boreholeMeshEntity(keys[k], hole, k == 0,
                                            BoreholeInfoGroupName(type.layType), guid, code))
                        continue;
                    addItem(holeItem, {{"ID", guid},
                                       {"ParentID", holeId},
                                       {"Type", L"Entity"},
                                       {"Name", code},
                                       {"IsHide", L"0"}});
                }
            }
        }
        // Ends the way with ready meshes, even when none of them could be loaded; the tubes below
        // are no fallback for single failures.
        return;
    }

    // Strata tubes.
    std::vector<GeoBorehole> holes;
    const auto t0 = Clock::now();
    const bool read = db.ReadAllBoreholes(holes);
    sqlSeconds += since(t0);
    if (!read || holes.empty())
        return;
    const int m = static_cast<int>(holes.size());
    progress(0, m, CString());
    // Made in the document rather than under `group`, and put in its place or removed at the end,
    // depending on whether a borehole was listed.
    pugi::xml_node strataGroup = makeItem(doc, {{"ID", host.sink.newGuid()},
                                                {"ParentID", groupId},
                                                {"Type", L"Node"},
                                                {"Layer", GeoLayers::kBoreholes},
                                                {"Name", L"钻孔地层"},
                                                {"IsHide", L"0"}});
    const CString strataId = attr(strataGroup, "ID");
    bool any = false;
    for (int k = 1; k <= m; ++k) {
        // Leaves the loop instead of returning, because the strata group still has to be moved or
        // removed below.
        if (stopRequested())
            break;
        const GeoBorehole& hole = holes[static_cast<size_t>(k - 1)];
        CString text;
        text.Format(L"正在读取钻孔（%d%%）", k * 100 / m);
        progress(k, m, text);
        // A borehole without strata gets neither an item nor an entity.
        if (hole.strata.empty())
            continue;
        std::vector<CGeDataPLine3D> axes(hole.strata.size());
        double top = hole.z;
        for (size_t s = 0; s < hole.strata.size(); ++s) {
            const GeoStratum& st = hole.strata[s];
            // An inclined borehole takes each stratum's piece of its path, between the depths of
            // the stratum's top and bottom: a bottom at 8 with a thickness of 5 gives the piece
            // from 3 to 8.
            if (hole.inclined) {
                hole.GetSubTrajectory(st.bottomDepth - st.thickness, st.bottomDepth, axes[s]);
            } else {
                // In a vertical borehole a stratum starts where the one before it ended, so the
                // strata must come in order of depth; the thickness is not used. With the collar
                // at 100 and bottoms at depths 3 and 8 the pieces run from 100 to 97 and from 97
                // to 92.
                const double bottom = hole.z - st.bottomDepth;
                axes[s].points.append(new CGeDataPoint3D{hole.x, hole.y, top});
                axes[s].points.append(new CGeDataPoint3D{hole.x, hole.y, bottom});
                top = bottom;
            }
        }
        // The coordinates shown as text are those after the transform, whereas the label further
        // down takes the collar before it, since it is set ahead of transformBy.
        QnGePoint collar(hole.x, hole.y, hole.z);
        collar.transformBy(transform);
        const std::vector<CString> infoKeys{L"钻孔编号", L"钻孔类型", L"大地坐标X(m)",
                                            L"大地坐标Y(m)", L"孔口高程(m)"};
        const std::vector<CString> infoValues{hole.code, hole.type, f3(collar.x), f3(collar.y),
                                              f3(collar.z)};
        pugi::xml_node holeItem = addItem(strataGroup, {{"ID", host.sink.newGuid()},
                                                        {"ParentID", strataId},
                                                        {"Type", L"Node"},
                                                        {"Layer", GeoLayers::kBoreholes},
                                                        {"Name", hole.code},
                                                        {"IsHide", L"0"}});
        holeItem.append_attribute("ExtAttribute") =
            geoUtf8(GeoExtAttributeXml(infoKeys, infoValues)).c_str();
        any = true;
        const CString holeId = attr(holeItem, "ID");
        for (size_t s = 0; s < hole.strata.size(); ++s) {
            const GeoStratum& st = hole.strata[s];
            const auto t1 = Clock::now();
            GeoMeshData tube;
            // A path with fewer than two points gives no tube, and the stratum is passed over
            // without a note.
            if (!BuildTubeMesh(tube, geoPolyline(axes[s]), 0.5)) {
                geometrySeconds += since(t1);
                continue;
            }
            // A collar or depth that is no finite number gives a tube
            // without a place: it is left out and named.
            if (!finiteMesh(tube)) {
                geometrySeconds += since(t1);
                noteDamagedMesh(hole.code, st.code.IsEmpty() ? CString(L"未知编号") : st.code);
                continue;
            }
            const CString guid = host.sink.newGuid();
            geometrySeconds += since(t1);
            const auto t2 = Clock::now();
            std::vector<CString> names, values;
            // Only the properties come from the database here; code, name and colour are those of
            // the stratum record.
            AppendLayerProperties(db, {102, st.code, st.name}, names, values);
            sqlSeconds += since(t2);
            const CString code = st.code.IsEmpty() ? CString(L"未知编号") : st.code;
            // The label goes with the first stratum, so a borehole is labelled once however many
            // strata it has.
            const bool labelled = s == 0 && finite(hole.x, hole.y, hole.z);
            const QnGePoint collarPoint(hole.x, hole.y, hole.z);
            const CString holeCode = hole.code, stratumName = st.name;
            const unsigned long colour =
                static_cast<unsigned long>(static_cast<uint32_t>(st.color));
            // The values are captured by copy, as the lambda may run after `hole` and `st` are
            // gone. A tube that cannot be staged gets no tree item.
            if (!stageMesh(
                    std::move(tube),
                    [this, labelled, holeCode, collarPoint, colour, guid, code, stratumName,
                     infoKeys, infoValues, names, values](VyDbEntity* e) {
                        if (labelled)
                            e->SetEntLable(holeCode, collarPoint, kLabelColor, true, 2.0, 5, kFont,
                                           false, 0.0, VyDbEntity::kLabelMaxScale);
                        e->SetEntColor(colour);
                        e->transformBy(transform);
                        e->SetBaseProperties(guid, code, stratumName, code, CString());
                        e->SetExtProperties({L"钻孔信息", L"地层信息"}, {infoKeys, names},
                                            {infoValues, values});
                    },
                    guid, GeoLayers::kBoreholes))
                continue;
            addItem(holeItem, {{"ID", guid},
                               {"ParentID", holeId},
                               {"Type", L"Entity"},
                               {"Name", code},
                               {"IsHide", L"0"}});
        }
    }
    // The group is shown only when at least one borehole was listed in it; otherwise the loose
    // item is taken out of the document again.
    if (any)
        group.append_move(strataGroup);
    else
        doc.remove_child(strataGroup);
}

// Stages the joint meshes of all boreholes first and builds the tree afterwards, since the joint
// group of a mesh is known only from the properties of its finished entity. The tree then runs
// from joint group to borehole to entity.
void GeoModelLoader::Impl::LoadBoreholeJoints(pugi::xml_node typeItem)
{
    std::vector<CString> names;
    if (!db.ReadLayerNames(209, names))
        return;
    // The staged entries of each borehole's joints, by their place in the
    // staged list.
    std::map<CString, std::vector<size_t>> byHole;
    // Places are kept instead of pointers because the entities may not exist yet.
    std::vector<size_t> all;
    for (const CString& layName : names) {
        GeoBorehole hole;
        std::vector<GeoLayerKey> keys;
        if (!db.ReadBorehole(layName, hole) || !db.ReadLayerMeshes(209, layName, keys))
            continue;
        std::vector<size_t> list;
        for (size_t k = 0; k < keys.size(); ++k) {
            CString guid, code;
            if (!boreholeMeshEntity(keys[k], hole, k == 0, L"节理信息", guid, code))
                continue;
            // The mesh staged by the call above is taken to be the last entry, so nothing else may
            // be staged in between. The lock covers reading the size while the list is shared.
            std::lock_guard<std::mutex> lock(stagedMutex);
            list.push_back(staged.size() - 1);
            all.push_back(staged.size() - 1);
        }
        // emplace keeps the first list when a borehole name comes up twice.
        byHole.emplace(layName, list);
    }
    // The joint groups are read off the entities: where these are made
    // later, so are the groups' items.
    auto items = [this, typeItem, names, byHole, all] {
        const CString typeId = attr(typeItem, "ID");
        std::vector<CString> jointGroups;
        for (size_t i : all)
            if (VyDbEntity* e = staged[i].entity) {
                // A joint without a group number adds no group, and so gets no item in the tree.
                const CString g = extValue(e, L"节理组号");
                if (!g.IsEmpty())
                    jointGroups.push_back(g);
            }
        // std::unique drops only neighbouring duplicates, so the sort has to come first; it also
        // gives the groups their order in the tree.
        std::sort(jointGroups.begin(), jointGroups.end());
        jointGroups.erase(std::unique(jointGroups.begin(), jointGroups.end()), jointGroups.end());
        for (const CString& g : jointGroups) {
            pugi::xml_node gItem = addItem(typeItem, {{"ID", host.sink.newGuid()},
                                                      {"ParentID", typeId},
                                                      {"Type", L"Node"},
                                                      {"Layer", GeoLayers::kBoreholes},
                                                      {"Name", g},
                                                      {"IsHide", L"0"}});
            const CString gId = attr(gItem, "ID");
            // Goes through `names` rather than the map, so that boreholes appear in the order the
            // database gave them. Those left out above for a failed read are not in the map.
            for (const CString& layName : names) {
                auto it = byHole.find(layName);
                if (it == byHole.end())
                    continue;
                std::vector<VyDbEntity*> inGroup;
                for (size_t i : it->second)
                    if (VyDbEntity* e = staged[i].entity; e && extValue(e, L"节理组号") == g)
                        inGroup.push_back(e);
                // A borehole gets a node only under the groups it has joints in.
                if (inGroup.empty())
                    continue;
                pugi::xml_node hItem = addItem(gItem, {{"ID", host.sink.newGuid()},
                                                       {"ParentID", gId},
                                                       {"Type", L"Node"},
                                                       {"Layer", GeoLayers::kBoreholes},
                                                       {"Name", layName},
                                                       {"IsHide", L"0"}});
                const CString hId = attr(hItem, "ID");
                for (VyDbEntity* e : inGroup) {
                    CString guid, number, name, show, type;
                    // GUID and shown name are read back from the entity; boreholeMeshEntity set
                    // the shown name to the object's code.
                    e->GetBaseProperties(guid, number, name, show, type);
                    addItem(hItem, {{"ID", guid},
                                    {"ParentID", hId},
                                    {"Type", L"Entity"},
                                    {"Name", show},
                                    {"IsHide", L"0"}});
                }
            }
        }
    };
    // With `beside` set the entities are made later, so the tree step waits in afterMaking;
    // otherwise they are there already and it runs at once. The lambda holds copies of the lists
    // because it may outlive this call.
    if (beside)
        afterMaking.push_back(items);
    else
        items();
}
