#pragma once
// The dialogs around a geology cut: the choice of the model to cut from the
// geology tree, and the colours of the kinds of geology bodies. Thin Qt
// layers over GeoCutChoices.
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "DbObjectId.h"
#include "vyplat/CString.h"

class CViewTreeData;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct GeoTreeNodeData;

namespace Chromaven {
class ReportCtrl;
}

// "请选择待剖分的模型": the geology tree without its type-2 nodes. Every
// selection is reported (nodeSelected); OK makes the chosen model's
// entities visible again and answers its ID.
class CutModelDialog : public QDialog {
    Q_OBJECT
public:
    using Finder = std::function<DbObjectId(const CString& guid)>;
    CutModelDialog(const CString& treeXml, Finder find, QWidget* parent = nullptr);
    ~CutModelDialog() override;

    // The confirmed node's ID; empty until OK, and after OK on an item
    // without a record.
    const CString& ChosenId() const { return m_chosen; }
    QTreeWidget* Tree() const { return m_tree; }
    // The tree item showing the node of that ID (null when none).
    QTreeWidgetItem* ItemOf(const CString& id) const;

    // OK: no current item cancels; a node whose NodeInfo is not XML keeps
    // the dialog open.
    void accept() override;

signals:
    // A node was selected; the frame passes it to the view and the panes.
    void nodeSelected(const GeoTreeNodeData* node);

private:
    std::unique_ptr<CViewTreeData> m_data;
    Finder m_find;
    QTreeWidget* m_tree;
    CString m_chosen;
};

// "地质体颜色设置": one row per body kind (number, code, name, colour
// swatch); the standard scheme colours every row; OK answers the rows.
class BodyColourDialog : public QDialog {
    Q_OBJECT
public:
    using SchemePicker = std::function<std::vector<unsigned long>()>;
    explicit BodyColourDialog(const std::vector<DbObjectId>& bodies, QWidget* parent = nullptr);

    // Where the standard scheme comes from; by default the scheme picker
    // over Config/ColorSchemeFile.xml beside the program.
    void SetSchemePicker(SchemePicker picker) { m_picker = std::move(picker); }
    void ApplyStandardScheme();
    void accept() override;

    Chromaven::ReportCtrl* List() const { return m_list; }
    QPushButton* SchemeButton() const { return m_scheme; }
    const std::vector<CString>& Codes() const { return m_codes; }
    const std::vector<CString>& Names() const { return m_names; }
    const std::vector<unsigned long>& Colours() const { return m_colours; }

private:
    void SetRowColour(int row, unsigned long colour);

    Chromaven::ReportCtrl* m_list;
    QPushButton* m_scheme;
    SchemePicker m_picker;
    std::vector<CString> m_codes, m_names;
    std::vector<unsigned long> m_colours;
};
