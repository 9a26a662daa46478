/*
 * Loads a geological model database into the drawing and returns its classification tree as XML.
 * LoadGeologyModel opens the file, runs readers that fill the tree and stage entities, and commits
 * those entities only if the load was not cancelled and no damage was found. When the host offers
 * a second thread, the readers run there and queue recipes, while the calling thread turns them
 * into entities. GeoMeshPrefetch then reads meshes ahead over a connection of its own. The staged
 * list, guarded by stagedMutex, is where both sides meet.
 */
#include "GeoModelLoader.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <mutex>
#include <sstream>

#include "CGeoPolyline3d.h"
#include "DbHostApplicationServices.h"
#include "GeoLoaderImpl.h"
#include "LocalData.h"
#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "QnGeVector.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "vyplat/Text.h"

namespace {

const wchar_t* const kOpenFailed = L"读取地质模型文件失败！\n可能是文件版本是不匹配。";

// Why a connection found the file damaged, in the user's words.
template <typename Db> CString damageReason(const Db& db)
{
    CString why;
    // The most specific cause is tested first; the database's own error text is the fallback.
    if (!db.RefusedObject().IsEmpty())
        why.Format(L"文件中的“%ls”是视图或触发器，不是数据表", db.RefusedObject().GetString());
    else if (db.TooComplex())
        why = L"文件已损坏或过于复杂（查询超出步数上限）";
    else
        why.Format(L"文件已损坏（%ls）", CString(db.LastError()).GetString());
    return why;
}

// At most this many damaged meshes are named one by one.
constexpr size_t kNamedDamagedMeshes = 20;

// Accepts both kinds of slash, and returns the whole text when there is none.
CString fileName(const CString& path)
{
    const std::wstring s = path.GetString();
    const size_t slash = s.find_last_of(L"/\\");
    return CString(slash == std::wstring::npos ? s : s.substr(slash + 1));
}

CString fmt3(double v)
{
    CString s;
    s.Format(L"%.3f", v);
    return s;
}

} // namespace

std::string geoUtf8(const CString& text) { return vyplat::wideToUtf8(text.GetString()); }

// A null pointer becomes an empty string, so callers can pass library results straight in.
CString geoWide(const char* utf8) { return CString(vyplat::utf8ToWide(utf8 ? utf8 : "")); }

// The result is stored as the text of an attribute in the tree, one XML document inside another.
// That is why it is saved without declaration or indentation. A key without a matching value gets
// an empty KeyVal.
CString GeoExtAttributeXml(const std::vector<CString>& keys, const std::vector<CString>& values)
{
    pugi::xml_document d;
    pugi::xml_node attr = d.append_child("root").append_child("Attribute");
    attr.append_attribute("CUN") = "地层属性";
    for (size_t i = 0; i < keys.size(); ++i) {
        pugi::xml_node p = attr.append_child("Param");
        p.append_attribute("KeyName") = geoUtf8(keys[i]).c_str();
        p.append_attribute("KeyVal") = geoUtf8(i < values.size() ? values[i] : CString()).c_str();
    }
    std::ostringstream out;
    d.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return geoWide(out.str().c_str());
}

Vask::CGeoPolyline3d geoPolyline(const CGeDataPLine3D& line)
{
    Vask::CGeoPolyline3d p;
    DataPLineToGeoSpline(line, p);
    return p;
}

// ---- helpers ----------------------------------------------------------------------------

QnGeMatrix MakeGeoModelTransform(const GeoModelInfo& info)
{
    // Values within 1e-10 of zero are taken as exactly zero, so stored rounding noise does not
    // turn or shift the model slightly.
    auto tiny = [](double v) { return std::fabs(v) <= 1e-10 ? 0.0 : v; };
    QnGeMatrix m1;
    // The base moves the model in x and y only; any shift in height comes from offsetZ.
    m1.setTranslation(QnGeVector(info.baseX, info.baseY, 0.0));
    QnGeMatrix rotation;
    rotation.setToRotation(tiny(info.angle), QnGeVector(0, 0, 1), QnGePoint(0, 0, 0));
    QnGeMatrix move;
    move.setTranslation(QnGeVector(tiny(info.offsetX), tiny(info.offsetY), tiny(info.offsetZ)));
    // Rotation about the origin, then the offset: the second matrix.
    const QnGeMatrix m2 = rotation * move;
    return m1 * m2;
}

