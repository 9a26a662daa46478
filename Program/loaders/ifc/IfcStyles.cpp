/*
 * Finds the colour and opacity of a product's body items and divides its triangles by them.
 * ProductStyleParts builds a tree of StyleNode, in which fillNode and itemRules fill fresh records
 * of the StyleBook from the engine's attributes; a lone item also takes its product's material.
 * Merge then walks the leaves, so that equal styles share one record and uncoloured leaves point
 * at the default. Last, visit lays the tree over the geometry's ranges, matched by item number.
 * Records must be filled before the merge, since afterwards several nodes may share one.
 */
#include "IfcStyles.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvista::ifc {

StyleBook::StyleBook()
{
    // The default goes in first and stays at index 0, which defaultRecord and findSame rely on.
    // Its opacity of 0.9 comes out of RecordTransparency as 10.
    auto d = std::make_unique<StyleRecord>();
    d->inUse = true;
    const float first[4] = {0.0f, 1.0f, 0.0f, 0.0f}, other[4] = {0.0f, 0.8f, 0.0f, 0.0f};
    std::copy(first, first + 4, d->colour[0]);
    for (int c = 1; c < 4; ++c)
        std::copy(other, other + 4, d->colour[c]);
    d->opacity = 0.9;
    d->second = 1.0;
    m_records.push_back(std::move(d));
}

StyleRecord* StyleBook::newRecord()
{
    // Each record has its own heap allocation, so pointers held by style nodes stay valid while
    // the vector grows or other records are erased.
    m_records.push_back(std::make_unique<StyleRecord>());
    return m_records.back().get();
}

void StyleBook::release(StyleRecord* record)
{
    // Many nodes may point at the default, so it is never erased; a pointer the book does not hold
    // falls through the search without effect.
    if (record == defaultRecord())
        return;
    auto it =
        std::find_if(m_records.begin(), m_records.end(),
                     [record](const std::unique_ptr<StyleRecord>& r) { return r.get() == record; });
    if (it != m_records.end())
        m_records.erase(it);
}

StyleRecord* StyleBook::findSame(const StyleRecord& record)
{
    // Starts at 1 to skip the default, so an item styled exactly like it keeps a record of its
    // own. Only the first colour row and the opacity are compared; the other rows and second are
    // not.
    for (size_t i = 1; i < m_records.size(); ++i) {
        StyleRecord* r = m_records[i].get();
        if (r != &record && r->inUse &&
            std::equal(r->colour[0], r->colour[0] + 4, record.colour[0]) &&
            r->opacity == record.opacity)
            return r;
    }
    return nullptr;
}

uint32_t RecordColour(const StyleRecord& r)
{
    auto byte = [](float v) {
        // A component far outside 0..1 (the file's number) saturates rather
        // than overflowing the conversion; no number at all gives 0.
        const float scaled = v * 255;
        if (!(scaled > -2147483648.0f))
            return 0u;
        if (scaled >= 2147483648.0f)
            return 255u;
        return static_cast<uint32_t>(static_cast<int>(scaled)) & 0xFFu;
    };
    return byte(r.colour[0][0]) | byte(r.colour[0][1]) << 8 | byte(r.colour[0][2]) << 16;
}

int RecordTransparency(const StyleRecord& r)
{
    const double opacity = r.opacity < 0 ? 1.0 : r.opacity;
    // Rounds rather than cuts: 1.0 - 0.9 is slightly under 0.1 in binary, so a cut would turn the
    // default's 10 into 9.
    return std::clamp(static_cast<int>(std::lround((1.0 - opacity) * 100)), 0, 100);
}

