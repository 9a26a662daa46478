#pragma once
// The data side of the classification tree: the items of a check-box tree
// with their records, read from and written to item-tree XML. A widget
// shows these items; this class holds them, their check and expansion
// state, the caret item and the records the Qt-free code works with.
//
// A tree holds either the common tree (records CommonTreeNodeData, XML
// Category 'CommonTree') or the geology tree (GeoTreeNodeData, 'GeoTree').
// Entities are found through the GUID index the program gives (findEntity).
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "DbObjectId.h"
#include "OrvGeologyExport.h"
#include "vyplat/CString.h"

struct ViewTreeItem;

struct ORVGEOLOGY_API CommonTreeNodeData {
    CString m_strID;
    CString m_strName;
    CString m_strTypeCode;
    CString m_strNumber;
    CString m_strParentID;
    CString m_strLayer;
    uint8_t m_bEntity = 0;
    int32_t m_bHide = 0;
    std::set<DbObjectId> m_setEntityIds;
    ViewTreeItem* m_hItem = nullptr;
    CString m_strExtAttribute;
};

struct ORVGEOLOGY_API GeoTreeNodeData {
    CString m_strID;
    CString m_strName;
    CString m_strParentID;
    int32_t m_nType = -1;
    int32_t m_bHide = 0;
    ViewTreeItem* m_hItem = nullptr;
    CString m_strLayer;
    CString m_strSubXml = L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><NodeInfo/>";
};

// One item of the tree. Exactly one of the two records is set for items
// the readers made; both are null for items without a record.
struct ORVGEOLOGY_API ViewTreeItem {
    CString text;
    int image = 0;
    bool checked = false;
    bool expanded = false;
    ViewTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<ViewTreeItem>> children;
    CommonTreeNodeData* common = nullptr;
    GeoTreeNodeData* geo = nullptr;
    // The item stands for a loaded model: LoadTreeXml made it of a text's
    // root element (the first model's top item, or a later model that
    // joined it).
    bool modelRoot = false;
    // The ID text of whichever record the item carries ("" without one).
    CString id() const;
};

class ORVGEOLOGY_API CViewTreeData {
public:
    CViewTreeData();
    ~CViewTreeData();
    CViewTreeData(const CViewTreeData&) = delete;
    CViewTreeData& operator=(const CViewTreeData&) = delete;

    // The GUID index: the entity of a GUID text, null when none. The
    // default finds none.
    std::function<DbObjectId(const CString& guid)> findEntity;
    // A new GUID text for new categories; unset gives them an empty ID.
    std::function<CString()> newGuid;

    void LoadTreeXml(const CString& xml);
    void InsertTreeXml(const CString& xml, ViewTreeItem* parent = nullptr);
    void InsertCheckedTreeXml(const CString& xml, ViewTreeItem* parent = nullptr);
    void InsertItemXml(const CString& xml);
    ViewTreeItem* FindItemById(const CString& id, ViewTreeItem* start = nullptr) const;
    CString GetCommonTreeXml() const;
    CString GetGeoTreeXml() const;
    void ClearCommonTree();
    void ClearGeoTree();
    void ClearAllItems();

    // ---- entity links and editing ---------------------------------------------------
    // Appends the entities of the item and of all its descendants (a common
    // item's further entities first, then the one its ID names); with
    // checkedOnly only those of checked items, children of unchecked items
    // included. Duplicates stay. Answers the length of ids.
    int CollectCommonEntityIds(std::vector<DbObjectId>& ids, const ViewTreeItem* item,
                               int checkedOnly) const;
    // The same for the geology tree, through the items' own IDs only.
    int CollectGeoEntityIds(std::vector<DbObjectId>& ids, const ViewTreeItem* item,
                            int checkedOnly) const;
    // Selects the common items whose further entities hold the ids: each
    // entity selects the first such item in record order. The first found
    // item becomes the caret; none found leaves the selection empty.
    void SelectEntityItems(std::vector<DbObjectId> ids);
    // SelectEntityItems, and for the entities no item's set holds, the items
    // their GUID names (an entity picked in the view finds its own item).
    void SelectItemsOfEntities(std::vector<DbObjectId> ids);
    // A new category "新建类别" under the caret (top level without one),
    // checked and made the caret; its layer and parent ID come from the
    // caret's record.
    ViewTreeItem* AddCategory();
    // Takes an edited label: an empty text keeps the old one; otherwise the
    // label and the record's name change. True when something changed.
    bool EndLabelEdit(ViewTreeItem* item, const CString& text);
    // The geology tree's top item from the root of a common-tree text.
    void CreateGeoRootItem(const CString& commonTreeXml);