// Sorts properties into the groups of the table, with a last group for names the table does not
// know. The three outputs are parallel and are appended to; a group without properties is left
// out.
void GroupLayerProperties(const std::vector<CString>& names, const std::vector<CString>& values,
                          std::vector<CString>& groupNames,
                          std::vector<std::vector<CString>>& groupPropertyNames,
                          std::vector<std::vector<CString>>& groupPropertyValues)
{
    // The order here is the order in which the groups are returned. A name must match exactly,
    // otherwise its property falls into the last group.
    static const std::vector<std::pair<const wchar_t*, std::vector<const wchar_t*>>> kGroups = {
        {L"基本属性", {L"地层编号", L"岩性名称", L"地质时代", L"地质成因"}},
        {L"物理性质指标", {L"含水率", L"湿密度", L"干密度", L"土粒比重", L"饱和度", L"孔隙比"}},
        {L"界限含水率", {L"液限", L"塑限", L"塑性指数", L"液性指数"}},
        {L"固 结", {L"压缩系数", L"压缩模量"}},
    };
    const size_t other = kGroups.size();
    std::vector<std::vector<CString>> n(other + 1), v(other + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        // Starting at the catch-all index also serves as the mark for not found yet: the outer
        // loop runs only while g still equals other, so the first matching group wins.
        size_t g = other;
        for (size_t k = 0; k < other && g == other; ++k)
            for (const wchar_t* name : kGroups[k].second)
                if (names[i] == name) {
                    g = k;
                    break;
                }
        n[g].push_back(names[i]);
        // A values list shorter than the names is filled up with empty strings, which keeps names
        // and values in step.
        v[g].push_back(i < values.size() ? values[i] : CString());
    }
    for (size_t g = 0; g <= other; ++g) {
        if (n[g].empty())
            continue;
        groupNames.push_back(g == other ? CString(L"其他") : CString(kGroups[g].first));
        groupPropertyNames.push_back(n[g]);
        groupPropertyValues.push_back(v[g]);
    }
}

// The label stands at the centre of the bounding box in plan, at the height of the mesh's surface
// there. An empty mesh gives the origin.
QnGePoint MeshLabelPoint(const GeoMeshData& mesh)
{
    if (mesh.points.empty())
        return QnGePoint(0, 0, 0);
    double lo[3] = {mesh.points[0].x, mesh.points[0].y, mesh.points[0].z};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (const CGeDataPoint3D& p : mesh.points) {
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
        lo[2] = std::min(lo[2], p.z), hi[2] = std::max(hi[2], p.z);
    }
    const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    // The highest point where the vertical line through the centre meets a
    // triangle (boundary included).
    bool hit = false;
    double best = 0.0;
    const int n = static_cast<int>(mesh.points.size());
    for (const auto& t : mesh.triangles) {
        // A triangle that names a point outside the list is skipped before it is used as an index.
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        const CGeDataPoint3D& a = mesh.points[static_cast<size_t>(t[0])];
        const CGeDataPoint3D& b = mesh.points[static_cast<size_t>(t[1])];
        const CGeDataPoint3D& c = mesh.points[static_cast<size_t>(t[2])];
        // This is twice the signed area of the triangle seen from above. It is zero for a vertical
        // triangle, which has no single height at the centre and would cause a division by zero
        // below.
        const double d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (d == 0.0)
            continue;
        // The weights of b and c at the centre. For a (0,0), b (4,0), c (0,4) and centre (1,1), d
        // is 16 and both weights are 0.25. With heights 0, 4 and 8, z becomes 0 + 1 + 2 = 3.
        const double u = ((cx - a.x) * (c.y - a.y) - (c.x - a.x) * (cy - a.y)) / d;
        const double v = ((b.x - a.x) * (cy - a.y) - (cx - a.x) * (b.y - a.y)) / d;
        const double eps = 1e-12;
        if (u < -eps || v < -eps || u + v > 1 + eps)
            continue;
        const double z = a.z + u * (b.z - a.z) + v * (c.z - a.z);
        if (!hit || z > best) {
            best = z;
            hit = true;
        }
    }
    // If the vertical line meets no triangle, as in a ring with a hole in the middle, the top of
    // the box is used.
    return QnGePoint(cx, cy, hit ? best : hi[2]);
}

