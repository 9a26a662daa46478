#pragma once
// The project index ("Index.idx"): the XML file that carries everything of a
// project that the object database does not hold. Its document element
// root has the coordinate system's name as CoordName and holds five
// sections, each an element root with a Category: "ViewPoint" (the saved
// viewpoints in a viewpoints element, groups holding their members),
// "Roams" (a Roams element with one roam element per roam), "Document"
// (the attached-document records), "CommonTree" and "GeoTree" (the two
// classification trees as their panes give them). Readers find the
// sections by their Category, in any order.
#include "QnRoamOperate.h"
#include "ViewPointRecord.h"

#include <string>
#include <vector>

namespace orvista {

// A saved viewpoint, or a group (record type 1) with its members.
struct ViewPointNode {
    ViewPointRecord record;
    std::vector<ViewPointNode> children;
};

// One attached document as a project keeps it: its id, code, name, file
// path or link, type (0 a document, 1 a link) and the GUIDs of the
// entities that carry it.
struct ProjectDocumentRecord {
    std::wstring id, code, name, fileLink;
    int type = 0;
    std::vector<std::wstring> entityGuids;
};

struct ProjectIndexContent {
    std::wstring coordName;
    std::vector<ViewPointNode> viewpoints;
    std::vector<CQnRoamOperate> roams;
    std::vector<ProjectDocumentRecord> documents;
    // The trees' texts: item-tree XML whose root is the section (its
    // Category is set when missing); a text that does not parse is left
    // out of the file.
    std::wstring commonTreeXml, geoTreeXml;
};

// Which sections a read found; a section that is missing leaves its part of
// the content empty (and its tree or list as it was, for the caller).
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