    // ---- moving, deleting and checking items -------------------------------------------
    // Keys of MoveItem: End puts the item last among its siblings, Home
    // first, Up before its previous sibling, Down after its next one.
    enum MoveKey : unsigned { kKeyEnd = 35, kKeyHome = 36, kKeyUp = 38, kKeyDown = 40 };
    // Moves the item with its branch among its siblings and makes it the
    // caret; other keys and a null item do nothing (false).
    bool MoveItem(ViewTreeItem* item, unsigned key);
    // What a drop of one item onto another did.
    enum class DropResult {
        kNothing,        // onto itself, its parent or no item
        kMoved,          // the branch became the target's last child
        kMerged,         // a folder onto a folder of the same label: its children moved
        kIntoDescendant, // refused: a folder cannot go below itself
    };
    // Drops source on target: the branch moves below the target (a folder
    // with children onto a folder of the same label merges into it and
    // goes). Moved items take their new parent's ID as parent ID, so the
    // written tree keeps entities below the group that names them.
    DropResult DropItem(ViewTreeItem* source, ViewTreeItem* target);
    // Takes the item with its branch out of the tree; their records go with
    // them. Answers the entities of the branch, checked or not, in the
    // order CollectCommonEntityIds and CollectGeoEntityIds give them.
    std::vector<DbObjectId> DeleteBranch(ViewTreeItem* item);
    // Unloads the first model of the tree: the top item goes with its
    // branch, except the models that later loads put below it, which stay
    // (the first of them becomes the top item, the others its children).
    // Answers the entities of what went, for the caller to erase.
    std::vector<DbObjectId> UnloadFirstModel();
    // The model an item belongs to: a model that joined the top item (the
    // item or its ancestor right below the top item), else the first model
    // (the top item). Null for no item or an item of no model.
    ViewTreeItem* ModelOf(ViewTreeItem* item) const;
    // Unloads the model the item belongs to and nothing else: a later
    // model goes with its branch, the first model as UnloadFirstModel
    // takes it. Answers the entities of what went.
    std::vector<DbObjectId> UnloadModel(ViewTreeItem* item);
    // The item and all its descendants take the check state.
    void CheckBranch(ViewTreeItem* item, bool checked);
    // The item and every ancestor are checked.
    void CheckWithParents(ViewTreeItem* item);
    // Everything is unchecked but the item, which becomes the caret.
    void CheckOnly(ViewTreeItem* item);

    const std::vector<ViewTreeItem*>& selection() const { return m_selected; }
    void setSelection(std::vector<ViewTreeItem*> items);
    void setCaret(ViewTreeItem* item) { m_caret = item; }

    const std::vector<std::unique_ptr<ViewTreeItem>>& topItems() const { return m_top; }
    ViewTreeItem* rootItem() const { return m_hRootItem; }
    ViewTreeItem* caret() const { return m_caret; }
    const std::vector<std::unique_ptr<CommonTreeNodeData>>& commonRecords() const
    {
        return m_vecCommonData;
    }
    const std::vector<std::unique_ptr<GeoTreeNodeData>>& geoRecords() const { return m_vecGeoData; }

private:
    struct Xml;
    ViewTreeItem* insert(ViewTreeItem* parent, const CString& text, int image);
    std::vector<std::unique_ptr<ViewTreeItem>>& siblingsOf(const ViewTreeItem* item);
    std::unique_ptr<ViewTreeItem> detach(ViewTreeItem* item);
    void attach(std::unique_ptr<ViewTreeItem> item, ViewTreeItem* parent);
    void forgetBranch(const ViewTreeItem* item);
    void applyBaseProperties();
    int collect(std::vector<DbObjectId>& ids, const ViewTreeItem* item, int checkedOnly,
                bool common) const;

    std::vector<std::unique_ptr<ViewTreeItem>> m_top;
    ViewTreeItem* m_hRootItem = nullptr;
    ViewTreeItem* m_caret = nullptr;
    std::vector<ViewTreeItem*> m_selected;
    std::vector<std::unique_ptr<CommonTreeNodeData>> m_vecCommonData;
    std::vector<std::unique_ptr<GeoTreeNodeData>> m_vecGeoData;
};
