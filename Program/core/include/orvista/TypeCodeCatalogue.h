#pragma once
// The catalogue of entity type codes, "Config/Property/QnStandardProperty.json"
// beside the program: one JSON object whose object members are the top-level
// nodes; a node's object members are its children, keyed by their
// identifiers. A node carries "ID" (the type code entities are given),
// "名称" (its name), "IsOperator" (true: the user may rename it and add and
// delete nodes at it) and "材质" (its material). Members of other types stay
// as they are. The file is in the ANSI code page (GBK); every text here is
// UTF-8.
#include <json/value.h>

#include <string>
#include <vector>

namespace orvista {

class TypeCodeCatalogue {
public:
    enum class Status {
        Ok,
        Missing,     // no file: the catalogue is empty
        Unreadable,  // the file could not be read
        Malformed,   // not JSON in a known encoding, too deeply nested, or not an object
        WriteFailed, // the file could not be replaced (the old one stays)
    };
    // Nodes nested deeper than this make the file malformed: the dialog
    // shows three levels, and no catalogue needs more than a few.
    static constexpr int kMaxNesting = 64;

    // A missing or refused file leaves the catalogue empty.
    Status load(const std::wstring& path);
    Status loadText(const std::string& bytes);
    // The whole catalogue, indented one member a line, replacing the file
    // only when the new one is complete.
    Status save(const std::wstring& path) const;

    const Json::Value& document() const { return m_root; }

    // A node by the keys that lead to it from the top (one key: a top-level
    // node); null when there is none or it is no object. The empty path is
    // the top level itself.
    Json::Value* node(const std::vector<std::string>& path);
    const Json::Value* node(const std::vector<std::string>& path) const;
    // The keys of the object members of a node, in the order the tree shows
    // them: descending by their bytes in the ANSI code page.
    std::vector<std::string> childKeys(const std::vector<std::string>& path) const;
    // A node's label in the tree: its "名称" where it has one, else its key;
    // at the third level the name shows only on an operator node.
    std::string label(const std::vector<std::string>& path) const;
    static bool isOperator(const Json::Value& node);

    // Adds a node "默认名称" with a new GUID text as its "ID" and key, below
    // the node of the path (the top level for an empty path), with an empty
    // "材质" when asked; its key, or empty when the parent is no node.
    std::string addNode(const std::vector<std::string>& parentPath, bool withMaterial);
    // Removes the node the path leads to, by its key; false when there is none.
    bool removeNode(const std::vector<std::string>& path);
    // Renames an operator node; false for another node.
    bool rename(const std::vector<std::string>& path, const std::string& name);

    // The node at the third level (a member of a member of a top-level node)
    // whose "ID" is the text (case counts); false when there is none.
    bool findById(const std::string& id, Json::Value& out) const;

private:
    Json::Value m_root{Json::objectValue};
};

// The catalogue's place beside the program.
std::wstring TypeCodeCataloguePath(const std::wstring& appFolder);

} // namespace orvista