namespace {

// One item in the style tree. A node with children is only a group: Merge drops its record, and
// the children's records give the colours.
struct StyleNode {
    Instance item = 0;
    StyleRecord* record = nullptr;
    std::vector<StyleNode> children;
};

bool colourSet(const StyleRecord& r) { return r.colour[0][0] >= 0; }

void readShading(IfcEngine& e, Instance shading, StyleRecord& r)
{
    double t = 0;
    Number(e.attribute(shading, "Transparency"), t);
    r.opacity = static_cast<double>(1.0f - static_cast<float>(t));
    const Instance c = Ref(e.attribute(shading, "SurfaceColour"));
    double red, green, blue;
    // All three components must be numbers before any is stored, so a record never holds half a
    // colour.
    if (c && Number(e.attribute(c, "Red"), red) && Number(e.attribute(c, "Green"), green) &&
        Number(e.attribute(c, "Blue"), blue)) {
        r.colour[0][0] = static_cast<float>(red);
        r.colour[0][1] = static_cast<float>(green);
        r.colour[0][2] = static_cast<float>(blue);
    }
}

void readSurfaceStyle(IfcEngine& e, Instance style, StyleRecord& r)
{
    for (Instance t : Instances(e.attribute(style, "Styles")))
        if (e.isKindOf(t, "IFCSURFACESTYLESHADING"))
            readShading(e, t, r);
}

void materialStyle(IfcEngine& e, Instance material, StyleRecord& r)
{
    for (Instance rep : e.inverse(material, "HasRepresentation"))
        for (Instance styled : Instances(e.attribute(rep, "Representations")))
            if (e.entityName(styled) == "IFCSTYLEDREPRESENTATION")
                for (Instance item : Instances(e.attribute(styled, "Items")))
                    if (e.entityName(item) == "IFCSTYLEDITEM")
                        ReadStyledItem(e, item, r);
}

void layerSetStyle(IfcEngine& e, Instance set, StyleRecord& r)
{
    const std::vector<Instance> layers = Instances(e.attribute(set, "MaterialLayers"));
    if (!layers.empty() && e.entityName(layers[0]) == "IFCMATERIALLAYER")
        materialStyle(e, Ref(e.attribute(layers[0], "Material")), r);
}

void itemRules(IfcEngine& e, StyleBook& book, Instance item, StyleNode& node, int depth);

void fillNode(IfcEngine& e, StyleBook& book, StyleNode& node, int depth)
{
    const std::vector<Instance>& styled = e.inverse(node.item, "StyledByItem");
    // Styles attached to the item itself settle the matter: even if they give no colour, the
    // item's operands and parts are not searched.
    if (!styled.empty()) {
        for (Instance s : styled)
            ReadStyledItem(e, s, *node.record);
    } else
        itemRules(e, book, node.item, node, depth);
}

void itemRules(IfcEngine& e, StyleBook& book, Instance item, StyleNode& node, int depth)
{
    // The depth limit ends the recursion for items that refer to themselves in a loop.
    if (depth > 64 || !item)
        return;
    for (Instance s : e.inverse(item, "StyledByItem"))
        ReadStyledItem(e, s, *node.record);
    if (colourSet(*node.record))
        return;
    const std::string& type = e.entityName(item);
    if (type == "IFCBOOLEANRESULT" || type == "IFCBOOLEANCLIPPINGRESULT") {
        // The first operand writes into the same node, because the tessellated boolean also
        // carries its first operand's shape under the boolean's own number.
        itemRules(e, book, Ref(e.attribute(item, "FirstOperand")), node, depth + 1);
    } else if (type == "IFCMAPPEDITEM") {
        const Instance rep =
            Ref(e.attribute(Ref(e.attribute(item, "MappingSource")), "MappedRepresentation"));
        if (IsBodyRepresentation(e, rep))
            for (Instance sub : Instances(e.attribute(rep, "Items"))) {
                // Each mapped item becomes a child with its own record, so one map can show
                // several colours. fillNode does the reading, so a style on the child itself again
                // stops the search.
                StyleNode child{sub, book.newRecord(), {}};
                fillNode(e, book, child, depth + 1);
                node.children.push_back(std::move(child));
            }
    } else if (type == "IFCSHELLBASEDSURFACEMODEL") {
        for (Instance shell : Instances(e.attribute(item, "SbsmBoundary"))) {
            StyleNode child{shell, book.newRecord(), {}};
            itemRules(e, book, shell, child, depth + 1);
            node.children.push_back(std::move(child));
        }
    }
}

struct Merge {
    StyleBook& book;
    StyleRecord* first = nullptr;
    // Stays true while every leaf seen so far has the same record as the first.
    bool single = true;

