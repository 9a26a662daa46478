/*
 * Holds the association pane's data and turns it into and out of text. Viewpoints form an owning
 * tree that recursive helpers write to and read from an XML section, with parent pointers filled
 * in by a last pass. Roams are copied in and out of a similar section. Attached documents live as
 * JSON on the entities themselves; the records here are an index over those texts, keyed by
 * document ID, so a change has to touch both the records and, through the access object, the
 * entity's text. Further helpers check point files and decide how a document may be opened.
 */
#include "AssociationRecords.h"

#include <vyplat/JsonRead.h>
#include <vyplat/JsonText.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <json/json.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace association {

// Tries base itself, then counts up until a label is free, so gaps are reused: with siblings "A"
// and "A(2)" the answer is "A(1)". The list is finite, so the loop ends.
std::wstring MakeUniqueName(const std::wstring& base, const std::vector<std::wstring>& siblings)
{
    std::wstring candidate = base;
    for (int n = 0;;) {
        if (std::find(siblings.begin(), siblings.end(), candidate) == siblings.end())
            return candidate;
        candidate = base + L"(" + std::to_wstring(++n) + L")";
    }
}

// ---- viewpoints ------------------------------------------------------------

ViewpointNode* ViewpointTree::parentForNew(ViewpointNode* caret)
{
    // The result may also be null for a caret that is not a folder: a top-level viewpoint has no
    // parent, and null stands for the top level throughout this class.
    if (!caret)
        return nullptr;
    return caret->isFolder() ? caret : caret->parent;
}

std::vector<std::wstring> ViewpointTree::labelsUnder(const ViewpointNode* parent) const
{
    // The root node stands in for a null parent, so the top level is read like a folder.
    const ViewpointNode& folder = parent ? *parent : m_root;
    std::vector<std::wstring> labels;
    labels.reserve(folder.children.size());
    for (const auto& child : folder.children)
        labels.push_back(child->record.name);
    return labels;
}

// Builds the node completely before handing it to its owner. Nodes are held through unique_ptr, so
// the returned pointer stays valid while sibling lists grow, until the node or a folder above it
// is removed.
ViewpointNode* ViewpointTree::add(ViewPointRecord record, bool folder, ViewpointNode* caret)
{
    ViewpointNode* parent = parentForNew(caret);
    auto node = std::make_unique<ViewpointNode>();
    node->record = std::move(record);
    node->record.type = folder ? 1 : 0;
    node->record.parentid = parent ? parent->record.id : std::wstring();
    // Set for both kinds, replacing whatever id the given record carried. When a section is read
    // back, readView makes a node only of an element whose id attribute is not empty.
    node->record.id = vyplat::newGuidText();
    // The labels are collected before the node joins its owner; otherwise its own old name would
    // count as a sibling's.
    node->record.name = MakeUniqueName(folder ? L"文件夹" : L"视点", labelsUnder(parent));
    // Taken now, because the push below moves the node away and leaves the unique_ptr empty.
    ViewpointNode* added = node.get();
    ViewpointNode& owner = parent ? *parent : m_root;
    node->parent = parent;
    owner.children.push_back(std::move(node));
    return added;
}

// Finds the node by address in its owner's list, which relies on the parent pointer being right.
// The erase destroys the node and everything below it, so pointers into that subtree are dead
// afterwards.
void ViewpointTree::remove(ViewpointNode* node)
{
    if (!node)
        return;
    ViewpointNode& owner = node->parent ? *node->parent : m_root;
    auto& list = owner.children;
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [node](const std::unique_ptr<ViewpointNode>& n) { return n.get() == node; }),
        list.end());
}

size_t ViewpointTree::size() const
{
    // Counts children as it meets them, so the root itself is not included: a folder holding two
    // viewpoints gives 3.
    size_t count = 0;
    std::function<void(const ViewpointNode&)> walk = [&](const ViewpointNode& n) {
        for (const auto& child : n.children) {
            ++count;
            walk(*child);
        }
    };
    walk(m_root);
    return count;
}

