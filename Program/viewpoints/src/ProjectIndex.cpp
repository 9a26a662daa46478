#include "ProjectIndex.h"

#include "RecordXml.h"
#include "orvista/ItemTreeXml.h"

#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <sstream>

namespace orvista {

namespace {

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// A group deeper than this is refused: the reader recurses once per level.
constexpr int kMaxViewpointDepth = 64;

std::string u8(const std::wstring& text) { return vyplat::wideToUtf8(text); }
std::wstring wide(const char* text) { return vyplat::utf8ToWide(text); }

bool parseText(pugi::xml_document& doc, const std::wstring& text)
{
    const std::string bytes = u8(StripXmlDeclaration(text));
    return static_cast<bool>(
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8));
}

// The element's own text, as one document, for the record readers.
std::wstring elementText(const pugi::xml_node& element)
{
    pugi::xml_document own;
    own.append_copy(element);
    std::ostringstream out;
    own.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return vyplat::utf8ToWide(out.str());
}

void appendViewpoints(pugi::xml_node parent, const std::vector<ViewPointNode>& nodes)
{
    for (const ViewPointNode& node : nodes) {
        pugi::xml_document view;
        if (!parseText(view, node.record.ToXml()) || !view.child("view"))
            continue;
        pugi::xml_node added = parent.append_copy(view.child("view"));
        // A group holds its members' records after its own fields.
        if (node.record.type == 1)
            appendViewpoints(added, node.children);
    }
}

bool readViewpoints(const pugi::xml_node& parent, std::vector<ViewPointNode>& nodes, int depth)
{
    if (depth > kMaxViewpointDepth)
        return false;
    for (pugi::xml_node view : parent.children("view")) {
        ViewPointNode node;
        node.record.FromXml(elementText(view));
        if (node.record.type == 1 && !readViewpoints(view, node.children, depth + 1))
            return false;
        nodes.push_back(std::move(node));
    }
    return true;
}

// A tree's text as a section: its root element, with the Category given
// when it has none; nothing when the text does not parse.
void appendTree(pugi::xml_node parent, const std::wstring& text, const char* category)
{
    pugi::xml_document tree;
    if (text.empty() || !parseText(tree, text) || !tree.child("root"))
        return;
    pugi::xml_node section = parent.append_copy(tree.child("root"));
    if (!section.attribute("Category"))
        section.prepend_attribute("Category") = category;
}

pugi::xml_node findSection(const pugi::xml_document& doc, const char* category)
{
    // The section is chosen by its Category value, bound as a variable.
    pugi::xpath_variable_set variables;
    variables.set("category", category);
    // Indexes of one section hold it as their document element.
    const pugi::xpath_query query(
        "/root[@Category = $category] | /root/root[@Category = $category]", &variables);
    return doc.select_node(query).node();
}

} // namespace

std::wstring StripXmlDeclaration(const std::wstring& text)
{
    size_t start = 0;
    while (start < text.size() && (text[start] == L'\xFEFF' || std::iswspace(text[start])))
        ++start;
    if (text.compare(start, 5, L"<?xml") != 0 ||
        (start + 5 < text.size() && !std::iswspace(text[start + 5]) && text[start + 5] != L'?'))
        return text;
    const size_t end = text.find(L"?>", start);
    return end == std::wstring::npos ? text : text.substr(end + 2);
}

std::string WriteProjectIndexText(const ProjectIndexContent& content)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    root.append_attribute("CoordName") = u8(content.coordName).c_str();

    pugi::xml_node viewpoints = root.append_child("root");
    viewpoints.append_attribute("Category") = "ViewPoint";
    appendViewpoints(viewpoints.append_child("viewpoints"), content.viewpoints);

    pugi::xml_node roams = root.append_child("root");
    roams.append_attribute("Category") = "Roams";
    pugi::xml_node roamList = roams.append_child("Roams");
    for (const CQnRoamOperate& roam : content.roams) {
        pugi::xml_document one;
        if (parseText(one, roam.ToXml()) && one.child("roam"))
            roamList.append_copy(one.child("roam"));
    }

    pugi::xml_node documents = root.append_child("root");
    documents.append_attribute("Category") = "Document";
    for (const ProjectDocumentRecord& record : content.documents) {
        pugi::xml_node d = documents.append_child("Document");
        d.append_attribute("ID") = u8(record.id).c_str();
        d.append_attribute("code") = u8(record.code).c_str();
        d.append_attribute("name") = u8(record.name).c_str();
        d.append_attribute("filelink") = u8(record.fileLink).c_str();
        d.append_attribute("type") = record.type;
        for (const std::wstring& guid : record.entityGuids)
            d.append_child("Entity").append_attribute("ID") = u8(guid).c_str();
    }

    appendTree(root, content.commonTreeXml, "CommonTree");
    appendTree(root, content.geoTreeXml, "GeoTree");

    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return kDeclaration + out.str();
}

