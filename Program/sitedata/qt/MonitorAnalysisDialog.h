#pragma once
// The monitoring data analysis window: a condition row (filter choice and
// date range) over the list of results of one analysis kind, filled from the
// monitoring database a moment after the window opens.
#include "MonitorAnalysis.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QTreeWidget;

namespace orvista {

class MonitorAnalysisDialog : public QDialog {
    Q_OBJECT
public:
    MonitorAnalysisDialog(int kind, const std::wstring& monitorDbPath, QWidget* parent = nullptr);

    int kind() const { return m_kind; }
    QComboBox* filterBox() const { return m_filter; }
    QDateEdit* startPicker() const { return m_start; }
    QDateEdit* endPicker() const { return m_end; }
    QTreeWidget* resultList() const { return m_list; }
    // True once the data set was read (a moment after opening).
    bool loaded() const { return m_loaded; }
    // Reads the data set and fills the list now.
    void load();

private:
    void refill();
    void showRows(const std::vector<AnalysisRow>& rows);

    int m_kind;
    std::wstring m_path;
    std::vector<AnalysisPointRecord> m_points;
    bool m_loaded = false;
    bool m_settingRange = false;
    QComboBox* m_filter;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QTreeWidget* m_list;
};

} // namespace orvista
