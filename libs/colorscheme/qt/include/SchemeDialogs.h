#pragma once
// The colour library's dialogs: the scheme picker, the scheme editor and
// the ramp picker, over the process-wide scheme store.
#include <QDialog>

#include <vector>

#include "ChromavenQtExport.h"
#include "SchemeEditor.h"
#include "vyplat/CString.h"

class QComboBox;
class QRadioButton;

namespace Chromaven {

class ReportCtrl;

// Fills a two-column list ("序号", "颜色") with one swatch row per colour.
CHROMAVENQT_API void FillSchemeList(ReportCtrl* list, const std::vector<unsigned long>& colours);
CHROMAVENQT_API void SetUpSchemeList(ReportCtrl* list);

class CHROMAVENQT_API SchemeViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit SchemeViewDialog(QWidget* parent = nullptr);
    const std::vector<unsigned long>& Chosen() const { return m_chosen; }
    QComboBox* Combo() const { return m_combo; }
    ReportCtrl* List() const { return m_list; }

private:
    void ShowSelected();
    QComboBox* m_combo;
    ReportCtrl* m_list;
    std::vector<unsigned long> m_chosen;
};

class CHROMAVENQT_API SchemeEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit SchemeEditDialog(QWidget* parent = nullptr);
    // Tests answer the messages themselves.
    void SetMessageService(SchemeEditor::MessageService service);
    // Asks for a scheme file (import and export); empty on Cancel.
    void SetFileAsker(std::function<CString()> asker) { m_askFile = std::move(asker); }

    QComboBox* Combo() const { return m_combo; }
    ReportCtrl* List() const { return m_list; }
    SchemeEditor& Editor() { return m_editor; }

    void AddScheme();
    void RenameScheme();
    void DeleteScheme();
    void AddRow();
    void DeleteRows();
    void Import();
    void Export();
    void accept() override;

private:
    void RefreshCombo();
    void ShowRows();
    CString TypedName() const;
    std::set<int> SelectedRows() const;

    SchemeEditor m_editor;
    SchemeEditor::MessageService m_messages;
    std::function<CString()> m_askFile;
    QComboBox* m_combo;
    ReportCtrl* m_list;
    bool m_filling = false;
};

// A strip showing a ramp as equal blocks, its first colour at the right.
class CHROMAVENQT_API RampStrip : public QWidget {
public:
    RampStrip(std::vector<unsigned long> colours, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<unsigned long> m_colours;
};

class CHROMAVENQT_API ColourbarViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColourbarViewDialog(QWidget* parent = nullptr);
    const std::vector<unsigned long>& Chosen() const { return m_chosen; }
    QRadioButton* Button(int ramp) const { return m_buttons[ramp]; }
    RampStrip* Strip(int ramp) const { return m_strips[ramp]; }
    void accept() override;

private:
    QRadioButton* m_buttons[16];
    RampStrip* m_strips[16];
    std::vector<unsigned long> m_chosen;
};

// The exported dialog functions: a non-empty path opens (or creates) the
// scheme file first. Each answers the chosen colours, empty on Cancel.
CHROMAVENQT_API std::vector<unsigned long> SchemeView(const CString& path);
CHROMAVENQT_API void SchemeEdit(const CString& path);
CHROMAVENQT_API std::vector<unsigned long> ColourbarView(const CString& path);

} // namespace Chromaven