// Turns a stored fraction into whole percent, cutting off the rest: 0.256 gives 25. Values outside
// the range end at 0 or 100.
unsigned short GeoTransparencyPercent(double stored)
{
    const double t = stored * 100.0;
    // Written as a negated comparison so that NaN also gives 0 and never reaches the integer
    // conversion.
    if (!(t > 0.0))
        return 0;
    if (t >= 100.0)
        return 100;
    return static_cast<unsigned short>(t);
}

// Drops whole characters from the end until the ANSI form takes at most bytes - 1, so no character
// is split. With bytes = 8, four characters of two bytes each are cut to three.
CString GeoCutToAnsiBytes(const CString& text, int bytes)
{
    std::wstring s = text.GetString();
    while (!s.empty() && static_cast<int>(vyplat::wideToAnsi(s).size()) > bytes - 1)
        s.pop_back();
    return CString(s);
}

// ---- the load ---------------------------------------------------------------------------

const wchar_t* GeoModelLoader::EmptyTreeXml()
{
    // Serves both as the starting document of a load and as the result of one that was refused or
    // cancelled.
    return L"<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>";
}

GeoModelLoader::GeoModelLoader(LoadHost host) : m_host(host) {}

GeoModelLoader::~GeoModelLoader() = default;

// Frees the staged entities on every way out that did not commit them, early returns included.
GeoModelLoader::Impl::~Impl() { discard(); }

pugi::xml_node GeoModelLoader::Impl::root() { return doc.child("root"); }

pugi::xml_node
GeoModelLoader::Impl::addItem(pugi::xml_node parent,
                              std::initializer_list<std::pair<const char*, CString>> attrs)
{
    pugi::xml_node item = parent.append_child("Item");
    for (const auto& a : attrs)
        item.append_attribute(a.first) = geoUtf8(a.second).c_str();
    return item;
}

// An attribute that is not there reads as an empty string.
CString GeoModelLoader::Impl::attr(pugi::xml_node node, const char* name)
{
    return geoWide(node.attribute(name).value());
}

// The position at refers to the key list last given to the prefetch. Without it, or without a
// second connection, the mesh is read on the main one. A damaged mesh is only noted here, so one
// bad mesh does not end the load.
bool GeoModelLoader::Impl::readMesh(const GeoLayerKey& key, GeoMeshData& mesh, const size_t* at)
{
    const auto t = Clock::now();
    bool damaged = false, ok = false;
    if (at && prefetch.isOpen()) {
        ok = prefetch.take(*at, key, db, mesh, damaged);
    } else {
        ok = db.ReadLayerMesh(key, mesh);
        damaged = db.LastMeshDamaged();
    }
    sqlSeconds += since(t);
    if (damaged)
        noteDamagedMesh(key.layName, key.meshName);
    return ok;
}

// ---- the second reader of meshes ----------------------------------------------------

GeoMeshPrefetch::~GeoMeshPrefetch() { close(); }

// The thread must have ended before its connection is closed, so finish comes first.
void GeoMeshPrefetch::close()
{
    finish();
    m_db.Close();
    m_open = false;
}

// A failed open is not fatal: start then does nothing, and the meshes are read on the main
// connection.
bool GeoMeshPrefetch::open(const CString& path, int64_t stepBudget)
{
    m_db.SetStepBudget(stepBudget);
    m_open = m_db.Open(path);
    return m_open;
}

