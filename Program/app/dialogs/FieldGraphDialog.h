#pragma once
// The field-graph dialog: shows the colour band with its value scale and
// the list of band colours and values, lets the user choose the index (or
// the monitoring point type and date), import sample files, pick a standard
// band, switch blending and contour lines, and apply the band to the model.
// The state and its rules are orvista::FieldGraphSession; the dialog reads
// and writes the model's texts and shows the results.
#include "FieldGraph.h"

#include <DbObjectId.h>

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The band preview with its scale to the right.
class FieldBandPreview : public QWidget {
    Q_OBJECT
public:
    explicit FieldBandPreview(const orvista::FieldGraphSession& session, QWidget* parent);
    // The frame of the band inside the widget.
    QRect bandRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const orvista::FieldGraphSession& m_session;
};

class FieldGraphDialog : public QDialog {
    Q_OBJECT
public:
    // The session carries the mode and the flags of the command; bodies
    // are the entities to colour outside monitoring mode; redraw asks the
    // view to draw the model again.
    FieldGraphDialog(const orvista::FieldGraphSession& start, std::vector<DbObjectId> bodies,
                     const std::wstring& monitorDbPath, std::function<void()> redraw,
                     QWidget* parent);

    const orvista::FieldGraphSession& session() const { return m_session; }
    FieldBandPreview* preview() const { return m_preview; }
    QComboBox* indexList() const { return m_index; }
    QComboBox* intervalBox() const { return m_interval; }
    QDateEdit* datePicker() const { return m_date; }
    QTreeWidget* bandList() const { return m_list; }
    QPushButton* importButton() const { return m_import; }

    // The controls' handlers, open to the window tests.
    void onIndexChosen();
    void onApply();
    void onOk();
    // Colours the bodies by the dialog's state; false when it could not
    // (the reason was told).
    bool applyToModel();
    void onGradient();
    void onDateChanged();
    void onStandardBand();
    // Imports the files (as the file dialog would give them).
    void importFiles(const std::vector<std::wstring>& files);
    // Replaces band colour i (as choosing its swatch does).
    void setBandColour(int row, uint32_t colour);

private:
    void onImport();
    void onRowActivated(QTreeWidgetItem* item);
    void readControls();
    void showState();
    void fillBandList();
    void message(const QString& text, const QString& caption, bool error);

    orvista::FieldGraphSession m_session;
    std::vector<DbObjectId> m_bodies;
    std::wstring m_monitorDb;
    std::function<void()> m_redraw;
    bool m_filling = false;

    FieldBandPreview* m_preview;
    QLabel* m_intervalLabel;
    QComboBox* m_interval;
    QDateEdit* m_date;
    QComboBox* m_index;
    QPushButton* m_import;
    QCheckBox* m_isolines;
    QCheckBox* m_gradient;
    QTreeWidget* m_list;
};
