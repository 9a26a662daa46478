// The program's IFC engine: the exchange-file reader, the schema table and
// the triangulation behind the engine interface; subtractions go through
// the geometry kernel's booleans.
#include "IfcEngine.h"
#include "IfcSchemaTable.h"
#include "IfcTessellate.h"

#include <CGeoMeshTrangular3d.h>
#include <CGeoPoint3d.h>

#include <algorithm>
#include <map>
#include <omp.h>
#include <unordered_map>
#include <unordered_set>

namespace orvista::ifc {

IfcSchema SchemaForFileSchema(const std::string& s, bool present)
{
    if (!present)
        return IfcSchema::Ifc2x3;
    auto begins = [&s](const char* p) { return s.rfind(p, 0) == 0; };
    for (const char* p : {"IFC2x3", "IFC2X3", "IFC2x2", "IFC2X2", "IFC2x_", "IFC2X_", "IFC20"})
        if (begins(p))
            return IfcSchema::Ifc2x3;
    if (begins("IFC4x") || begins("IFC4X"))
        return IfcSchema::Ifc4x;
    for (const char* p : {"IFC4", "IFC2x4", "IFC2X4"})
        if (begins(p))
            return IfcSchema::Ifc4;
    return IfcSchema::None;
}

const char* SchemaFileName(IfcSchema schema)
{
    switch (schema) {
    case IfcSchema::Ifc2x3:
        return "IFC2X3_TC1.exp";
    case IfcSchema::Ifc4:
        return "IFC4_ADD2.exp";
    case IfcSchema::Ifc4x:
        return "IFC4X1.exp";
    default:
        return "";
    }
}

std::vector<Instance> Instances(const StepValue* value)
{
    std::vector<Instance> out;
    if (!value)
        return out;
    const StepValue& v = value->plain();
    if (v.kind == StepValue::Ref)
        out.push_back(v.ref);
    else if (v.kind == StepValue::List)
        for (const StepValue& e : v.list)
            if (e.plain().kind == StepValue::Ref)
                out.push_back(e.plain().ref);
    return out;
}

Instance Ref(const StepValue* value)
{
    return value && value->plain().kind == StepValue::Ref ? value->plain().ref : 0;
}

std::wstring WideText(const StepValue* value)
{
    if (!value || value->plain().kind != StepValue::String)
        return std::wstring();
    const std::string& s = value->plain().text;
    std::wstring out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t len = 1;
        if (c >= 0xF0 && i + 3 < s.size()) {
            cp = (c & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 |
                 (s[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = (c & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = (c & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu);
            len = 2;
        }
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}

bool Number(const StepValue* value, double& out)
{
    if (!value || !value->plain().isNumber())
        return false;
    out = value->plain().number;
    return true;
}

bool IsBodyRepresentation(IfcEngine& engine, Instance rep)
{
    const StepValue* id = engine.attribute(rep, "RepresentationIdentifier");
    const StepValue* type = engine.attribute(rep, "RepresentationType");
    if (!id || id->plain().kind != StepValue::String)
        return false;
    const std::string& i = id->plain().text;
    if (i != "Body" && i != "Mesh" && i != "Facetation")
        return false;
    return !type || type->plain().text != "BoundingBox";
}

std::vector<Instance> BodyRepresentations(IfcEngine& engine, Instance product)
{
    std::vector<Instance> out;
    const Instance shape = Ref(engine.attribute(product, "Representation"));
    for (Instance rep : Instances(engine.attribute(shape, "Representations")))
        if (IsBodyRepresentation(engine, rep))
            out.push_back(rep);
    return out;
}

namespace {

const std::vector<Instance> kNone;

// Runs the kernel's parallel loops on the calling thread alone while it
// lives: an opening's meshes are a few dozen triangles, and waking a team
// of threads for each costs far more than the work (most of all on a busy
// machine).
class SerialKernel {
public:
    SerialKernel() : m_threads(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~SerialKernel() { omp_set_num_threads(m_threads); }
    SerialKernel(const SerialKernel&) = delete;
    SerialKernel& operator=(const SerialKernel&) = delete;

private:
    int m_threads;
};

enum class KernelOp { Difference, Union, Intersection };

// The kernel's boolean of two closed meshes into the first; false (the
// first unchanged) when a mesh is refused or the boolean fails. A result
// with nothing left answers `empty` and leaves the first unchanged.
bool KernelBoolean(ItemMesh& leaf, const ItemMesh& other, KernelOp op, bool& empty)
{
    empty = false;
    if (leaf.triangles.empty() || other.triangles.empty())
        return false;
    const SerialKernel serial;
    auto toSolid = [](const ItemMesh& m, Vask::CGeoMeshTinSolid3d& solid) {
        std::vector<Vask::CGeoPoint3d> pts;
        for (size_t i = 0; i + 2 < m.points.size(); i += 3)
            pts.emplace_back(m.points[i], m.points[i + 1], m.points[i + 2]);
        std::vector<int> idx;
        for (const auto& t : m.triangles)
            idx.insert(idx.end(), {int(t[0]), int(t[1]), int(t[2])});
        return solid.set(pts, idx, true);
    };
    Vask::CGeoMeshTinSolid3d a, b;
    if (!toSolid(leaf, a) || !toSolid(other, b))
        return false;
    const bool done = op == KernelOp::Difference ? a.differenceWith(b)
                      : op == KernelOp::Union    ? a.unionWith(b)
                                                 : a.intersectionWith(b);
    if (!done)
        return false;
    std::vector<double> coords;
    std::vector<uint64_t> idx;
    a.toArrays(coords, idx, true);
    if (idx.empty()) {
        empty = true;
        return false;
    }
    leaf.points = std::move(coords);
    leaf.triangles.clear();
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        leaf.triangles.push_back({uint32_t(idx[i]), uint32_t(idx[i + 1]), uint32_t(idx[i + 2])});
    leaf.cut = true;
    return true;
}

} // namespace

bool SubtractExact(ItemMesh& leaf, const ItemMesh& cutter)
{
    bool empty = false;
    return KernelBoolean(leaf, cutter, KernelOp::Difference, empty);
}

namespace {

// The common cuts (a convex cutter: a box or prism of an opening, a
// half-space) in doubles; the rest, and what that cannot settle, exactly.
bool KernelDifference(ItemMesh& leaf, const ItemMesh& cutter)
{
    if (SubtractConvex(leaf, cutter) != CutOutcome::Failed)
        return true;
    return SubtractExact(leaf, cutter);
}

bool KernelCombine(ItemMesh& mesh, const ItemMesh& other, SetOperation op)
{
    bool empty = false;
    if (KernelBoolean(mesh, other,
                      op == SetOperation::Union ? KernelOp::Union : KernelOp::Intersection, empty))
        return true;
    if (!empty)
        return false;
    mesh.points.clear();
    mesh.triangles.clear();
    return true;
}

bool SubtractFromLeaves(ItemMesh& mesh, const ItemMesh& cutter)
{
    bool ok = true;
    if (!mesh.triangles.empty())
        ok = KernelDifference(mesh, cutter);
    for (ItemMesh& child : mesh.children)
        ok = SubtractFromLeaves(child, cutter) && ok;
    return ok;
}

// A polygonal half-space: as drawn in doubles, widened where the exact
// boolean takes it.
bool SubtractBoundedFromLeaves(ItemMesh& mesh, const ItemMesh& asDrawn, const ItemMesh& widened)
{
    bool ok = true;
    if (!mesh.triangles.empty() && SubtractConvex(mesh, asDrawn) == CutOutcome::Failed)
        ok = SubtractExact(mesh, widened);
    for (ItemMesh& child : mesh.children)
        ok = SubtractBoundedFromLeaves(child, asDrawn, widened) && ok;
    return ok;
}

class StepEngine : public IfcEngine {
public:
    bool open(const std::string& fsPath, std::string& error) override
    {
        close();
        return m_file.open(fsPath, error);
    }
    bool openText(std::string text, std::string& error) override
    {
        close();
        return m_file.openText(std::move(text), error);
    }
    std::string fileSchema(bool& present) const override
    {
        present = !m_file.fileSchema().empty();
        return m_file.fileSchema();
    }
    bool useSchema(IfcSchema schema) override
    {
        if (schema == IfcSchema::None)
            return false;
        m_schema = schema;
        m_extents.clear();
        m_inverse.clear();
        std::vector<std::vector<Instance>> byType;
        for (Instance i : m_file.instances()) {
            const uint32_t type = m_file.typeId(i);
            if (type >= byType.size())
                byType.resize(size_t(type) + 1);
            byType[type].push_back(i);
        }
        for (std::vector<Instance>& list : byType)
            if (!list.empty())
                m_extents[m_file.typeName(list.front())] = std::move(list);
        findLooseProducts();
        auto relate = [&](const char* relation, const char* target, const char* inverse,
                          size_t index) {
            for (Instance r : extent(relation))
                for (Instance t : Instances(m_file.argument(r, index)))
                    m_inverse[inverse][t].push_back(r);
            (void)target;
        };
        relate("IFCRELAGGREGATES", "RelatingObject", "IsDecomposedBy", 4);
        relate("IFCRELCONTAINEDINSPATIALSTRUCTURE", "RelatingStructure", "ContainsElements", 5);
        relate("IFCSTYLEDITEM", "Item", "StyledByItem", 0);
        relate("IFCRELASSOCIATESMATERIAL", "RelatedObjects", "HasAssociations", 4);
        relate("IFCMATERIALDEFINITIONREPRESENTATION", "RepresentedMaterial", "HasRepresentation",
               3);
        relate("IFCRELVOIDSELEMENT", "RelatingBuildingElement", "HasOpenings", 4);
        m_tess = std::make_unique<Tessellator>(m_file, schema);
        m_tess->log = [this](const std::string& line) { note(line); };
        m_tess->subtract = &SubtractFromLeaves;
        m_tess->subtractBounded = &SubtractBoundedFromLeaves;
        m_tess->combine = &KernelCombine;
        return true;
    }
    void close() override
    {
        m_tess.reset();
        m_extents.clear();
        m_inverse.clear();
        m_attrIndex.clear();
        m_file = StepFile();
        m_offset[0] = m_offset[1] = m_offset[2] = 0;
    }

    std::vector<std::string> subtypes(const std::string& entity) const override
    {
        std::vector<std::string> out;
        for (const SchemaEntity& e : SchemaEntities())
            if (e.parent && entity == e.parent)
                out.emplace_back(e.name);
        if (entity == "IFCPRODUCT")
            out.insert(out.end(), m_looseProducts.begin(), m_looseProducts.end());
        return out;
    }
    const std::vector<Instance>& extent(const std::string& entity) const override
    {
        auto it = m_extents.find(entity);
        return it == m_extents.end() ? kNone : it->second;
    }
    const std::string& entityName(Instance instance) const override
    {
        return m_file.typeName(instance);
    }
    bool isKindOf(Instance instance, const std::string& entity) const override
    {
        std::string type = m_file.typeName(instance);
        for (int guard = 0; !type.empty() && guard < 32; ++guard) {
            if (type == entity)
                return true;
            type = isLooseProduct(type) ? std::string("IFCPRODUCT") : ParentEntity(type);
        }
        return false;
    }
    const StepValue* attribute(Instance instance, const char* name) override
    {
        // The attribute's place by the entity and the name, found in the
        // table once for each pair.
        const uint32_t type = m_file.typeId(instance);
        if (type >= m_attrIndex.size())
            m_attrIndex.resize(size_t(type) + 1);
        std::vector<std::pair<std::string, int>>& known = m_attrIndex[type];
        int index = -2;
        for (const auto& k : known)
            if (k.first == name) {
                index = k.second;
                break;
            }
        if (index == -2) {
            // A type the table does not hold answers as its nearest known
            // ancestor would: products and relations of later schemas.
            const std::string& typeName = m_file.typeName(instance);
            index = AttributeIndex(isLooseProduct(typeName) ? std::string("IFCPRODUCT") : typeName,
                                   name);
            known.emplace_back(name, index);
        }
        if (index < 0)
            return nullptr;
        const StepValue* v = m_file.argument(instance, size_t(index));
        return v && !v->isNull() ? v : nullptr;
    }
    const std::vector<Instance>& inverse(Instance instance, const char* name) const override
    {
        auto it = m_inverse.find(name);
        if (it == m_inverse.end())
            return kNone;
        auto jt = it->second.find(instance);
        return jt == it->second.end() ? kNone : jt->second;
    }

    void setCircleSegments(int segments) override
    {
        if (m_tess)
            m_tess->setCircleSegments(segments);
    }
    void setVertexOffset(double x, double y, double z) override
    {
        m_offset[0] = x;
        m_offset[1] = y;
        m_offset[2] = z;
    }
    bool placementTranslation(Instance product, double out[3]) override
    {
        Affine at;
        if (!m_tess || !m_tess->placement(Ref(attribute(product, "ObjectPlacement")), at))
            return false;
        for (int i = 0; i < 3; ++i)
            out[i] = at.m[i][3];
        return true;
    }
    bool calculateProduct(Instance product, ProductGeometry& out) override
    {
        out.clear();
        if (!m_tess)
            return false;
        Affine at;
        if (!m_tess->placement(Ref(attribute(product, "ObjectPlacement")), at)) {
            if (!BodyRepresentations(*this, product).empty())
                note("product #" + std::to_string(product) + ": its placement is not read");
            return false;
        }
        // The offset moves the whole product before anything is cut.
        for (int i = 0; i < 3; ++i)
            at.m[i][3] += m_offset[i];
        // What the tessellator reports names the product it meshes.
        const std::string who =
            "product #" + std::to_string(product) + " " + m_file.typeName(product) + ": ";
        m_tess->log = [this, who](const std::string& line) { note(who + line); };
        std::vector<ItemMesh> items;
        size_t bodyItems = 0;
        for (Instance rep : BodyRepresentations(*this, product))
            for (Instance item : Instances(attribute(rep, "Items"))) {
                ItemMesh mesh;
                const size_t noted = m_noted;
                ++bodyItems;
                if (m_tess->item(item, at, mesh))
                    items.push_back(std::move(mesh));
                else if (!mesh.triangles.empty() || !mesh.children.empty())
                    items.push_back(std::move(mesh));
                else if (m_noted == noted)
                    // An item that failed without saying why (a degenerate
                    // profile, a missing reference) is named all the same.
                    note(who + "representation item " + entityName(item) + " #" +
                         std::to_string(item) + " gave no triangles");
            }
        if (items.empty()) {
            if (bodyItems)
                note(who + "left out: none of its " + std::to_string(bodyItems) +
                     " body items could be meshed");
            m_tess->log = [this](const std::string& line) { note(line); };
            return false;
        }
        subtractOpenings(product, items);
        // Booleans split faces more than their shapes need; once every cut
        // is made the faces are drawn again.
        for (ItemMesh& m : items)
            MergeCutFaces(m);
        m_tess->log = [this](const std::string& line) { note(line); };
        FlattenItems(items, out);
        return !out.triangles.empty();
    }
    // The product's parsed arguments go: what the next product needs is
    // parsed again from the file's text.
    void cleanMemory() override { m_file.releaseArguments(); }
    void setLog(std::function<void(const std::string&)> log) override { m_log = std::move(log); }

private:
    // Products of classes the schema table does not hold (later schemas,
    // rarer classes of earlier ones): every product begins with the same
    // seven attributes, the seventh its shape. A class with an instance of
    // that form is read as a product of its own below IFCPRODUCT (after the
    // known ones, by the number of its first instance), so that it is not
    // lost.
    void findLooseProducts()
    {
        m_looseProducts.clear();
        m_attrIndex.clear();
        static const std::unordered_set<std::string> known = [] {
            std::unordered_set<std::string> names;
            for (const SchemaEntity& e : SchemaEntities())
                names.insert(e.name);
            return names;
        }();
        // The form of a product's first seven attributes; `shaped` when it
        // names a shape. Only the first instance of a class is read unless
        // it has that form, so points and loops are not parsed here.
        auto productForm = [this](Instance i, bool& shaped) {
            const StepList* args = m_file.arguments(i);
            if (!args || args->size() < 7 || (*args)[0].plain().kind != StepValue::String)
                return false;
            const StepValue& place = (*args)[5].plain();
            const StepValue& shape = (*args)[6].plain();
            shaped = shape.kind == StepValue::Ref &&
                     m_file.typeName(shape.ref) == "IFCPRODUCTDEFINITIONSHAPE";
            return (place.kind == StepValue::Ref || place.isNull()) && (shaped || shape.isNull());
        };
        std::vector<std::pair<Instance, std::string>> found;
        for (const auto& [type, instances] : m_extents) {
            if (known.count(type) || instances.empty())
                continue;
            bool shaped = false;
            for (Instance i : instances)
                if (!productForm(i, shaped) || shaped)
                    break;
            if (shaped)
                found.emplace_back(instances.front(), type);
        }
        std::sort(found.begin(), found.end());
        for (auto& f : found)
            m_looseProducts.push_back(std::move(f.second));
    }
    bool isLooseProduct(const std::string& type) const
    {
        return !m_looseProducts.empty() && std::find(m_looseProducts.begin(), m_looseProducts.end(),
                                                     type) != m_looseProducts.end();
    }

    // A line for the log, counted so that an item that failed silently can
    // be told from one that said why.
    void note(const std::string& line)
    {
        ++m_noted;
        if (m_log)
            m_log(line);
    }
    void subtractOpenings(Instance product, std::vector<ItemMesh>& items)
    {
        for (Instance rel : inverse(product, "HasOpenings")) {
            const Instance opening = Ref(attribute(rel, "RelatedOpeningElement"));
            Affine at;
            if (!m_tess->placement(Ref(attribute(opening, "ObjectPlacement")), at))
                continue;
            for (int i = 0; i < 3; ++i)
                at.m[i][3] += m_offset[i];
            for (Instance rep : BodyRepresentations(*this, opening))
                for (Instance item : Instances(attribute(rep, "Items"))) {
                    ItemMesh made, cutter;
                    if (!m_tess->item(item, at, made))
                        continue;
                    // A mapped or shell body cuts as one mesh.
                    Gather(made, cutter);
                    bool ok = true;
                    for (ItemMesh& m : items)
                        if (Touches(m, cutter))
                            ok = SubtractFromLeaves(m, cutter) && ok;
                    if (!ok)
                        note("product #" + std::to_string(product) + " kept whole: opening #" +
                             std::to_string(opening) + " could not be subtracted");
                }
        }
    }
    static void MergeCutFaces(ItemMesh& m)
    {
        if (m.cut)
            MergeCoplanarFaces(m);
        for (ItemMesh& c : m.children)
            MergeCutFaces(c);
    }
    static void Gather(const ItemMesh& m, ItemMesh& out)
    {
        const auto base = static_cast<uint32_t>(out.points.size() / 3);
        out.points.insert(out.points.end(), m.points.begin(), m.points.end());
        for (const auto& t : m.triangles)
            out.triangles.push_back({base + t[0], base + t[1], base + t[2]});
        for (const ItemMesh& c : m.children)
            Gather(c, out);
    }
    static void Box(const ItemMesh& m, double lo[3], double hi[3])
    {
        for (size_t i = 0; i + 2 < m.points.size(); i += 3)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], m.points[i + k]);
                hi[k] = std::max(hi[k], m.points[i + k]);
            }
        for (const ItemMesh& c : m.children)
            Box(c, lo, hi);
    }
    static bool Touches(const ItemMesh& a, const ItemMesh& b)
    {
        double alo[3] = {1e300, 1e300, 1e300}, ahi[3] = {-1e300, -1e300, -1e300};
        double blo[3] = {1e300, 1e300, 1e300}, bhi[3] = {-1e300, -1e300, -1e300};
        Box(a, alo, ahi);
        Box(b, blo, bhi);
        for (int k = 0; k < 3; ++k)
            if (alo[k] > bhi[k] || blo[k] > ahi[k])
                return false;
        return true;
    }

    StepFile m_file;
    IfcSchema m_schema = IfcSchema::None;
    std::unordered_map<std::string, std::vector<Instance>> m_extents;
    std::map<std::string, std::unordered_map<Instance, std::vector<Instance>>> m_inverse;
    std::vector<std::vector<std::pair<std::string, int>>> m_attrIndex; // by type id
    std::vector<std::string> m_looseProducts; // product classes the table does not hold
    std::unique_ptr<Tessellator> m_tess;
    std::function<void(const std::string&)> m_log;
    size_t m_noted = 0;
    double m_offset[3] = {0, 0, 0};
};

} // namespace

std::unique_ptr<IfcEngine> CreateStepEngine() { return std::make_unique<StepEngine>(); }

} // namespace orvista::ifc