// Ends the previous run first, because the keys and slots are replaced here without the lock. With
// fewer than two keys there is nothing to read ahead; the slots stay empty and take reads
// directly.
void GeoMeshPrefetch::start(const std::vector<GeoLayerKey>& keys)
{
    finish();
    if (!m_open || keys.size() < 2)
        return;
    m_keys = keys;
    m_slots.assign(keys.size(), Slot());
    // finish leaves the stop flag set, so it has to be cleared before the new thread starts.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

// Runs on the prefetch thread. Slot states are 0 for untouched, 1 for claimed by take, 2 for being
// read here and 3 for ready. The lock covers only the state changes and never the query, so take
// is not held up by a read of another mesh.
void GeoMeshPrefetch::run()
{
    for (;;) {
        size_t i = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            while (i < m_slots.size() && (m_slots[i].state != 0 || m_keys[i].meshName.IsEmpty()))
                ++i;
            if (m_stop || i == m_slots.size())
                return;
            // Claiming the slot under the lock keeps take from reading the same mesh a second time
            // on the other connection.
            m_slots[i].state = 2;
        }
        GeoMeshData mesh;
        const bool ok = m_db.ReadLayerMesh(m_keys[i], mesh);
        const bool damaged = m_db.LastMeshDamaged();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Slot& slot = m_slots[i];
            slot.mesh = std::move(mesh);
            slot.ok = ok;
            slot.damaged = damaged;
            slot.state = 3;
        }
        m_ready.notify_all();
        // A damaged file is refused whole: reading on is of no use.
        if (m_db.IsDamaged())
            return;
    }
}

// Runs on the reader's thread. It reads the mesh itself if the prefetch has not begun it, and
// otherwise waits for the result and moves it out.
bool GeoMeshPrefetch::take(size_t i, const GeoLayerKey& key, GeoModelDb& db, GeoMeshData& mesh,
                           bool& damaged)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Not in the run, or nobody took it yet: read here. (A key is taken
    // once: the reader never asks for one twice.)
    if (i >= m_slots.size() || m_slots[i].state <= 1) {
        // State 1 makes run pass over this key.
        if (i < m_slots.size())
            m_slots[i].state = 1;
        // Released before the query, so that the prefetch thread can claim and deliver other
        // meshes meanwhile.
        lock.unlock();
        const bool ok = db.ReadLayerMesh(key, mesh);
        damaged = db.LastMeshDamaged();
        return ok;
    }
    // The slot is at 2 or 3 here. run sets 3 even when its read failed, and ok and damaged carry
    // the outcome.
    m_ready.wait(lock, [&] { return m_slots[i].state == 3; });
    Slot& slot = m_slots[i];
    mesh = std::move(slot.mesh);
    slot.mesh = GeoMeshData();
    damaged = slot.damaged;
    return slot.ok;
}

// The flag is looked at between meshes, so the join may wait for one read to end. Keys and slots
// are cleared only afterwards, because the thread uses them until then.
void GeoMeshPrefetch::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    m_slots.clear();
    m_keys.clear();
}

void GeoModelLoader::Impl::noteDamagedMesh(const CString& layName, const CString& meshName)
{
    damagedMeshes.push_back(layName + L" / " + meshName);
}

// The caller owns the entity it gets. Null means that the sink could not make one, which is
// counted in the report instead of being raised as an error.
VyDbEntity* GeoModelLoader::Impl::makeTriMesh(const GeoMeshData& mesh)
{
    VyDbEntity* e = host.sink.make(mesh);
    if (!e)
        countMissing(L"VySpTriMesh");
    return e;
}

// Locked because the reading thread and the making thread can both come here. The caller must not
// already hold stagedMutex.
void GeoModelLoader::Impl::countMissing(const wchar_t* className)
{
    std::lock_guard<std::mutex> lock(stagedMutex);
    ++report.missingClasses[className];
}

// Once set, the stop stays set and the host is not asked again.
bool GeoModelLoader::Impl::stopRequested()
{
    stopped = stopped || host.context.cancelRequested();
    return stopped;
}

