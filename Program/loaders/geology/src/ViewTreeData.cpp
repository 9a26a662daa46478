/*
 * Keeps a view tree as plain data: reads it from XML, writes it back, edits it and finds the
 * entities its items stand for. Items are owned from m_top downward, while common and geology
 * records live in two vectors and are tied to items by raw pointers, so whatever removes one side
 * must deal with the other. Xml's readers create item and record together, and its writers walk
 * the same links. Entities are reached by ID through findEntity, which may be unset. m_caret,
 * m_selected and m_hRootItem point into the tree and must be dropped with their items.
 */
#include "ViewTreeData.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "QnDbEntity.h"
#include "VyDbCmColor.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "vyplat/Text.h"

namespace {

std::string utf8(const CString& text) { return vyplat::wideToUtf8(text.GetString()); }

// pugixml gives an empty value for an attribute that is not there, so missing and empty look the
// same to the readers.
CString attr(pugi::xml_node node, const char* name)
{
    return CString(vyplat::utf8ToWide(node.attribute(name).value()));
}

// False for malformed text and for text without an element, the empty text included; the callers
// then add nothing to the tree.
bool parse(pugi::xml_document& doc, const CString& xml)
{
    return static_cast<bool>(doc.load_string(utf8(xml).c_str()));
}

CString serialise(const pugi::xml_document& doc)
{
    std::ostringstream out;
    // The declaration is written by hand and save() is told to leave out its own, since two of
    // them would not be well-formed XML.
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return CString(vyplat::utf8ToWide(out.str()));
}

// Appends without looking for an attribute of that name, so a name must be set just once per
// element.
void set(pugi::xml_node node, const char* name, const CString& value)
{
    node.append_attribute(name) = utf8(value).c_str();
}

// A geology Type: the decimal text of an unsigned 32-bit number kept in
// a signed field; empty leaves -1.
int32_t geoType(const CString& text)
{
    if (text.IsEmpty())
        return -1;
    // Undoes what writeGeo() does: a type of -1 is written as 4294967295, which is read here as
    // 0xFFFFFFFF and becomes -1 again.
    const unsigned long long v = std::strtoull(utf8(text).c_str(), nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

} // namespace

// The common record goes before the geology record. An item without a record has an empty ID,
// which FindItemById() does not look for.
CString ViewTreeItem::id() const
{
    if (common)
        return common->m_strID;
    if (geo)
        return geo->m_strID;
    return CString();
}

// The attribute names form the file format, so a name changed in a writer must also be read by its
// reader, or stored trees lose that value.
struct CViewTreeData::Xml {
    // top: the element is the top of a loaded text, or stands below tops
    // that are no items (a "root" without a name).
    static void readCommon(CViewTreeData& t, ViewTreeItem* parent, pugi::xml_node e,
                           bool itemImages, bool top = false)
    {
        const CString id = attr(e, "ID"), name = attr(e, "Name"), type = attr(e, "Type");
        const bool hidden = attr(e, "IsHide") == L"1";
        // An element without an ID or a name makes no item, but its children are still read and
        // hang below the nearest item above it.
        ViewTreeItem* next = parent;
        if (!name.IsEmpty() && !id.IsEmpty()) {
            int image;
            if (itemImages)
                image = !parent ? 0 : type == L"Node" ? 1 : 2;
            else
                image = !parent ? 0 : type == L"Node" ? 0 : 1;
            ViewTreeItem* item = t.insert(parent, name, image);
            item->checked = !hidden;
            auto record = std::make_unique<CommonTreeNodeData>();
            record->m_strID = id;
            record->m_strParentID = attr(e, "ParentID");
            // Trees of object-database files name the layer LayerName and
            // the extension text ExAttribute: either name reads.
            record->m_strLayer = attr(e, "Layer");
            if (record->m_strLayer.IsEmpty())
                record->m_strLayer = attr(e, "LayerName");
            record->m_strName = name;
            record->m_strNumber = attr(e, "Number");
            record->m_strExtAttribute = attr(e, "ExtAttribute");
            if (record->m_strExtAttribute.IsEmpty())
                record->m_strExtAttribute = attr(e, "ExAttribute");
            // Written for every category: a tree written and read back (a
            // project's index) keeps its categories' type codes.
            record->m_strTypeCode = attr(e, "TypeCode");
            record->m_bHide = hidden ? 1 : 0;
            if (itemImages)
                record->m_bEntity = (type == L"Node" && parent) ? 1 : 0;
            else
                record->m_bEntity = type != L"Node" ? 1 : 0;
            // Item and record point at each other. The vector owns the record on the heap, so the
            // item's pointer stays good while the vector grows.
            record->m_hItem = item;
            item->common = record.get();
            // The top item of a loaded text stands for its model: its "root"
            // element, or the items below a "root" that is no item (the
            // element tree of a package). A written tree marks the later
            // models that joined its top item ("Model"), so that a reopened
            // project unloads them one by one as before.
            item->modelRoot = top || attr(e, "Model") == L"1";
            t.m_vecCommonData.push_back(std::move(record));
            next = item;
        }
        for (pugi::xml_node child : e.children())
            if (child.type() == pugi::node_element)
                readCommon(t, next, child, itemImages, top && next == parent);
    }

    // Unlike readCommon(), this makes an item of each element it visits, even one without name or
    // ID. For a visible element checkedForm chooses between checking the item and making it the
    // caret; in the second case the last visible element read keeps the caret.
    static void readGeo(CViewTreeData& t, ViewTreeItem* parent, pugi::xml_node e, bool checkedForm)
    {
        auto record = std::make_unique<GeoTreeNodeData>();
        record->m_strID = attr(e, "ID");
        record->m_strName = attr(e, "Name");
        record->m_strParentID = attr(e, "ParentID");
        record->m_nType = geoType(attr(e, "Type"));
        record->m_strLayer = attr(e, "Layer");
        // The writer and the cut results name the layer list LayerName: a
        // written geology tree reads back with its lists.
        if (record->m_strLayer.IsEmpty())
            record->m_strLayer = attr(e, "LayerName");
        record->m_bHide = attr(e, "IsHide") == L"1" ? 1 : 0;
        record->m_strSubXml = attr(e, "SubXml");
        ViewTreeItem* item = t.insert(parent, record->m_strName, 0);
        if (!parent)
            t.m_hRootItem = item;
        if (!record->m_bHide) {
            if (checkedForm)
                item->checked = true;
            else
                t.m_caret = item;
        }
        item->geo = record.get();
        t.m_vecGeoData.push_back(std::move(record));
        for (pugi::xml_node child : e.children())
            if (child.type() == pugi::node_element)
                readGeo(t, item, child, checkedForm);
    }

    // Fills an element the caller has made. An item whose ID names an entity is written from that
    // entity's present properties, another one from its record. An element left empty, because the
    // entity could not be opened, makes no item when it is read back.
    static void writeCommon(const CViewTreeData& t, ViewTreeItem* item, pugi::xml_node e)
    {
        CommonTreeNodeData* r = item->common;
        if (!r)
            return;
        // The check mark is the current state and the record follows it, so IsHide is written as
        // the tree stands now and not as it was loaded.
        r->m_bHide = item->checked ? 0 : 1;
        const DbObjectId entity = t.findEntity ? t.findEntity(r->m_strID) : DbObjectId();
        if (!entity.isNull()) {
            QnDbEntity* opened = nullptr;
            if (vydbOpenQnDbEntity(opened, entity, WqDb::kForRead, false) != Ncad::eOk || !opened)
                return;
            // The record's ID is the starting value, so an object that is no VyDbEntity is still
            // written under that ID.
            CString guid = r->m_strID, number, name, showName, typeCode;
            if (VyDbEntity* v = VyDbEntity::cast(opened))
                v->GetBaseProperties(guid, number, name, showName, typeCode);
            const VyDbCmColor& c = opened->color();
            set(e, "ID", guid);
            set(e, "ParentID", r->m_strParentID);
            e.append_attribute("Type") = "Entity";
            set(e, "Number", number);
            set(e, "Name", showName);
            // Red fills the low byte, then come green and blue: red 255, green 128 and blue 0 give
            // 255 + 32768 = 33023.
            e.append_attribute("Color") =
                static_cast<unsigned long>(c.red() + 256u * c.green() + 65536u * c.blue());
            e.append_attribute("Transparency") = static_cast<unsigned>(opened->transparency());
            e.append_attribute("Reflectance") = static_cast<unsigned>(opened->ReFlex());
            // An unchecked entity item (the terrain, which a model brings
            // hidden) stays unchecked when the tree is read back.
            e.append_attribute("IsHide") = r->m_bHide;
            opened->close();
            return;
        }
        set(e, "ID", r->m_strID);
        e.append_attribute("Type") = "Node";
        set(e, "Layer", r->m_strLayer);
        set(e, "Number", r->m_strNumber);
        set(e, "Name", r->m_strName);
        e.append_attribute("IsHide") = r->m_bHide;
        set(e, "TypeCode", r->m_strTypeCode);
        set(e, "ExtAttribute", r->m_strExtAttribute);
        // The top item needs no mark, because LoadTreeXml() takes the outermost item it reads for
        // a model root anyway.
        if (item->modelRoot && item->parent)
            e.append_attribute("Model") = 1;
        // A child without a record leaves an empty element.
        for (const auto& child : item->children)
            writeCommon(t, child.get(), e.append_child("Item"));
    }

    // The item must have a geology record; both callers test for it. The label is copied to the
    // record first, so the two agree. A child without such a record is left out together with its
    // branch.
    static void writeGeo(ViewTreeItem* item, pugi::xml_node e)
    {
        GeoTreeNodeData* r = item->geo;
        r->m_strName = item->text;
        set(e, "ID", r->m_strID);
        set(e, "Name", r->m_strName);
        set(e, "ParentID", r->m_strParentID);
        e.append_attribute("Type") = static_cast<unsigned>(static_cast<uint32_t>(r->m_nType));
        e.append_attribute("IsHide") = r->m_bHide;
        set(e, "LayerName", r->m_strLayer);
        set(e, "SubXml", r->m_strSubXml);
        for (const auto& child : item->children)
            if (child->geo)
                writeGeo(child.get(), e.append_child("Item"));
    }
};

CViewTreeData::CViewTreeData() = default;

CViewTreeData::~CViewTreeData()
{
    ClearCommonTree();
    ClearGeoTree();
    ClearAllItems();
}

// The vectors hold owning pointers, so the returned item keeps its address when siblings are added
// or its branch is moved. Linking a record is left to the caller.
ViewTreeItem* CViewTreeData::insert(ViewTreeItem* parent, const CString& text, int image)
{
    auto item = std::make_unique<ViewTreeItem>();
    item->text = text;
    item->image = image;
    item->parent = parent;
    ViewTreeItem* raw = item.get();
    (parent ? parent->children : m_top).push_back(std::move(item));
    return raw;
}

// A root with a Category replaces the tree, and one without it joins below the first top item.
// GetCommonTreeXml() writes a Category, so its text replaces what is there when it is loaded.
void CViewTreeData::LoadTreeXml(const CString& xml)
{
    pugi::xml_document doc;
    if (parse(doc, xml)) {
        pugi::xml_node root = doc.child("root");
        if (root) {
            if (!attr(root, "Category").IsEmpty())
                ClearCommonTree();
            if (root.first_child()) {
                ViewTreeItem* first = m_top.empty() ? nullptr : m_top.front().get();
                Xml::readCommon(*this, first, root, false, true);
                if (!m_top.empty())
                    m_top.front()->expanded = true;
            }
        }
    }
    applyBaseProperties();
}

// Goes through the common records of earlier loads as well. The record's name is passed twice, the
// second time as the shown name, which is the one writeCommon() reads back from the entity.
void CViewTreeData::applyBaseProperties()
{
    if (!findEntity)
        return;
    for (const auto& r : m_vecCommonData) {
        const DbObjectId id = findEntity(r->m_strID);
        if (id.isNull())
            continue;
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForWrite, false) != Ncad::eOk || !e)
            continue;
        if (VyDbEntity* v = VyDbEntity::cast(e)) {
            // The entity keeps its own type code.
            v->SetBaseProperties(r->m_strID, r->m_strNumber, r->m_strName, r->m_strName,
                                 v->GetEntTypeCode());
        }
        // Stands outside the cast test, because the object was opened even if it is no VyDbEntity.
        e->close();
    }
}

