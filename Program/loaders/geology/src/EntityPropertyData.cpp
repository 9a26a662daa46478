/*
 * Shows and edits the properties of drawing entities, and reads attribute XML into the same kind
 * of groups. An entity is opened for one operation and closed when that ends. The extension
 * properties are three parallel lists, where keys[g] and values[g] belong to names[g]. An edit
 * fetches all three, changes the copies and sets them back as a whole, so each change must keep
 * the lists in step.
 */
#include "EntityPropertyData.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>

#include "QnDbEntity.h"
#include "VyDbCmColor.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "vyplat/Text.h"

namespace {

using ExtGroups = std::vector<CString>;
using ExtLists = std::vector<std::vector<CString>>;

// Opens the entity for the duration of one operation.
class Opened {
public:
    Opened(const DbObjectId& id, WqDb::OpenMode mode)
    {
        // After a failed open the pointer is null, so the destructor closes only what was really
        // opened.
        if (id.isNull() || vydbOpenQnDbEntity(m_entity, id, mode, false) != Ncad::eOk)
            m_entity = nullptr;
    }
    ~Opened()
    {
        if (m_entity)
            m_entity->close();
    }
    QnDbEntity* get() const { return m_entity; }
    // Null also for an open entity of another class, so callers that must tell the two cases apart
    // test get() as well.
    VyDbEntity* mesh() const { return m_entity ? VyDbEntity::cast(m_entity) : nullptr; }

private:
    QnDbEntity* m_entity = nullptr;
};

CString number(unsigned long v)
{
    CString s;
    s.Format(L"%lu", v);
    return s;
}

} // namespace

bool EntityPropertyGroups(const DbObjectId& id, std::vector<PropertyGroup>& groups)
{
    groups.clear();
    Opened e(id, WqDb::kForRead);
    if (!e.get())
        return false;
    CString guid, num, name, show, type;
    ExtGroups names;
    ExtLists keys, values;
    // An entity of another class still gets the general group, with empty number and name and no
    // extension groups.
    if (VyDbEntity* v = e.mesh()) {
        v->GetBaseProperties(guid, num, name, show, type);
        v->GetExtProperties(names, keys, values);
    }
    const VyDbCmColor& c = e.get()->color();
    // Red is in the lowest byte: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023.
    const unsigned long rgb =
        c.red() | (c.green() << 8) | (static_cast<unsigned long>(c.blue()) << 16);
    PropertyGroup general;
    general.name = L"常规";
    // ApplyPropertyEdit finds the four general rows by these same names, so a name changed here
    // must be changed there too.
    general.rows.push_back({L"编号", num, L"指定实体的编号", 102, PropertyRow::kText, 0});
    general.rows.push_back({L"名称", name, L"指定实体的名称", 101, PropertyRow::kText, 0});
    general.rows.push_back({L"透明度", number(e.get()->transparency()), L"指定实体的透明度", 105,
                            PropertyRow::kTransparency, 0});
    general.rows.push_back(
        {L"颜色", number(rgb), L"指定实体的颜色", 104, PropertyRow::kColor, rgb});
    groups.push_back(general);
    for (size_t g = 0; g < names.size(); ++g) {
        PropertyGroup group;
        group.name = names[g];
        // The lists may be shorter than the names: a group without keys is shown without rows, and
        // a key without a value gets an empty one.
        for (size_t k = 0; g < keys.size() && k < keys[g].size(); ++k)
            group.rows.push_back(
                {keys[g][k], g < values.size() && k < values[g].size() ? values[g][k] : CString(),
                 CString(), 0, PropertyRow::kText, 0});
        groups.push_back(group);
    }
    return true;
}

std::vector<PropertyGroup> ExtAttributeGroups(const CString& xml)
{
    std::vector<PropertyGroup> groups;
    pugi::xml_document doc;
    // Text that does not parse, or that has no root element, gives an empty list.
    if (!doc.load_string(vyplat::wideToUtf8(xml.GetString()).c_str()) || !doc.document_element())
        return groups;
    int counter = 1;
    for (pugi::xml_node child : doc.document_element().children()) {
        if (child.type() != pugi::node_element)
            continue;
        CString name(vyplat::utf8ToWide(child.attribute("CUN").value()));
        // The counter moves on for unnamed elements only, and before the test for children. When
        // the first unnamed element is empty and the second is not, the second is shown with
        // number 2.
        if (name.IsEmpty())
            name.Format(L"未定义%d", counter++);
        if (!child.first_child())
            continue;
        PropertyGroup group;
        group.name = name;
        for (pugi::xml_node p : child.children()) {
            const CString key(vyplat::utf8ToWide(p.attribute("KeyName").value()));
            // Nodes without a KeyName give no row, but the group is added even when no row is
            // left.
            if (!key.IsEmpty())
                group.rows.push_back({key,
                                      CString(vyplat::utf8ToWide(p.attribute("KeyVal").value())),
                                      CString(), 0, PropertyRow::kText, 0});
        }
        groups.push_back(group);
    }
    return groups;
}