// Without a second thread the entity is made and dressed at once. With one, only a recipe is
// queued, so true means accepted, not made. dress may run later and on the other thread, so it
// must hold its own copies of what it needs.
bool GeoModelLoader::Impl::stageMesh(GeoMeshData&& mesh, std::function<void(VyDbEntity*)> dress,
                                     const CString& guid, const CString& layer)
{
    if (!beside) {
        VyDbEntity* e = makeTriMesh(mesh);
        if (!e)
            return false;
        dress(e);
        stage(e, guid, layer, 0);
        return true;
    }
    // The shape library makes no entity of a mesh without triangles (a read
    // mesh's triangles all name its points).
    if (!meshClass || mesh.triangles.empty()) {
        countMissing(L"VySpTriMesh");
        return false;
    }
    // std::function needs a closure that can be copied. The shared pointer lets such copies refer
    // to one mesh instead of duplicating its points, and lets the recipe empty it after use.
    auto kept = std::make_shared<GeoMeshData>(std::move(mesh));
    stageMade(
        [this, kept, dress]() -> VyDbEntity* {
            VyDbEntity* e = makeTriMesh(*kept);
            // The records go as soon as the entity holds its own copy.
            kept->clear();
            if (e)
                dress(e);
            return e;
        },
        guid, layer, 0);
    return true;
}

// The order of the calls is the order of the staged list, whether entities are made now or later.
// When made now, a null entity adds no entry; when made later, the entry stays and commit passes
// over it.
void GeoModelLoader::Impl::stageMade(std::function<VyDbEntity*()> make, const CString& guid,
                                     const CString& layer, int kind)
{
    Staged s;
    s.guid = guid;
    s.layer = layer;
    s.kind = kind;
    if (!beside) {
        s.entity = make();
        if (s.entity)
            staged.push_back(s);
        return;
    }
    s.make = std::move(make);
    std::lock_guard<std::mutex> lock(stagedMutex);
    staged.push_back(std::move(s));
}

// Continues at the entry numbered made and returns once it has caught up with the readers. A time
// limit is tested after an entry, so each call with work waiting makes at least one. A negative
// limit means going on to the end of the list.
void GeoModelLoader::Impl::makeStaged(double seconds)
{
    const auto start = Clock::now();
    for (;;) {
        std::function<VyDbEntity*()> make;
        {
            std::lock_guard<std::mutex> lock(stagedMutex);
            if (made >= staged.size())
                return;
            make = std::move(staged[made].make);
        }
        // Called without the lock, so the readers can go on staging. It is also necessary because
        // a recipe may reach countMissing, which takes the same mutex.
        VyDbEntity* e = make ? make() : nullptr;
        {
            // The vector may grow (and move its entries) meanwhile.
            std::lock_guard<std::mutex> lock(stagedMutex);
            Staged& s = staged[made];
            // An entry staged without a recipe already has its entity, which must not be
            // overwritten with null.
            if (make)
                s.entity = e;
            ++made;
        }
        if (seconds >= 0.0 && since(start) >= seconds)
            return;
    }
}

// Adds the entry without taking stagedMutex, so no other thread may be staging or making at the
// same time. The list owns the entity from here until commit or discard.
void GeoModelLoader::Impl::stage(VyDbEntity* entity, const CString& guid, const CString& layer,
                                 int kind, bool listed)
{
    Staged s;
    s.entity = entity;
    s.guid = guid;
    s.layer = layer;
    s.kind = kind;
    s.listed = listed;
    staged.push_back(s);
}

// Until commit hands them over, the entities belong to the staged list and are deleted with it.
// The counter goes back to 0 so that it fits the emptied list.
void GeoModelLoader::Impl::discard()
{
    for (Staged& s : staged)
        delete s.entity;
    staged.clear();
    made = 0;
}

