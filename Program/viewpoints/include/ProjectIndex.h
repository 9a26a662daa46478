#pragma once
// The project index ("Index.idx"): the XML file that carries everything of a
// project that the object database does not hold. Its document element
// root has the coordinate system's name as CoordName and holds five
// sections, each an element root with a Category: "ViewPoint" (the saved
// viewpoints), "Roams" (the roams), "Document" (the attached documents,
// which travel on their entities), "CommonTree" and "GeoTree" (the two
// classification trees). The panes that own a section write and read its
// text; the index only gathers them. Readers find the sections by their
// Category, in any order.
#include <string>

namespace orvista {

struct ProjectIndexContent {
    std::wstring coordName;
    // The sections' texts, each a complete XML text whose document element
    // is the section's root (its Category is set when missing), as the
    // association pane (viewpoints, roams, documents) and the classification
    // panes (the trees) give and take them. A text that does not parse is
    // left out of the file; read back, a section's text is its element
    // alone, without a declaration.
    std::wstring viewPointsXml, roamsXml, documentsXml, commonTreeXml, geoTreeXml;
};

// Which sections a read found; a section that is missing leaves its text
// empty (and its tree or list as it was, for the caller).
struct ProjectIndexSections {
    bool viewpoints = false, roams = false, documents = false, commonTree = false, geoTree = false;
};

// The index as UTF-8 bytes, with the declaration
// <?xml version="1.0" encoding="utf-8"?>; every text goes through the XML
// library, so quotes, "<" and "&" in names stay as they are.
std::string WriteProjectIndexText(const ProjectIndexContent& content);
// Writes the index to path through a temporary file that replaces it only
// when complete. False, with a reason, when it could not be written.
bool WriteProjectIndexFile(const std::wstring& path, const ProjectIndexContent& content,
                           std::wstring& error);

// Reads an index. False, with a reason and content untouched, when the
// bytes are no XML or have no root element, or a tree section nests its
// items deeper than a classification can; sections not found are only
// reported as missing.
bool ReadProjectIndexText(const std::string& bytes, ProjectIndexContent& content,
                          ProjectIndexSections& found, std::wstring& error);
bool ReadProjectIndexFile(const std::wstring& path, ProjectIndexContent& content,
                          ProjectIndexSections& found, std::wstring& error);

// A text without its leading XML declaration (texts that went through
// other writers may declare an encoding such as "utf - 8" that no parser
// knows; the texts here are UTF-8 whatever they declare).
std::wstring StripXmlDeclaration(const std::wstring& text);

} // namespace orvista