    void walk(std::vector<StyleNode>& nodes)
    {
        for (StyleNode& n : nodes) {
            if (!n.children.empty()) {
                // The record of a group is given back and nulled; visit falls back on the default
                // where the geometry has no matching children.
                book.release(n.record);
                n.record = nullptr;
                walk(n.children);
                continue;
            }
            if (n.record && colourSet(*n.record)) {
                StyleRecord& r = *n.record;
                for (int c = 1; c <= 2; ++c)
                    if (r.colour[c][0] < 0)
                        std::copy(r.colour[0], r.colour[0] + 4, r.colour[c]);
                // findSame looks only at records already marked in use, so the first leaf of a
                // style keeps its record and later equal leaves release theirs and share it. With
                // red, blue and red leaves, the third ends on the first one's record, and single
                // turns false at the second.
                if (StyleRecord* same = book.findSame(r)) {
                    book.release(n.record);
                    n.record = same;
                } else
                    r.inUse = true;
            } else {
                if (n.record)
                    book.release(n.record);
                n.record = book.defaultRecord();
            }
            if (!first)
                first = n.record;
            else if (n.record != first)
                single = false;
        }
    }
};

void addRange(const GeometryRange& range, const StyleRecord* record, std::vector<StylePart>& parts)
{
    StylePart part;
    part.record = record;
    for (uint32_t t = range.first; t < range.first + range.count; ++t)
        part.triangles.push_back(t);
    if (!part.triangles.empty())
        parts.push_back(std::move(part));
}

void visit(const std::vector<GeometryRange>& ranges, const std::vector<StyleNode>& nodes,
           StyleBook& book, std::vector<StylePart>& parts)
{
    for (const GeometryRange& range : ranges) {
        auto it = std::find_if(nodes.begin(), nodes.end(),
                               [&](const StyleNode& n) { return n.item == range.item; });
        if (it == nodes.end()) {
            // A geometry no node names keeps its own triangles, coloured
            // by default, so that the parts after it stay on their items.
            addRange(range, book.defaultRecord(), parts);
        } else if (!it->children.empty() && !range.children.empty()) {
            // Descends only where both sides have children. Otherwise the whole range takes one
            // record, its children's triangles included, as count spans them.
            visit(range.children, it->children, book, parts);
        } else
            addRange(range, it->record ? it->record : book.defaultRecord(), parts);
    }
}

} // namespace

void ReadStyledItem(IfcEngine& e, Instance styledItem, StyleRecord& r)
{
    for (Instance a : Instances(e.attribute(styledItem, "Styles"))) {
        if (e.entityName(a) == "IFCSURFACESTYLE") {
            readSurfaceStyle(e, a, r);
            continue;
        }
        for (Instance s : Instances(e.attribute(a, "Styles")))
            if (e.entityName(s) == "IFCSURFACESTYLE")
                readSurfaceStyle(e, s, r);
    }
}

std::vector<StylePart> ProductStyleParts(IfcEngine& e, StyleBook& book, Instance product,
                                         const ProductGeometry& geometry)
{
    std::vector<StyleNode> tree;
    for (Instance rep : BodyRepresentations(e, product))
        for (Instance item : Instances(e.attribute(rep, "Items"))) {
            tree.push_back({item, book.newRecord(), {}});
            fillNode(e, book, tree.back(), 0);
        }
    // The material is read after the item's own style and into the same record, so a colour it
    // gives replaces the item's. This has to precede the merge, after which the record may be
    // released or shared.
    if (tree.size() == 1 && tree[0].children.empty()) {
        StyleRecord& r = *tree[0].record;
        for (Instance rel : e.inverse(product, "HasAssociations")) {
            if (e.entityName(rel) != "IFCRELASSOCIATESMATERIAL")
                continue;
            const Instance m = Ref(e.attribute(rel, "RelatingMaterial"));
            const std::string& kind = e.entityName(m);
            if (kind == "IFCMATERIAL")
                materialStyle(e, m, r);
            else if (kind == "IFCMATERIALLAYERSETUSAGE")
                layerSetStyle(e, Ref(e.attribute(m, "ForLayerSet")), r);
            else if (kind == "IFCMATERIALLAYERSET")
                layerSetStyle(e, m, r);
            else if (kind == "IFCMATERIALLAYER")
                materialStyle(e, Ref(e.attribute(m, "Material")), r);
        }
    }
    Merge merge{book};
    merge.walk(tree);
    std::vector<StylePart> parts;
    // One style for all leaves needs no matching of ranges: the part lists each triangle number
    // from 0 to the count less one.
    if (merge.single && merge.first) {
        StylePart all;
        all.record = merge.first;
        all.triangles.resize(geometry.triangles.size());
        std::iota(all.triangles.begin(), all.triangles.end(), 0u);
        parts.push_back(std::move(all));
        return parts;
    }
    visit(geometry.items, tree, book, parts);
    if (parts.empty()) {
        StylePart all;
        all.record = book.defaultRecord();
        all.triangles.resize(geometry.triangles.size());
        std::iota(all.triangles.begin(), all.triangles.end(), 0u);
        parts.push_back(std::move(all));
    }
    return parts;
}

} // namespace orvista::ifc
