/*
 * Writes and reads a project index: one UTF-8 XML document whose root element carries CoordName
 * and holds up to five sections, each a nested root element told apart by its Category. Both
 * directions loop over kSections, whose member pointers tie a category to its text in the content
 * and to its flag in what was found. The writer leaves out a section whose text is empty or does
 * not parse. The reader skips absent sections, but a damaged classification tree fails the whole
 * read.
 */
#include "ProjectIndex.h"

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
#include <vector>

namespace orvista {

namespace {

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

std::string u8(const std::wstring& text) { return vyplat::wideToUtf8(text); }
std::wstring wide(const char* text) { return vyplat::utf8ToWide(text); }

bool parseText(pugi::xml_document& doc, const std::wstring& text)
{
    const std::string bytes = u8(StripXmlDeclaration(text));
    return static_cast<bool>(
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8));
}

// The element's own text, as one document.
std::wstring elementText(const pugi::xml_node& element)
{
    pugi::xml_document own;
    own.append_copy(element);
    std::ostringstream out;
    own.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return vyplat::utf8ToWide(out.str());
}

// The five sections in the order they are written, with their place in the
// content and in what a read found.
struct Section {
    const char* category;
    std::wstring ProjectIndexContent::*text;
    bool ProjectIndexSections::*found;
    bool tree; // a classification tree: checked when read
};
const Section kSections[] = {
    {"ViewPoint", &ProjectIndexContent::viewPointsXml, &ProjectIndexSections::viewpoints, false},
    {"Roams", &ProjectIndexContent::roamsXml, &ProjectIndexSections::roams, false},
    {"Document", &ProjectIndexContent::documentsXml, &ProjectIndexSections::documents, false},
    {"CommonTree", &ProjectIndexContent::commonTreeXml, &ProjectIndexSections::commonTree, true},
    {"GeoTree", &ProjectIndexContent::geoTreeXml, &ProjectIndexSections::geoTree, true},
};

// A section's text as the section: its root element, with the Category
// given when it has none; nothing when the text does not parse.
void appendSection(pugi::xml_node parent, const std::wstring& text, const char* category)
{
    pugi::xml_document section;
    if (text.empty() || !parseText(section, text) || !section.child("root"))
        return;
    // The copy belongs to the parent's document, so it outlives the local one it was parsed in.
    pugi::xml_node added = parent.append_copy(section.child("root"));
    if (!added.attribute("Category"))
        added.prepend_attribute("Category") = category;
}

pugi::xml_node findSection(const pugi::xml_document& doc, const char* category)
{
    // The section is chosen by its Category value, bound as a variable.
    pugi::xpath_variable_set variables;
    variables.set("category", category);
    // Indexes of one section hold it as their document element.
    const pugi::xpath_query query(
        "/root[@Category = $category] | /root/root[@Category = $category]", &variables);
    // When a category occurs twice, the first element in document order is taken; when it is
    // absent, the node is null and the reader skips it.
    return doc.select_node(query).node();
}

} // namespace

// Returns what follows the declaration, dropping blanks and a byte order mark in front of it as
// well. Text without a declaration, or with one that is never closed, comes back whole, with its
// leading characters.
std::wstring StripXmlDeclaration(const std::wstring& text)
{
    size_t start = 0;
    while (start < text.size() && (text[start] == L'\xFEFF' || std::iswspace(text[start])))
        ++start;
    // The character after the five must be a blank, a question mark or the end of the text;
    // otherwise an xml-stylesheet instruction would be cut off as if it were the declaration.
    if (text.compare(start, 5, L"<?xml") != 0 ||
        (start + 5 < text.size() && !std::iswspace(text[start + 5]) && text[start + 5] != L'?'))
        return text;
    const size_t end = text.find(L"?>", start);
    return end == std::wstring::npos ? text : text.substr(end + 2);
}

// With every section empty the result still has its root element and CoordName, which is enough
// for ReadProjectIndexText to accept it.
std::string WriteProjectIndexText(const ProjectIndexContent& content)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    root.append_attribute("CoordName") = u8(content.coordName).c_str();
    for (const Section& section : kSections)
        appendSection(root, content.*section.text, section.category);
    std::ostringstream out;
    // The declaration is put in front by hand below, so save must not write one too.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return kDeclaration + out.str();
}

bool WriteProjectIndexFile(const std::wstring& path, const ProjectIndexContent& content,
                           std::wstring& error)
{
    if (vyplat::writeFileAtomically(path, WriteProjectIndexText(content)))
        return true;
    // The message depends on errno as the failed write left it: no call that may change it belongs
    // between the two.
    error = L"无法写入工程索引：" + vyplat::utf8ToWide(std::strerror(errno));
    return false;
}

bool ReadProjectIndexText(const std::string& bytes, ProjectIndexContent& content,
                          ProjectIndexSections& found, std::wstring& error)
{
    // Results gather in seen and read and reach the caller only at the end, so a failed read
    // leaves content and found as they were.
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
    for (const Section& section : kSections) {
        pugi::xml_node element = findSection(doc, section.category);
        if (!element)
            continue;
        std::wstring sectionText = elementText(element);
        std::vector<TreeItem> items;
        // The parsed items are dropped: parsing only proves that the tree is readable, and the
        // content keeps the text.
        if (section.tree && !ParseItemTree(sectionText, items)) {
            error = L"工程索引中的分类树无法读取。";
            return false;
        }
        read.*section.text = std::move(sectionText);
        seen.*section.found = true;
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