namespace {

const char* const kViewPointStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><root Category='ViewPoint'><viewpoints/></root>";
const char* const kRoamsStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><root Category='Roams'><Roams/></root>";
const char* const kDocumentsStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><root Category='Document'/>";

std::wstring saved(const pugi::xml_document& doc)
{
    // Raw format puts no indentation or line breaks into the text. pugixml writes UTF-8 here,
    // which matches the conversion that follows.
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return vyplat::utf8ToWide(out.str());
}

// Tells whether the text is well-formed XML with at least one element; an empty text fails. The
// buffer is copied by pugixml, so the local bytes may go once this returns. The encoding is fixed
// to UTF-8 because the bytes were just made that way, whatever the text's own declaration says.
bool parse(pugi::xml_document& doc, const std::wstring& text)
{
    const std::string bytes = vyplat::wideToUtf8(text);
    return doc.load_buffer(bytes.data(), bytes.size(),
                           pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
}

// Appends the node's view element (its record's XML, with its folder's
// items inside) to the element.
void appendView(pugi::xml_node into, const ViewpointNode& node)
{
    // A record that gives no well-formed XML is left out together with its whole subtree, since
    // its children have no element to go into.
    pugi::xml_document one;
    if (!parse(one, node.record.ToXml()))
        return;
    // The copy lands in the target document, and the handle to it is what the children are
    // appended to. They therefore follow the record's own fields inside the same element.
    pugi::xml_node view = into.append_copy(one.child("view"));
    for (const auto& child : node.children)
        appendView(view, *child);
}

// Folders nested deeper than this are refused: reading, writing and showing
// the tree go once per level.
constexpr int kMaxViewpointDepth = 256;

// The record's own text: the element's attributes and its fields (the
// child elements that hold no elements), without the items nested in it.
std::wstring recordText(pugi::xml_node element)
{
    // Works on a separate document, so the source element keeps its nested items for readView to
    // walk. For example, <view id="a"><f>1</f><view id="b"><f>2</f></view></view> gives <view
    // id="a"><f>1</f></view>: the inner view holds an element, so it is no field.
    pugi::xml_document own;
    pugi::xml_node record = own.append_child(element.name());
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        record.append_copy(a);
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element &&
            !child.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }))
            record.append_copy(child);
    std::ostringstream out;
    own.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return vyplat::utf8ToWide(out.str());
}

// Adds the element's item, if it is one, to the parent and then walks its child elements. Parent
// pointers are left unset for fixParents. On false, the nodes read so far remain in the tree, so
// the caller has to clear it.
bool readView(ViewpointNode& parent, pugi::xml_node element, int depth)
{
    // The depth counts XML elements, including fields and plain wrappers, starting at 1 for a
    // child of the list. The 257th level makes the whole read fail.
    if (depth > kMaxViewpointDepth)
        return false;
    ViewpointNode* holder = &parent;
    // An element without an id makes no node, and whatever it contains goes to the nearest item
    // above. That makes field elements harmless to walk and wrapper elements transparent.
    if (*element.attribute("id").value()) {
        auto node = std::make_unique<ViewpointNode>();
        node->record = ViewPointRecord(recordText(element));
        // The address is taken before the move; the node itself stays where it is on the heap, so
        // the children can still be added through it.
        holder = node.get();
        parent.children.push_back(std::move(node));
    }
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && !readView(*holder, child, depth + 1))
            return false;
    return true;
}

// The pointer to store is passed separately from the node whose children are visited. For the root
// it is null, so the root's own address does not end up in a top-level item.
void fixParents(ViewpointNode& node, ViewpointNode* parent)
{
    for (auto& child : node.children) {
        child->parent = parent;
        fixParents(*child, child.get());
    }
}

} // namespace