// Adds the staged entities to the drawing, then the colour map, sampling text and route lines, and
// finally refines the new entities. An entity that cannot be added is dropped without failing the
// load.
void GeoModelLoader::Impl::commit(std::vector<DbObjectId>& newIds)
{
    const auto t = Clock::now();
    VyDbDatabase* database = host.sink.database();
    std::map<CString, DbObjectId> layerIds;
    // The listed layers are created before any entity, so a layer exists even if nothing ends up
    // on it.
    for (const CString& name : layers)
        layerIds[name] = GetOrCreateLayer(database, name);
    std::vector<DbObjectId> listed;
    for (Staged& s : staged) {
        // An entry whose entity could not be made adds nothing.
        if (!s.entity)
            continue;
        // The window may turn its event loop between entities.
        host.context.breathe();
        // Catches an entity whose layer was not in the list; it is created once and then
        // remembered.
        if (!layerIds.count(s.layer))
            layerIds[s.layer] = GetOrCreateLayer(database, s.layer);
        VyDbEntity* e = s.entity;
        e->setLayer(layerIds[s.layer], 1, false);
        DbObjectId id;
        if (!database || database->addWqDbEntity(id, e) != Ncad::eOk) {
            // The database did not take the entity, so it is still owned here.
            delete e;
            s.entity = nullptr;
            continue;
        }
        CString guid = s.guid;
        // The sink may replace the identifier through the reference. The new one is written back
        // while the entity is still open, before close.
        host.sink.registerGuid(id, guid);
        if (guid != s.guid)
            e->SetEntGUID(guid);
        e->close();
        s.entity = nullptr; // the database owns it now
        ++report.entitiesByLayer[s.layer];
        if (s.kind == 0)
            ++report.meshEntities;
        else if (s.kind == 1)
            ++report.inflowPoints;
        else
            ++report.chambers;
        // Only entities marked as listed are returned to the caller and refined below; the others
        // are in the drawing and in the counts all the same.
        if (s.listed)
            listed.push_back(id);
    }
    staged.clear();
    newIds.insert(newIds.end(), listed.begin(), listed.end());
    if (rockGradeMapDue)
        BuildRockGradeColorMap(database, report.rockGradeColors);
    if (samplingChanged)
        host.sink.setNamedText(samplingText, L"QnTavrel", L"Sampling");
    for (const auto& r : routes) {
        host.port<GeologyPort>().importRouteLine(r.first, r.second);
        ++report.routeLines;
    }
    // The time is taken before the refining, which is therefore not part of commitSeconds.
    report.commitSeconds += since(t);
    // Normals of every new entity are refined once all are in.
    const int n = static_cast<int>(listed.size());
    if (n > 0) {
        progress(0, n, CString());
        for (int i = 1; i <= n; ++i) {
            CString text;
            // Whole percent, rounded down: entity 3 of 8 shows 37.
            text.Format(L"正在细腻化处理（%d%%）", i * 100 / n);
            progress(i, n, text);
            host.sink.refineEntity(listed[static_cast<size_t>(i - 1)]);
        }
    }
}