// Without a parent the geology tree goes below the first top item; in an empty tree its root
// becomes the top item and m_hRootItem. InsertCheckedTreeXml() differs in checking the visible
// items where this one moves the caret.
void CViewTreeData::InsertTreeXml(const CString& xml, ViewTreeItem* parent)
{
    pugi::xml_document doc;
    if (!parse(doc, xml) || !doc.child("root"))
        return;
    if (!parent && !m_top.empty())
        parent = m_top.front().get();
    Xml::readGeo(*this, parent, doc.child("root"), false);
    if (m_hRootItem)
        m_hRootItem->expanded = true;
}

void CViewTreeData::InsertCheckedTreeXml(const CString& xml, ViewTreeItem* parent)
{
    pugi::xml_document doc;
    if (!parse(doc, xml) || !doc.child("root"))
        return;
    if (!parent && !m_top.empty())
        parent = m_top.front().get();
    Xml::readGeo(*this, parent, doc.child("root"), true);
    if (m_hRootItem)
        m_hRootItem->expanded = true;
}

// Hangs the item below m_hRootItem, which readGeo() sets when it reads a tree without a parent. If
// there is no such root, the item goes to the top level.
void CViewTreeData::InsertItemXml(const CString& xml)
{
    pugi::xml_document doc;
    if (!parse(doc, xml) || !doc.child("Item"))
        return;
    Xml::readCommon(*this, m_hRootItem, doc.child("Item"), true);
    if (m_hRootItem)
        m_hRootItem->expanded = true;
}