// Starts from the fixed skeleton, so an empty tree still gives a valid section with an empty list.
std::wstring ViewpointTree::sectionXml() const
{
    pugi::xml_document doc;
    doc.load_string(kViewPointStart, pugi::parse_default | pugi::parse_declaration);
    pugi::xml_node list = doc.child("root").child("viewpoints");
    for (const auto& node : m_root.children)
        appendView(list, *node);
    return saved(doc);
}

// Replaces the tree completely or leaves it empty; no half-read tree remains. A well-formed text
// without /root/viewpoints succeeds with an empty tree, as pugixml's null node simply has no
// children to visit.
bool ViewpointTree::loadSectionXml(const std::wstring& text)
{
    clear();
    pugi::xml_document doc;
    if (!parse(doc, text))
        return false;
    pugi::xml_node list = doc.child("root").child("viewpoints");
    for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && !readView(m_root, child, 1)) {
            clear();
            return false;
        }
    // Items at the top have no parent; the others their folder.
    fixParents(m_root, nullptr);
    return true;
}

// ---- roams -----------------------------------------------------------------

std::wstring RoamsSectionXml(const std::vector<const CQnRoamOperate*>& roams)
{
    pugi::xml_document doc;
    doc.load_string(kRoamsStart, pugi::parse_default | pugi::parse_declaration);
    pugi::xml_node list = doc.child("root").child("Roams");
    for (const CQnRoamOperate* roam : roams) {
        pugi::xml_document one;
        // A null pointer, a text that does not parse and one whose top element is not "roam" are
        // treated alike.
        if (!roam || !parse(one, roam->ToXml()) || !one.child("roam")) {
            // One roam that does not come out leaves the section empty.
            pugi::xml_document start;
            start.load_string(kRoamsStart, pugi::parse_default | pugi::parse_declaration);
            return saved(start);
        }
        list.append_copy(one.child("roam"));
    }
    return saved(doc);
}

std::vector<std::unique_ptr<CQnRoamOperate>> ReadRoamsSection(const std::wstring& text)
{
    std::vector<std::unique_ptr<CQnRoamOperate>> roams;
    pugi::xml_document doc;
    if (!parse(doc, text))
        return roams;
    for (pugi::xml_node element = doc.child("root").child("Roams").first_child(); element;
         element = element.next_sibling()) {
        // Elements are taken whatever they are called; only other node kinds, such as comments or
        // text, are passed over.
        if (element.type() != pugi::node_element)
            continue;
        // The record reads itself from text, so the element is written out on its own first.
        std::ostringstream out;
        element.print(out, "", pugi::format_raw);
        auto roam = std::make_unique<CQnRoamOperate>();
        roam->FromXml(vyplat::utf8ToWide(out.str()));
        if (!roam->name.empty())
            roams.push_back(std::move(roam));
    }
    return roams;
}

bool IsRoamPointFile(const std::wstring& path)
{
    // Opened in binary mode, so the bytes arrive untranslated and the carriage return of a Windows
    // line ending is removed by hand below.
    std::ifstream file(vyplat::wideToUtf8(path), std::ios::binary);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the pieces are counted, not what they say: "1,2,3", "1,,2,3" and "a,b,c" all pass,
        // while "1,2" fails. A leftover carriage return would count as a piece of its own in
        // "1,2,3,".
        int pieces = 0;
        std::string piece;
        std::istringstream split(line);
        while (std::getline(split, piece, ','))
            if (!piece.empty())
                ++pieces;
        if (pieces != 3)
            return false;
    }
    // The loop also ends on a read error, which must not pass for the end of the file.
    return !file.bad();
}

