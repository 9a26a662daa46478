#pragma once
// The monitoring point import dialog: the points of a workbook grouped by
// type in a tree, the points of the chosen type in a list; OK writes the
// new types and the points into the monitoring database.
#include "MonitorImport.h"

#include <QDialog>

class QTreeWidget;
class QTableWidget;
class QTreeWidgetItem;

namespace orvista {

class MonitorImportDialog : public QDialog {
    Q_OBJECT
public:
    // Prepares the import at once (creating the database's schema when
    // there are points); `ui` shows progress and messages and may be null.
    MonitorImportDialog(std::vector<MonitorPointRecord> points, const std::wstring& databasePath,
                        SiteDataUi* ui = nullptr, QWidget* parent = nullptr);

    // The item tree of the database after OK; empty otherwise.
    const std::wstring& treeXml() const { return m_result; }
    const MonitorPointImport& import() const { return m_import; }
    QTreeWidget* typeTree() const { return m_tree; }
    QTableWidget* pointList() const { return m_list; }

    void accept() override;

private:
    void showPointsOfType(const std::wstring& typeId);
    void typeChosen(QTreeWidgetItem* item);

    MonitorPointImport m_import;
    SiteDataUi* m_ui;
    std::wstring m_result;
    QTreeWidget* m_tree = nullptr;
    QTableWidget* m_list = nullptr;
};

} // namespace orvista