// Without a start just the first top item's branch is searched. Items are compared in tree order,
// a parent before its children, so the first in that order is found if an ID occurs twice.
ViewTreeItem* CViewTreeData::FindItemById(const CString& id, ViewTreeItem* start) const
{
    if (id.IsEmpty())
        return nullptr;
    if (!start) {
        if (m_top.empty())
            return nullptr;
        start = m_top.front().get();
    }
    std::vector<ViewTreeItem*> stack{start};
    while (!stack.empty()) {
        ViewTreeItem* item = stack.back();
        stack.pop_back();
        if ((item->common || item->geo) && item->id() == id)
            return item;
        // Pushed in reverse so that the first child is popped first: A, B, C go on the stack as C,
        // B, A, and A comes off next.
        for (auto it = item->children.rbegin(); it != item->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

// The first top item is written into the root element itself, not into a child of it. The method
// is const, yet writeCommon() updates m_bHide in the records on the way.
CString CViewTreeData::GetCommonTreeXml() const
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    root.append_attribute("Category") = "CommonTree";
    if (!m_top.empty())
        Xml::writeCommon(*this, m_top.front().get(), root);
    return serialise(doc);
}

// Gives a root without content unless the first top item has a geology record.
CString CViewTreeData::GetGeoTreeXml() const
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    root.append_attribute("Category") = "GeoTree";
    if (!m_top.empty() && m_top.front()->geo)
        Xml::writeGeo(m_top.front().get(), root);
    return serialise(doc);
}

namespace {

// Takes the record pointers of one kind off a whole branch, so that the records can be freed while
// the items still exist.
void forget(std::vector<std::unique_ptr<ViewTreeItem>>& items, bool common)
{
    for (auto& item : items) {
        if (common)
            item->common = nullptr;
        else
            item->geo = nullptr;
        forget(item->children, common);
    }
}

} // namespace

// Items of both kinds go, not just the common ones. Geology records stay in their vector with
// m_hItem set to null; ClearGeoTree() does the same the other way round.
void CViewTreeData::ClearCommonTree()
{
    forget(m_top, true);
    m_vecCommonData.clear();
    ClearAllItems();
}

void CViewTreeData::ClearGeoTree()
{
    forget(m_top, false);
    m_vecGeoData.clear();
    ClearAllItems();
}

// The records outlive the items here, so their back pointers are nulled as well as the caret,
// selection and root.
void CViewTreeData::ClearAllItems()
{
    for (auto& r : m_vecCommonData)
        r->m_hItem = nullptr;
    for (auto& r : m_vecGeoData)
        r->m_hItem = nullptr;
    m_top.clear();
    m_hRootItem = nullptr;
    m_caret = nullptr;
    m_selected.clear();
}

// Appends to ids and returns its whole size, earlier entries included: 3 IDs before and 2 found
// give 5. An unchecked item is passed over when checkedOnly is set, but its children are still
// visited, so a checked item below it counts.
int CViewTreeData::collect(std::vector<DbObjectId>& ids, const ViewTreeItem* item, int checkedOnly,
                           bool common) const
{
    if (!item)
        return static_cast<int>(ids.size());
    const CommonTreeNodeData* c = common ? item->common : nullptr;
    const GeoTreeNodeData* g = common ? nullptr : item->geo;
    if ((c || g) && (!checkedOnly || item->checked)) {
        // A common item's further entities come before the one its ID names.
        if (c)
            ids.insert(ids.end(), c->m_setEntityIds.begin(), c->m_setEntityIds.end());
        const DbObjectId own = findEntity ? findEntity(item->id()) : DbObjectId();
        if (!own.isNull())
            ids.push_back(own);
    }
    for (const auto& child : item->children)
        collect(ids, child.get(), checkedOnly, common);
    return static_cast<int>(ids.size());
}

int CViewTreeData::CollectCommonEntityIds(std::vector<DbObjectId>& ids, const ViewTreeItem* item,
                                          int checkedOnly) const
{
    return collect(ids, item, checkedOnly, true);
}

int CViewTreeData::CollectGeoEntityIds(std::vector<DbObjectId>& ids, const ViewTreeItem* item,
                                       int checkedOnly) const
{
    return collect(ids, item, checkedOnly, false);
}

// An entity goes to the first common record whose set holds it and is then taken off the list, so
// a later record cannot claim it again. If nothing is found, the selection becomes empty.
void CViewTreeData::SelectEntityItems(std::vector<DbObjectId> ids)
{
    std::vector<ViewTreeItem*> found;
    for (const auto& r : m_vecCommonData) {
        for (size_t i = 0; i < ids.size();) {
            if (r->m_hItem && r->m_setEntityIds.count(ids[i])) {
                found.push_back(r->m_hItem);
                // The next ID slides into place i, so i moves on only when nothing was erased.
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    setSelection(std::move(found));
}

// Looks in the records' entity sets first and then for items whose own ID names one of the
// entities left over. Items found by their sets stand first in the selection, so one of them gets
// the caret if there are any.
void CViewTreeData::SelectItemsOfEntities(std::vector<DbObjectId> ids)
{
    // What the sets do not hold is looked for by GUID afterwards.
    std::vector<DbObjectId> rest;
    for (const DbObjectId& id : ids) {
        bool held = false;
        for (const auto& r : m_vecCommonData)
            if (r->m_hItem && r->m_setEntityIds.count(id)) {
                held = true;
                break;
            }
        if (!held)
            rest.push_back(id);
    }
    // The leftover list must be complete by now, because ids is moved away here.
    SelectEntityItems(std::move(ids));
    std::vector<ViewTreeItem*> items = m_selected;
    if (findEntity) {
        for (const DbObjectId& id : rest) {
            for (const auto& r : m_vecCommonData) {
                if (r->m_hItem && findEntity(r->m_strID) == id) {
                    items.push_back(r->m_hItem);
                    break;
                }
            }
        }
    }
    setSelection(std::move(items));
}

// An empty selection leaves the caret where it was.
void CViewTreeData::setSelection(std::vector<ViewTreeItem*> items)
{
    m_selected = std::move(items);
    if (!m_selected.empty())
        m_caret = m_selected.front();
}

// Goes below the caret, or to the top level if there is none, and takes parent ID and layer from a
// parent with a common record. The new item becomes the caret, so a second call puts its category
// inside the first.
ViewTreeItem* CViewTreeData::AddCategory()
{
    CString layer = L"其他模型", parentId;
    ViewTreeItem* parent = m_caret;
    if (parent && parent->common) {
        parentId = parent->common->m_strID;
        layer = parent->common->m_strLayer;
    }
    ViewTreeItem* item = insert(parent, L"新建类别", 0);
    auto record = std::make_unique<CommonTreeNodeData>();
    record->m_strID = newGuid ? newGuid() : CString();
    record->m_strParentID = parentId;
    record->m_strLayer = layer;
    record->m_strName = L"新建类别";
    record->m_hItem = item;
    item->common = record.get();
    m_vecCommonData.push_back(std::move(record));
    item->checked = true;
    if (parent)
        parent->expanded = true;
    m_caret = item;
    return item;
}

// Label and record must change together: writeCommon() takes a category's name from the record,
// while DropItem() compares labels. An empty name is refused; readCommon() would make no item of
// it.
bool CViewTreeData::EndLabelEdit(ViewTreeItem* item, const CString& text)
{
    if (!item || text.IsEmpty())
        return false;
    item->text = text;
    if (item->common)
        item->common->m_strName = text;
    else if (item->geo)
        item->geo->m_strName = text;
    return true;
}

// Makes a geology root from the root element of a common tree's text, or nothing if that has no ID
// or name. It is added at the end of the top level, and GetGeoTreeXml() writes it only while it is
// the first item there.
void CViewTreeData::CreateGeoRootItem(const CString& commonTreeXml)
{
    pugi::xml_document doc;
    if (!parse(doc, commonTreeXml))
        return;
    pugi::xml_node root = doc.child("root");
    if (!root)
        return;
    const CString id = attr(root, "ID"), name = attr(root, "Name");
    CString layer = attr(root, "Layer");
    if (layer.IsEmpty())
        layer = L"工程地质模型";
    CString layers;
    // A layer "A" gives the list "GeoCut,A".
    layers.Format(L"GeoCut,%ls", layer.GetString());
    CString detail;
    // The query is UTF-8, as the parsed document is. The first direct child of the root on this
    // layer is kept as XML text; without a match, detail stays empty.
    const std::string query = "/root/Item[@Layer='" + utf8(CString(L"工程地质模型")) + "']";
    if (pugi::xpath_node hit = doc.select_node(query.c_str())) {
        std::ostringstream out;
        hit.node().print(out, "", pugi::format_raw);
        detail = CString(vyplat::utf8ToWide(out.str()));
    }
    if (name.IsEmpty() || id.IsEmpty())
        return;
    ViewTreeItem* item = insert(nullptr, name, 0);
    item->checked = true;
    auto record = std::make_unique<GeoTreeNodeData>();
    record->m_strID = id;
    record->m_strName = name;
    record->m_nType = -1;
    record->m_bHide = 0;
    record->m_hItem = item;
    record->m_strLayer = layers;
    record->m_strSubXml = detail;
    item->geo = record.get();
    m_vecGeoData.push_back(std::move(record));
}

std::vector<std::unique_ptr<ViewTreeItem>>& CViewTreeData::siblingsOf(const ViewTreeItem* item)
{
    return item->parent ? item->parent->children : m_top;
}

// Ownership passes to the caller, and dropping the result destroys the branch. Records, caret and
// selection are left alone, so forgetBranch() has to run first when the item is to go for good.
std::unique_ptr<ViewTreeItem> CViewTreeData::detach(ViewTreeItem* item)
{
    auto& siblings = siblingsOf(item);
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == item) {
            std::unique_ptr<ViewTreeItem> taken = std::move(*it);
            siblings.erase(it);
            taken->parent = nullptr;
            return taken;
        }
    }
    return nullptr;
}

// Adds the item as the last child. Just its own record gets a new parent ID, since the items below
// it keep their parents.
void CViewTreeData::attach(std::unique_ptr<ViewTreeItem> item, ViewTreeItem* parent)
{
    // The item now belongs to the group it hangs below.
    const CString parentId = parent ? parent->id() : CString();
    if (item->common)
        item->common->m_strParentID = parentId;
    if (item->geo)
        item->geo->m_strParentID = parentId;
    item->parent = parent;
    (parent ? parent->children : m_top).push_back(std::move(item));
}

// Drops what refers to a branch that is about to be destroyed. Afterwards its items still hold
// pointers to the freed records, so the branch must be detached and dropped next without being
// read.
void CViewTreeData::forgetBranch(const ViewTreeItem* item)
{
    std::set<const void*> records;
    std::set<const ViewTreeItem*> items;
    std::vector<const ViewTreeItem*> stack{item};
    while (!stack.empty()) {
        const ViewTreeItem* at = stack.back();
        stack.pop_back();
        items.insert(at);
        if (at->common)
            records.insert(at->common);
        if (at->geo)
            records.insert(at->geo);
        for (const auto& child : at->children)
            stack.push_back(child.get());
    }
    auto gone = [&records](const auto& r) { return records.count(r.get()) != 0; };
    m_vecCommonData.erase(std::remove_if(m_vecCommonData.begin(), m_vecCommonData.end(), gone),
                          m_vecCommonData.end());
    m_vecGeoData.erase(std::remove_if(m_vecGeoData.begin(), m_vecGeoData.end(), gone),
                       m_vecGeoData.end());
    m_selected.erase(std::remove_if(m_selected.begin(), m_selected.end(),
                                    [&items](ViewTreeItem* s) { return items.count(s) != 0; }),
                     m_selected.end());
    if (items.count(m_caret))
        m_caret = nullptr;
    if (items.count(m_hRootItem))
        m_hRootItem = nullptr;
}

// Changes the order among siblings and leaves the parent as it is. An item already at the end it
// is sent to stays there, but is still selected and reported as true.
bool CViewTreeData::MoveItem(ViewTreeItem* item, unsigned key)
{
    if (!item || (key != kKeyEnd && key != kKeyHome && key != kKeyUp && key != kKeyDown))
        return false;
    auto& siblings = siblingsOf(item);
    auto at = std::find_if(siblings.begin(), siblings.end(),
                           [item](const auto& s) { return s.get() == item; });
    if (at == siblings.end())
        return false;
    const auto last = siblings.end() - 1;
    // Of A, B, C, D, End on B gives A, C, D, B and Home on C gives C, A, B, D. Rotating keeps the
    // others in their order, which a swap over a distance would not.
    if (key == kKeyEnd)
        std::rotate(at, at + 1, siblings.end());
    else if (key == kKeyHome)
        std::rotate(siblings.begin(), at, at + 1);
    else if (key == kKeyUp && at != siblings.begin())
        std::iter_swap(at, at - 1);
    else if (key == kKeyDown && at != last)
        std::iter_swap(at, at + 1);
    setSelection({item});
    return true;
}

CViewTreeData::DropResult CViewTreeData::DropItem(ViewTreeItem* source, ViewTreeItem* target)
{
    if (!source || !target || target == source || target == source->parent)
        return DropResult::kNothing;
    // An item hung below its own descendant would be cut off from the tree and own itself, so the
    // target's ancestors are checked before anything changes.
    for (const ViewTreeItem* p = target->parent; p; p = p->parent)
        if (p == source)
            return DropResult::kIntoDescendant;
    target->expanded = true;
    // A source without children is moved even if the labels match.
    if (source->children.empty() || source->text != target->text) {
        attach(detach(source), target);
        return DropResult::kMoved;
    }
    // Two folders of one label become one: the children move, the dragged
    // folder goes.
    while (!source->children.empty())
        attach(detach(source->children.front().get()), target);
    // The source has no children left at this point, so its own record is the only one removed.
    forgetBranch(source);
    detach(source);
    return DropResult::kMerged;
}

// The IDs are gathered first, because they come from records that forgetBranch() frees. The
// entities are not touched here; the caller gets their IDs.
std::vector<DbObjectId> CViewTreeData::DeleteBranch(ViewTreeItem* item)
{
    std::vector<DbObjectId> ids;
    if (!item)
        return ids;
    CollectCommonEntityIds(ids, item, 0);
    CollectGeoEntityIds(ids, item, 0);
    forgetBranch(item);
    // The returned owner is dropped at once, which destroys the branch, so item must not be used
    // after this.
    detach(item);
    return ids;
}

// If the first item A holds a1 and the model roots B and C, then B and C are taken out, A and a1
// go and their entity IDs are returned. B then stands on top with C below it.
std::vector<DbObjectId> CViewTreeData::UnloadFirstModel()
{
    if (m_top.empty())
        return {};
    ViewTreeItem* first = m_top.front().get();
    // The models that later loads put below the first one stay: their
    // branches are taken out before the first model goes.
    std::vector<ViewTreeItem*> later;
    std::vector<ViewTreeItem*> stack;
    for (auto it = first->children.rbegin(); it != first->children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        ViewTreeItem* at = stack.back();
        stack.pop_back();
        if (at->modelRoot) {
            later.push_back(at);
            // The search does not go below a model root, so a model inside another stays in that
            // one's branch.
            continue;
        }
        for (auto it = at->children.rbegin(); it != at->children.rend(); ++it)
            stack.push_back(it->get());
    }
    std::vector<std::unique_ptr<ViewTreeItem>> kept;
    for (ViewTreeItem* item : later)
        kept.push_back(detach(item));
    std::vector<DbObjectId> ids = DeleteBranch(first);
    // They stand as they would had they been loaded alone, in their order:
    // the first as the top item, the others below it.
    if (!kept.empty()) {
        ViewTreeItem* top = kept.front().get();
        if (top->common)
            top->common->m_strParentID = CString();
        top->parent = nullptr;
        top->expanded = true;
        m_top.insert(m_top.begin(), std::move(kept.front()));
        for (size_t i = 1; i < kept.size(); ++i)
            attach(std::move(kept[i]), top);
    }
    return ids;
}

// Climbs to a marked child of the top item, or else to the top item itself. A model root that was
// moved deeper therefore counts as part of the model around it. An item below another top item
// gives null.
ViewTreeItem* CViewTreeData::ModelOf(ViewTreeItem* item) const
{
    if (!item || m_top.empty())
        return nullptr;
    ViewTreeItem* top = m_top.front().get();
    for (ViewTreeItem* at = item; at; at = at->parent) {
        if (at->parent == top && at->modelRoot)
            return at;
        if (at == top)
            return top;
    }
    return nullptr;
}

std::vector<DbObjectId> CViewTreeData::UnloadModel(ViewTreeItem* item)
{
    ViewTreeItem* model = ModelOf(item);
    if (!model)
        return {};
    // Later models hang below the first one's item, so a plain DeleteBranch() would take them
    // along.
    if (model == m_top.front().get())
        return UnloadFirstModel();
    return DeleteBranch(model);
}

void CViewTreeData::CheckBranch(ViewTreeItem* item, bool checked)
{
    if (!item)
        return;
    item->checked = checked;
    for (const auto& child : item->children)
        CheckBranch(child.get(), checked);
}

void CViewTreeData::CheckWithParents(ViewTreeItem* item)
{
    for (ViewTreeItem* at = item; at; at = at->parent)
        at->checked = true;
}

// Parents end up unchecked as well. The item is still collected, because collect() looks below
// unchecked items.
void CViewTreeData::CheckOnly(ViewTreeItem* item)
{
    if (!item)
        return;
    for (const auto& top : m_top)
        CheckBranch(top.get(), false);
    item->checked = true;
    setSelection({item});
}