std::wstring RoamNameOfFile(const std::wstring& path)
{
    const std::wstring name = vyplat::fileNamePart(path);
    // Only the last extension goes: "a.b.txt" gives "a.b". A name whose only dot comes first, such
    // as ".txt", is kept whole so that the result is not empty.
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

// ---- documents -------------------------------------------------------------

std::wstring DocumentsSectionXml()
{
    pugi::xml_document doc;
    doc.load_string(kDocumentsStart, pugi::parse_default | pugi::parse_declaration);
    return saved(doc);
}

namespace {

// The entity's text as the JSON reader's bytes: UTF-8 (a text that came
// through the ANSI code page reads the same), decoded as the program's JSON
// files are.
bool parseJson(const std::wstring& text, Json::Value& root)
{
    // An empty text counts as a failure here; AttachDocumentText, for which it means a fresh
    // start, tests for it before calling.
    if (text.empty())
        return false;
    std::string utf8;
    if (!vyplat::decodeJsonText(vyplat::wideToUtf8(text), utf8))
        return false;
    vyplat::JsonReadOptions options;
    options.collectComments = true;
    return vyplat::parseJsonText(utf8, root, options);
}

// The styled form: tab indentation, members in byte order of their keys, a
// final line break; characters written as they are.
std::wstring styled(const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    builder["emitUTF8"] = true;
    // The added line break also means that the result is not empty, so callers can use an empty
    // text as the sign that there is nothing to write.
    return vyplat::utf8ToWide(Json::writeString(builder, root) + "\n");
}

// Needs an object or null value. The const lookup yields a null value for a missing key and
// inserts nothing, so a missing member and one that is not a string both come out empty.
std::wstring wide(const Json::Value& v, const char* key)
{
    const Json::Value& m = v[key];
    return m.isString() ? vyplat::utf8ToWide(m.asString()) : std::wstring();
}

// An element that is no object gives a default link with an empty id, which RemoveDocumentText
// relies on to drop it.
DocumentLink linkOf(const Json::Value& v)
{
    DocumentLink d;
    if (!v.isObject())
        return d;
    d.id = wide(v, "ID");
    d.code = wide(v, "code");
    d.name = wide(v, "name");
    d.filelink = wide(v, "filelink");
    const Json::Value& type = v["type"];
    // A missing or non-numeric type, including the string "1", becomes 0 and so counts as a
    // document; 1.0 is integral and gives 1.
    d.type = type.isIntegral() ? type.asInt() : 0;
    return d;
}

Json::Value jsonOf(const DocumentLink& d)
{
    Json::Value v(Json::objectValue);
    v["ID"] = vyplat::wideToUtf8(d.id);
    v["code"] = vyplat::wideToUtf8(d.code);
    v["name"] = vyplat::wideToUtf8(d.name);
    v["filelink"] = vyplat::wideToUtf8(d.filelink);
    v["type"] = d.type;
    return v;
}

const Json::Value& docsOf(const Json::Value& root)
{
    // Static, because a reference to it is returned; it lets callers loop without checking whether
    // there is a list.
    static const Json::Value none(Json::arrayValue);
    return root.isObject() && root["docs"].isArray() ? root["docs"] : none;
}

} // namespace

// The output is left alone on failure and replaced on success. A text that parses but has no
// "docs" array succeeds with no documents.
bool ParseDocumentLinks(const std::wstring& text, std::vector<DocumentLink>& docs)
{
    Json::Value root;
    if (!parseJson(text, root))
        return false;
    docs.clear();
    for (const Json::Value& element : docsOf(root))
        docs.push_back(linkOf(element));
    return true;
}

std::wstring AttachDocumentText(const std::wstring& text, const DocumentLink& doc)
{
    Json::Value root;
    if (text.empty()) {
        root = Json::Value(Json::objectValue);
        root["docs"] = Json::Value(Json::arrayValue);
    } else if (!parseJson(text, root) || !root.isObject()) {
        return std::wstring();
    }
    // A missing or wrongly typed "docs" is replaced by an empty list, while the object's other
    // members are kept.
    if (!root["docs"].isArray())
        root["docs"] = Json::Value(Json::arrayValue);
    for (const Json::Value& element : root["docs"]) {
        // The ID is left out of the comparison: attach gives a new one to every document, so
        // comparing it would let the same document be listed twice.
        const DocumentLink d = linkOf(element);
        if (d.code == doc.code && d.name == doc.name && d.filelink == doc.filelink &&
            d.type == doc.type)
            return std::wstring();
    }
    root["docs"].append(jsonOf(doc));
    return styled(root);
}

std::wstring RemoveDocumentText(const std::wstring& text, const std::wstring& id, int* removed)
{
    if (removed)
        *removed = 0;
    Json::Value root;
    if (!parseJson(text, root) || !root.isObject())
        return std::wstring();
    // Collects the elements to keep as they stand, not rebuilt from a DocumentLink, so members
    // unknown to this code survive. Elements without an ID go too and are counted: for IDs "A", ""
    // and "B" with id "A", only "B" stays and removed is 2.
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& element : docsOf(root)) {
        const std::wstring elementId = linkOf(element).id;
        if (!elementId.empty() && elementId != id)
            kept.append(element);
        else if (removed)
            ++*removed;
    }
    // Set even when nothing was dropped, so a text that parses as an object gives a result to
    // write in every case.
    root["docs"] = kept;
    return styled(root);
}

