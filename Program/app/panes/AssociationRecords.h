#pragma once
// What the association pane keeps, without its widgets: the viewpoint tree
// (viewpoints and folders with their records), the roams' section of the
// project index, the check of a roam point file, and the attached-document
// records built from the entities' "DocumentLink" texts. The pane shows
// these; the project code fills and reads them through the section texts.
#include <DbObjectId.h>
#include <QnRoamOperate.h>
#include <ViewPointRecord.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace association {

// The first of base, "base(1)", "base(2)", ... that no sibling label
// carries.
std::wstring MakeUniqueName(const std::wstring& base, const std::vector<std::wstring>& siblings);

// One item of the viewpoint tree: a viewpoint (record type 0) or a folder
// (type 1), owning its record and its children.
struct ViewpointNode {
    ViewPointRecord record;
    ViewpointNode* parent = nullptr;
    std::vector<std::unique_ptr<ViewpointNode>> children;
    bool isFolder() const { return record.type == 1; }
};

class ViewpointTree {
public:
    // The top-level items (children of an invisible root).
    const std::vector<std::unique_ptr<ViewpointNode>>& topLevel() const { return m_root.children; }
    // The folder a new item goes into for the caret item: none (the top
    // level, null) for no caret, the caret itself when it is a folder, else
    // the caret's parent.
    static ViewpointNode* parentForNew(ViewpointNode* caret);
    // The labels under a parent (null: the top level).
    std::vector<std::wstring> labelsUnder(const ViewpointNode* parent) const;
    // A new viewpoint or folder with the record given (its name, parent id
    // and, for a viewpoint, a new id are set here) appended under the folder
    // that parentForNew gives for the caret; named "视点" or "文件夹" made
    // unique among its siblings. Answers the new node.
    ViewpointNode* add(ViewPointRecord record, bool folder, ViewpointNode* caret);
    // Takes the node with its whole subtree out (their records go with it).
    void remove(ViewpointNode* node);
    void clear() { m_root.children.clear(); }
    // Every node, depth first.
    size_t size() const;

    // The project index's ViewPoint section: <root Category='ViewPoint'>
    // holding <viewpoints> with one <view> per top-level item, a folder's
    // holding those of its items.
    std::wstring sectionXml() const;
    // The tree becomes the viewpoints of a ViewPoint section (or of any
    // text whose /root/viewpoints holds them); false, with the tree
    // emptied, for a text that does not parse.
    bool loadSectionXml(const std::wstring& text);

private:
    ViewpointNode m_root;
};

// The roams' section of the project index: <root Category='Roams'> with
// <Roams> holding one <roam> per record, in order.
std::wstring RoamsSectionXml(const std::vector<const CQnRoamOperate*>& roams);
// The roams of a Roams section: one record per <roam> child of
// /root/Roams whose name is not empty; none for a text that does not parse.
std::vector<std::unique_ptr<CQnRoamOperate>> ReadRoamsSection(const std::wstring& text);

// Whether a file holds roam points: every line gives exactly three pieces
// when split at commas (empty pieces dropped). An empty file passes; a
// file that cannot be opened, or an empty line, does not.
bool IsRoamPointFile(const std::wstring& path);
// The roam's name for a file: its name without the last extension.
std::wstring RoamNameOfFile(const std::wstring& path);

// One attached document as an entity's "DocumentLink" text lists it.
struct DocumentLink {
    std::wstring id, code, name, filelink;
    int type = 0; // 0 a document ("文档"), 1 a link ("链接")
};

// The documents of a DocumentLink text ({"docs": [...]}); false for an
// empty text or one that does not parse.
bool ParseDocumentLinks(const std::wstring& text, std::vector<DocumentLink>& docs);
// The text of an entity that gets a document: {"docs": [document]} for an
// empty text, the document appended for one that parses; "" (nothing to
// write) when the text does not parse or already lists a document of the
// same code, name, link and type.
std::wstring AttachDocumentText(const std::wstring& text, const DocumentLink& doc);
// The text with only the documents whose ID is non-empty and differs from
// id; removed tells how many went. "" when the text does not parse.
std::wstring RemoveDocumentText(const std::wstring& text, const std::wstring& id,
                                int* removed = nullptr);

// The project index's Document section: <root Category='Document'/>,
// always empty. The documents travel on their entities' DocumentLink texts
// and are read back from those once the model is in.
std::wstring DocumentsSectionXml();

// A document record of the pane: one per document ID, with every entity
// that carries it.
struct DocumentRecord {
    DocumentLink link;
    std::vector<DbObjectId> entities;
};

// The entities' side of the documents: their DocumentLink texts and their
// highlight. The shell reads the working database; tests keep a map.
class DocumentEntities {
public:
    virtual ~DocumentEntities() = default;
    virtual std::wstring linkText(const DbObjectId& id) = 0;
    virtual bool writeLinkText(const DbObjectId& id, const std::wstring& text) = 0;
    virtual bool highlighted(const DbObjectId& id) = 0;
};

// One row of the document list.
struct DocumentRow {
    size_t record = 0;        // index into the records
    std::wstring number;      // "序号"
    bool highlighted = false; // "√" and selected
};

class DocumentRecords {
public:
    const std::vector<DocumentRecord>& records() const { return m_records; }
    void clear() { m_records.clear(); }
    // The entity joins the first record of that ID (0), or a new record is
    // appended (1).
    int add(const DbObjectId& entity, const DocumentLink& link);
    // The records of the entities' texts, in the order given.
    void load(const std::vector<DbObjectId>& entities, DocumentEntities& access);
    // A new document (its id is set here) on each of the entities, in
    // order: the records gain it, and every entity's text gets it (unless it
    // lists the same document already or does not parse). Answers the id.
    std::wstring attach(const std::vector<DbObjectId>& entities, DocumentLink link,
                        DocumentEntities& access);
    // Deletes the documents of these records: with showAll from every
    // entity of each, else only from the selected entities (a record keeps
    // the others). Records left without a document or entity go.
    void remove(const std::vector<size_t>& rows, bool showAll,
                const std::vector<DbObjectId>& selected, DocumentEntities& access);
    // Every entity that carries a document of the record's ID.
    std::vector<DbObjectId> entitiesOf(size_t record) const;
    // The list's rows: with showAll every record, the highlighted ones
    // inserted at the top; without, only the highlighted ones.
    std::vector<DocumentRow> rows(bool showAll, DocumentEntities& access) const;

private:
    std::vector<DocumentRecord> m_records;
};

// What opening a document comes to.
enum class OpenDecision {
    eNothing,  // no link
    eBrowser,  // an http or https link
    eAskFirst, // an existing file, opened after the user agrees
    eMissing,  // "文档不存在。"
    eRefused,  // another kind of link, or a program: "打开文档错误。"
};
// exists and executable describe the file the link names (for documents).
OpenDecision DecideOpen(const DocumentLink& link, bool exists, bool executable);
// Whether a file name ends in an extension that runs a program.
bool HasProgramExtension(const std::wstring& path);

} // namespace association