// Returns the tree, or the empty tree when the load is refused or cancelled; newIds is then
// unchanged. The report tells the cases apart through error, cancelled and ok.
CString GeoModelLoader::LoadGeologyModel(const CString& path, std::vector<DbObjectId>& newIds)
{
    m_report = GeoLoadReport();
    const CString empty = EmptyTreeXml();
    Impl impl(m_host, m_report);
    if (!impl.doc.load_string(geoUtf8(empty).c_str()))
        return empty;
    // The common way out for a file that cannot be loaded: it stores the reason, shows it, ends
    // the progress display and hands back the empty tree.
    auto refuse = [&](const CString& what) {
        CString text;
        text.Format(L"%ls\n%ls：%ls", kOpenFailed, fileName(path).GetString(), what.GetString());
        m_report.error = text;
        m_host.context.message(text, L"错误");
        m_host.context.progress(-1, 0, CString());
        return empty;
    };
    const auto tOpen = Impl::Clock::now();
    impl.db.SetStepBudget(m_host.context.sqlStepBudget());
    if (!impl.db.Open(path)) {
        // Say why: no file, no database, no version table or a version
        // outside the accepted range.
        CLocalData probe;
        if (probe.OpenDB(path) != LocalDB::eOk)
            return refuse(L"无法打开文件");
        probe.SetStepBudget(m_host.context.sqlStepBudget());
        if (!probe.HasTable(L"DbVer")) {
            if (probe.IsDamaged())
                return refuse(L"文件不是地质模型数据库或已损坏");
            // A view or trigger of that name is no version table.
            RESLOC other;
            if (probe.SelectSQL(L"select name from sqlite_master where type <> 'table' and "
                                L"name = ? collate nocase",
                                {LocalSqlValue(L"DbVer")}, &other) == LocalDB::eOk &&
                other.GetRecordCount() > 0) {
                CString why;
                why.Format(L"文件中的“%ls”是视图或触发器，不是数据表",
                           other._str(0, 0).GetString());
                return refuse(why);
            }
            return refuse(L"缺少数据表 DbVer");
        }
        RESLOC rows;
        if (probe.SelectSQL(L"select CurVer from DbVer where SoftVer is not null", {}, &rows) !=
            LocalDB::eOk)
            return refuse(probe.IsDamaged() ? damageReason(probe)
                                            : CString(L"数据表 DbVer 中没有唯一的模型版本"));
        if (rows.GetRecordCount() != 1)
            return refuse(L"数据表 DbVer 中没有唯一的模型版本");
        // The table and its single version row are both there, so the version number itself is
        // given as the reason.
        CString why;
        why.Format(L"模型版本 %.3f 不受支持（可读版本为 0 到 1.215）", rows._dabl(0, 0));
        return refuse(why);
    }
    pugi::xml_node root = impl.root();
    GeoModelInfo info;
    CString projectName; // set in the program only once the model is in
    // Both branches below name the root through this, so it has the same attributes with or
    // without a project record.
    auto nameRoot = [&](const CString& name) {
        root.append_attribute("ID") = geoUtf8(m_host.sink.newGuid()).c_str();
        root.append_attribute("Type") = "Node";
        root.append_attribute("Number") = "";
        root.append_attribute("Name") = geoUtf8(name).c_str();
        root.append_attribute("IsHide") = "0";
    };
    if (impl.db.ReadModelInfo(info)) {
        // The project code is preferred, then the model name, then a fixed text for an unknown
        // project.
        CString project = !info.projectCode.IsEmpty() ? info.projectCode
                          : !info.modelName.IsEmpty() ? info.modelName
                                                      : CString(L"未知工程");
        nameRoot(project);
        root.append_attribute("ExtAttribute") =
            geoUtf8(GeoExtAttributeXml({L"坐标系名称", L"工程最大高程(m)", L"工程最小高程(m)",
                                        L"工程X基坐标", L"工程Y基坐标", L"对应勘察工程编号"},
                                       {info.coordName, fmt3(info.maxZ), fmt3(info.minZ),
                                        fmt3(info.baseX), fmt3(info.baseY), info.projectCode}))
                .c_str();
        impl.transform = MakeGeoModelTransform(info);
        projectName = project;
    } else {
        // Without its project record the model keeps the identity transform
        // and names no project, but it still stands as one item: a root
        // without ID and name would spread its groups over the top of the
        // classification tree, where only the first is saved and unloaded.
        nameRoot(L"未知工程");
    }
    impl.sqlSeconds += Impl::since(tOpen);

    // Asked here, on the calling thread, and captured by value, so the readers need not turn to
    // the host for it. Chambers are off unless the setting is there and not zero.
    const bool chambers = m_host.context.configInt(L"SPECIAL", L"construction", 0) != 0;
    // Runs either on the second thread or directly. Between the steps it tests the stopped flag
    // instead of calling stopRequested, which would ask the host from the wrong thread.
    auto readers = [&impl, &root, chambers] {
        impl.LoadSurveyModel(root);
        for (const wchar_t* model : {GeoLayers::kEngineering, GeoLayers::kHydro,
                                     GeoLayers::kRockClass, GeoLayers::kStructure})
            if (!impl.stopped)
                impl.LoadGeologyBodies(model);
        if (impl.stopped)
            return;
        if (chambers)
            impl.LoadChambers(GeoLayers::kChambers);
        impl.LoadSampleIndicators();
        impl.LoadRouteLines();
    };
    if (m_host.context.offersThreadBeside()) {
        // The readers run beside this thread, which makes the entities of
        // what they read as it comes and keeps the program's window turning
        // meanwhile. What they would ask of the host here is asked first.
        impl.beside = true;
        // A single triangle is made and thrown away just to learn whether the sink can make
        // meshes. stageMesh needs the answer when it queues a recipe, before any real entity
        // exists. The inflow point below is tried for the same purpose.
        GeoMeshData probe;
        probe.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        probe.triangles = {{0, 1, 2}};
        VyDbEntity* mesh = m_host.sink.make(probe);
        impl.meshClass = mesh != nullptr;
        delete mesh;
        VyDbEntity* inflow =
            m_host.sink.make(InflowPointRecord{QnGePoint(0, 0, 0), 0.5, CString()});
        impl.inflowClass = inflow != nullptr;
        delete inflow;
        impl.structureLabelSize = m_host.context.configInt(L"STRUCURE", L"sLableSize", 15);
        // The bodies' meshes are read on two connections side by side.
        impl.prefetch.open(path, m_host.context.sqlStepBudget());
        impl.storedSampling = m_host.sink.namedText(L"QnTavrel", L"Sampling");
        // The load can stop from here on.
        impl.stopRequested();
        // Entities are made in short slices while the readers run, so the window gets its turn in
        // between.
        m_host.context.runBeside(readers, [&impl] { impl.makeStaged(Impl::kMakingSlice); });
        // The readers have ended; what they left in the queue is made now, without a time limit.
        // The afterMaking steps come next because they may count on every recipe having been run.
        impl.makeStaged(-1.0);
        for (const auto& after : impl.afterMaking)
            after();
    } else {
        readers();
    }
    // Tested before anything is committed, so a cancelled load leaves no entity in the drawing.
    if (impl.stopRequested()) {
        // The user stopped the load: nothing of it stays.
        impl.discard();
        impl.db.Close();
        impl.prefetch.close();
        m_report.cancelled = true;
        m_host.context.progress(-1, 0, CString());
        return empty;
    }

    // Either connection may have come upon the damage; the main one is asked first, and its reason
    // is the one shown.
    const GeoModelDb* damaged = impl.db.IsDamaged() ? &impl.db : impl.prefetch.damagedConnection();
    if (damaged) {
        const CString why = damageReason(*damaged);
        // The reason was copied into why beforehand, so the connections can be closed before
        // refuse shows it.
        impl.discard();
        impl.db.Close();
        impl.prefetch.close();
        return refuse(why);
    }
    impl.db.Close();
    impl.prefetch.close();
    // The name is empty when the model had no project record, and the program then keeps the name
    // it has.
    if (!projectName.IsEmpty())
        m_host.port<GeologyPort>().setProjectName(projectName);
    if (impl.chambersOn)
        impl.writeConstructionDb();
    impl.commit(newIds);
    // The rest of the model is in; the meshes left out are named once.
    if (!impl.damagedMeshes.empty()) {
        m_report.damagedMeshes = impl.damagedMeshes;
        CString list;
        // With 25 damaged meshes the message names 20 and then gives the total of 25, while the
        // report keeps all of them.
        for (size_t i = 0; i < impl.damagedMeshes.size() && i < kNamedDamagedMeshes; ++i)
            list += L"\n" + impl.damagedMeshes[i];
        if (impl.damagedMeshes.size() > kNamedDamagedMeshes) {
            CString more;
            more.Format(L"\n……等共 %d 个", static_cast<int>(impl.damagedMeshes.size()));
            list += more;
        }
        CString text;
        text.Format(
            L"地质模型文件 %ls 中以下网格的数据已损坏（顶点编号越界或坐标无效），未加载：%ls",
            fileName(path).GetString(), list.GetString());
        m_host.context.message(text, L"警告");
    }
    m_report.sqlSeconds = impl.sqlSeconds;
    m_report.geometrySeconds = impl.geometrySeconds;
    // Set only on this path, after the commit. Damaged meshes that were left out do not count
    // against it.
    m_report.ok = true;
    std::ostringstream out;
    // Written by hand because the save below leaves out the library's own declaration.
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    impl.doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    m_host.context.progress(-1, 0, CString());
    return geoWide(out.str().c_str());
}