// Keeps one record per ID, the first link seen supplying its name and path. The entity is appended
// without a check for repeats, so an entity that lists an ID twice appears twice.
int DocumentRecords::add(const DbObjectId& entity, const DocumentLink& link)
{
    for (DocumentRecord& r : m_records)
        if (r.link.id == link.id) {
            r.entities.push_back(entity);
            return 0;
        }
    m_records.push_back({link, {entity}});
    return 1;
}

void DocumentRecords::load(const std::vector<DbObjectId>& entities, DocumentEntities& access)
{
    // Rebuilt from the texts alone, so what the records held before is gone even if no text
    // parses.
    m_records.clear();
    for (const DbObjectId& id : entities) {
        std::vector<DocumentLink> docs;
        if (!ParseDocumentLinks(access.linkText(id), docs))
            continue;
        for (const DocumentLink& d : docs)
            add(id, d);
    }
}

std::wstring DocumentRecords::attach(const std::vector<DbObjectId>& entities, DocumentLink link,
                                     DocumentEntities& access)
{
    // One ID is made before the loop, so all the entities join a single record.
    link.id = vyplat::newGuidText();
    for (const DbObjectId& id : entities) {
        // Comes before the text is tried, so the record lists the entity even when its text is
        // left unwritten.
        add(id, link);
        const std::wstring text = AttachDocumentText(access.linkText(id), link);
        if (!text.empty())
            access.writeLinkText(id, text);
    }
    return link.id;
}

// The rows are indexes into the records, not list positions. Nothing is erased inside the loop: a
// record to go is marked by emptying its ID, so the remaining indexes keep their meaning, and the
// marked ones are erased together at the end.
void DocumentRecords::remove(const std::vector<size_t>& rows, bool showAll,
                             const std::vector<DbObjectId>& selected, DocumentEntities& access)
{
    auto firstWithId = [this](const std::wstring& id) -> DocumentRecord* {
        for (DocumentRecord& r : m_records)
            if (r.link.id == id)
                return &r;
        return nullptr;
    };
    for (size_t row : rows) {
        if (row >= m_records.size())
            continue;
        // A copy: the record's ID is emptied below.
        const DocumentRecord record = m_records[row];
        if (showAll) {
            for (const DbObjectId& id : record.entities) {
                const std::wstring text = RemoveDocumentText(access.linkText(id), record.link.id);
                if (!text.empty())
                    access.writeLinkText(id, text);
            }
            if (DocumentRecord* r = firstWithId(record.link.id))
                r->link.id.clear();
            continue;
        }
        // The live record, whose entity list shrinks below, while the copy keeps the ID to search
        // for.
        DocumentRecord& r = m_records[row];
        for (const DbObjectId& id : selected) {
            int removed = 0;
            const std::wstring text =
                RemoveDocumentText(access.linkText(id), record.link.id, &removed);
            // The entity's text could not be read, so the entity stays on the record.
            if (text.empty())
                continue;
            if (removed > 0)
                r.entities.erase(std::remove(r.entities.begin(), r.entities.end(), id),
                                 r.entities.end());
            access.writeLinkText(id, text);
        }
        if (r.entities.empty())
            if (DocumentRecord* first = firstWithId(record.link.id))
                first->link.id.clear();
    }
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [](const DocumentRecord& r) { return r.link.id.empty(); }),
                    m_records.end());
}