bool WriteProjectIndexFile(const std::wstring& path, const ProjectIndexContent& content,
                           std::wstring& error)
{
    if (vyplat::writeFileAtomically(path, WriteProjectIndexText(content)))
        return true;
    error = L"无法写入工程索引：" + vyplat::utf8ToWide(std::strerror(errno));
    return false;
}

bool ReadProjectIndexText(const std::string& bytes, ProjectIndexContent& content,
                          ProjectIndexSections& found, std::wstring& error)
{
    ProjectIndexSections seen;
    pugi::xml_document doc;
    // The bytes are UTF-8, whatever the declaration says.
    const std::string text = u8(StripXmlDeclaration(vyplat::utf8ToWide(bytes)));
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8) ||
        !doc.child("root")) {
        error = L"工程索引不是可读的XML文件。";
        return false;
    }
    ProjectIndexContent read;
    read.coordName = wide(doc.child("root").attribute("CoordName").value());

    if (pugi::xml_node section = findSection(doc, "ViewPoint")) {
        seen.viewpoints = true;
        if (!readViewpoints(section.child("viewpoints"), read.viewpoints, 0)) {
            error = L"工程索引中的视点分类层次过深。";
            return false;
        }
    }
    if (pugi::xml_node section = findSection(doc, "Roams")) {
        seen.roams = true;
        for (pugi::xml_node roam : section.child("Roams").children("roam")) {
            CQnRoamOperate record;
            record.FromXml(elementText(roam));
            record.xml = record.ToXml();
            read.roams.push_back(std::move(record));
        }
    }
    if (pugi::xml_node section = findSection(doc, "Document")) {
        seen.documents = true;
        for (pugi::xml_node d : section.children("Document")) {
            ProjectDocumentRecord record;
            record.id = wide(d.attribute("ID").value());
            record.code = wide(d.attribute("code").value());
            record.name = wide(d.attribute("name").value());
            record.fileLink = wide(d.attribute("filelink").value());
            record.type = d.attribute("type").as_int() == 1 ? 1 : 0;
            for (pugi::xml_node e : d.children("Entity"))
                record.entityGuids.push_back(wide(e.attribute("ID").value()));
            read.documents.push_back(std::move(record));
        }
    }
    const struct {
        const char* category;
        std::wstring* text;
        bool* flag;
    } trees[] = {{"CommonTree", &read.commonTreeXml, &seen.commonTree},
                 {"GeoTree", &read.geoTreeXml, &seen.geoTree}};
    for (const auto& tree : trees) {
        pugi::xml_node section = findSection(doc, tree.category);
        if (!section)
            continue;
        const std::wstring sectionText = elementText(section);
        std::vector<TreeItem> items;
        if (!ParseItemTree(sectionText, items)) {
            error = L"工程索引中的分类树无法读取。";
            return false;
        }
        *tree.text = sectionText;
        *tree.flag = true;
    }
    content = std::move(read);
    found = seen;
    return true;
}

bool ReadProjectIndexFile(const std::wstring& path, ProjectIndexContent& content,
                          ProjectIndexSections& found, std::wstring& error)
{
    std::string bytes;
    if (!vyplat::readFileBytes(path, bytes)) {
        error = L"无法读取工程索引：" + vyplat::utf8ToWide(std::strerror(errno));
        return false;
    }
    return ReadProjectIndexText(bytes, content, found, error);
}

} // namespace orvista
