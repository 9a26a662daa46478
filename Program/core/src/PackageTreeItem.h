#pragma once
// The node builder shared by the package and geology tree readers.
#include <rapidjson/document.h>

#include <pugixml.hpp>
#include <string>

namespace orvista {

// Appends one Item for the JSON node (and its subtree) to parent. False,
// with the reason, when a node is not an object, "Id" or "Txt" is not a
// string, "IsE" is not a boolean, a group's "Cid" is not an array of
// nodes, or the nesting is deeper than the tree can sensibly hold; parent
// may then hold part of the subtree.
bool AppendPackageTreeItem(const rapidjson::Value& node, pugi::xml_node parent,
                           pugi::xml_document& document, const std::wstring& parentId,
                           std::wstring& error, int depth = 0);

// Appends the root element of the geology tree, then that of the
// construction tree without the geology model's own entry.
void MergeConstructTrees(pugi::xml_node destination, const std::wstring& constructXml,
                         const std::wstring& geoTreeXml);

} // namespace orvista