bool ApplyPropertyEdit(const DbObjectId& id, const CString& group, const CString& row,
                       const CString& text)
{
    Opened e(id, WqDb::kForWrite);
    VyDbEntity* v = e.mesh();
    // False only when the entity cannot be opened. An entity of another class, a value out of
    // range or a row that is not found all give true and change nothing.
    if (!e.get())
        return false;
    if (!v)
        return true;
    const std::string narrow = vyplat::wideToUtf8(text.GetString());
    // The general rows are recognised by name alone; `group` matters only for the extension rows
    // in the last branch.
    if (row == L"颜色") {
        v->SetEntColor(static_cast<unsigned long>(std::strtoul(narrow.c_str(), nullptr, 10)));
    } else if (row == L"透明度") {
        const long t = std::strtol(narrow.c_str(), nullptr, 10);
        const short value = static_cast<short>(t);
        // Text without a leading number reads as 0 and so sets a transparency of 0.
        if (value >= 0 && value <= 90)
            v->setTransparency(static_cast<unsigned short>(value), 1);
    } else if (row == L"编号") {
        v->SetEntNumber(text);
    } else if (row == L"名称") {
        // The shown name follows the name.
        v->SetEntName(text);
        v->SetEntShowName(text);
    } else {
        ExtGroups names;
        ExtLists keys, values;
        v->GetExtProperties(names, keys, values);
        bool changed = false;
        // When several groups share the name, each of them is searched, and in each the first
        // matching key takes the text.
        for (size_t g = 0; g < names.size(); ++g) {
            if (names[g] != group)
                continue;
            for (size_t k = 0; k < keys[g].size(); ++k)
                if (keys[g][k] == row) {
                    values[g][k] = text;
                    changed = true;
                    break;
                }
        }
        if (changed)
            v->SetExtProperties(names, keys, values);
    }
    return true;
}

namespace {

// Reads the extension properties of the entity open for write, lets the
// change work on them and writes them back when it is done.
template <class Change> PropertyChange editExtProperties(const DbObjectId& id, Change change)
{
    Opened e(id, WqDb::kForWrite);
    VyDbEntity* v = e.mesh();
    // kFailed covers an entity that cannot be opened as well as one of another class.
    if (!v)
        return PropertyChange::kFailed;
    ExtGroups names;
    ExtLists keys, values;
    v->GetExtProperties(names, keys, values);
    // `change` works on local copies, so any result but kDone leaves the entity as it was.
    const PropertyChange result = change(names, keys, values);
    if (result == PropertyChange::kDone)
        v->SetExtProperties(names, keys, values);
    return result;
}

} // namespace

PropertyChange AddPropertyGroup(const DbObjectId& id, const CString& name)
{
    return editExtProperties(id, [&](ExtGroups& names, ExtLists& keys, ExtLists& values) {
        if (std::find(names.begin(), names.end(), name) != names.end())
            return PropertyChange::kDuplicate;
        // A new group needs an entry in all three lists, even an empty one, or the indexes of
        // later groups would no longer match.
        names.push_back(name);
        keys.emplace_back();
        values.emplace_back();
        return PropertyChange::kDone;
    });
}

PropertyChange AddPropertyItem(const DbObjectId& id, const CString& group, const CString& name,
                               const CString& value)
{
    return editExtProperties(id, [&](ExtGroups& names, ExtLists& keys, ExtLists& values) {
        bool found = false;
        for (size_t g = 0; g < names.size(); ++g) {
            if (names[g] != group)
                continue;
            // A key the group already has is not looked for, so the same name may appear twice;
            // every group with the given name gets the item.
            keys[g].push_back(name);
            values[g].push_back(value);
            found = true;
        }
        return found ? PropertyChange::kDone : PropertyChange::kNotFound;
    });
}

PropertyChange DeletePropertyGroup(const DbObjectId& id, const CString& name)
{
    return editExtProperties(id, [&](ExtGroups& names, ExtLists& keys, ExtLists& values) {
        // Runs from the end and stops at the first hit, so of several groups with one name only
        // the last goes. Testing before the decrement lets the unsigned index end at 0.
        for (size_t g = names.size(); g-- > 0;) {
            if (names[g] == name) {
                names.erase(names.begin() + static_cast<long>(g));
                keys.erase(keys.begin() + static_cast<long>(g));
                values.erase(values.begin() + static_cast<long>(g));
                return PropertyChange::kDone;
            }
        }
        return PropertyChange::kNotFound;
    });
}

PropertyChange DeletePropertyItem(const DbObjectId& id, const CString& group, const CString& name,
                                  const CString& value)
{
    // Written back even when nothing matched.
    return editExtProperties(id, [&](ExtGroups& names, ExtLists& keys, ExtLists& values) {
        for (size_t g = 0; g < names.size(); ++g) {
            if (names[g] != group)
                continue;
            // Goes backwards because an erase shifts only the later items, which are already done.
            // Key and value must both match, and every such pair in the group goes.
            for (size_t k = keys[g].size(); k-- > 0;)
                if (keys[g][k] == name && values[g][k] == value) {
                    keys[g].erase(keys[g].begin() + static_cast<long>(k));
                    values[g].erase(values[g].begin() + static_cast<long>(k));
                }
        }
        return PropertyChange::kDone;
    });
}

std::vector<DbObjectId> SortEntitiesByName(const std::vector<DbObjectId>& ids)
{
    std::vector<std::pair<CString, DbObjectId>> named;
    for (const DbObjectId& id : ids) {
        // Names are read once beforehand, so that no entity has to be opened during comparisons.
        // An entity that cannot be read keeps an empty name and sorts to the front.
        Opened e(id, WqDb::kForRead);
        CString name;
        if (VyDbEntity* v = e.mesh())
            name = v->GetEntName();
        named.emplace_back(name, id);
    }
    // Stable, so entities with equal names keep the order they came in.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DbObjectId> out;
    for (const auto& n : named)
        out.push_back(n.second);
    return out;
}