std::vector<DbObjectId> DocumentRecords::entitiesOf(size_t record) const
{
    std::vector<DbObjectId> ids;
    if (record >= m_records.size())
        return ids;
    // Matches by ID, not by index alone, and joins the lists of the matching records in record
    // order.
    for (const DocumentRecord& r : m_records)
        if (r.link.id == m_records[record].link.id)
            ids.insert(ids.end(), r.entities.begin(), r.entities.end());
    return ids;
}

std::vector<DocumentRow> DocumentRecords::rows(bool showAll, DocumentEntities& access) const
{
    std::vector<DocumentRow> rows;
    for (size_t i = 0; i < m_records.size(); ++i) {
        bool lit = false;
        for (const DbObjectId& id : m_records[i].entities)
            if (access.highlighted(id)) {
                lit = true;
                break;
            }
        if (!showAll && !lit)
            continue;
        // The number is fixed when the row is made, so it follows record order, not display order.
        // With showAll and records 0 unlit, 1 lit, 2 lit, the list reads record 2 as "3", record 1
        // as "2" and record 0 as "1".
        DocumentRow row{i, std::to_wstring(rows.size() + 1), lit};
        if (showAll && lit)
            rows.insert(rows.begin(), row);
        else
            rows.push_back(row);
    }
    return rows;
}

bool HasProgramExtension(const std::wstring& path)
{
    static const wchar_t* const kPrograms[] = {
        L"exe", L"com",      L"bat",     L"cmd", L"msi", L"scr", L"pif", L"cpl", L"ps1",  L"vbs",
        L"vbe", L"js",       L"jse",     L"wsf", L"wsh", L"hta", L"jar", L"sh",  L"bash", L"run",
        L"bin", L"appimage", L"desktop", L"py",  L"pl",  L"lnk", L"reg", L"dll", L"so"};
    const std::wstring name = vyplat::fileNamePart(path);
    // Unlike in RoamNameOfFile, a leading dot counts, so a file named just ".exe" matches. Only
    // the last extension matters: "a.exe.txt" does not match.
    const size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring ext = name.substr(dot + 1);
    // The table is in lower case without dots, so "Setup.EXE" has to be folded before it is
    // compared; new entries must keep that form.
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(c));
    for (const wchar_t* p : kPrograms)
        if (ext == p)
            return true;
    return false;
}

OpenDecision DecideOpen(const DocumentLink& link, bool exists, bool executable)
{
    if (link.filelink.empty())
        return OpenDecision::eNothing;
    if (link.type == 1) {
        std::wstring scheme;
        const size_t colon = link.filelink.find(L"://");
        if (colon != std::wstring::npos)
            scheme = link.filelink.substr(0, colon);
        for (wchar_t& c : scheme)
            c = static_cast<wchar_t>(std::towlower(c));
        return scheme == L"http" || scheme == L"https" ? OpenDecision::eBrowser
                                                       : OpenDecision::eRefused;
    }
    // Tested before the program check, so a missing "a.exe" is reported as missing, not as
    // refused.
    if (!exists)
        return OpenDecision::eMissing;
    if (executable || HasProgramExtension(link.filelink))
        return OpenDecision::eRefused;
    return OpenDecision::eAskFirst;
}

} // namespace association
