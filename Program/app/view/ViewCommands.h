#pragma once
// The view's selection and display commands: the modeless find dialog with
// the search it drives, sections, the legend drawn over the view, lights,
// background and sky box, and what the view shows of the selection and of
// hidden entities. Each controller keeps its own state and answers the
// rules of its commands; the shell holds one of each.
#include "DbObjectId.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class ShellContext;
class VyDbDatabase;

// Finds entities by name or code: the text, the whole-word and the
// match-case switches; "查找下一个" asks for the next match.
class FindEntityDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindEntityDialog(QWidget* parent);
    QLineEdit* textEdit() const { return m_text; }
    QCheckBox* wholeWordBox() const { return m_whole; }
    QCheckBox* matchCaseBox() const { return m_case; }

signals:
    void findNext(const QString& text, bool wholeWord, bool matchCase);

private:
    QLineEdit* m_text;
    QCheckBox* m_whole;
    QCheckBox* m_case;
};

// A search text made ready once and tried on many names and codes, in place
// and without allocating: equal with the whole-word switch, containing it
// without. Without the match-case switch the characters are compared by
// their case folding, the folding of QString's case-insensitive compare and
// contains, with the same answers.
class FindTextMatcher {
public:
    FindTextMatcher(const std::wstring& text, bool wholeWord, bool matchCase);
    bool matches(std::wstring_view candidate) const;

private:
    std::wstring m_text; // case-folded without the match-case switch
    bool m_wholeWord, m_matchCase;
};

// Whether an entity's name or code matches a search text: equal with the
// whole-word switch, containing it without; case counts only with the
// match-case switch.
bool findTextMatches(const std::wstring& name, const std::wstring& code, const std::wstring& text,
                     bool wholeWord, bool matchCase);

// Finds entities by name or code: the entities are walked in database
// order from the one found last; a new text starts again, and at the end
// the user is asked before the search starts from the first.
class FindController : public QObject {
    Q_OBJECT
public:
    explicit FindController(ShellContext& shell) : m_shell(shell) {}
    // Shows the dialog over the middle of the view (made on first use).
    void openDialog();
    FindEntityDialog* dialog() const { return m_dialog; }
    // The open model went: a search through its entities starts again
    // with the next model.
    void forgetModel() { m_underWay = false; }

private:
    void findNext(const QString& text, bool wholeWord, bool matchCase);
    bool askSearchAgain(const QString& text, bool wholeWord);

    ShellContext& m_shell;
    QPointer<FindEntityDialog> m_dialog;
    DbObjectId m_last;
    bool m_underWay = false;
    bool m_atEnd = false;
    QString m_lastText;
};

// Sections: "box" cuts the model down to a box round the middle of its
// plan, "plane_x", "plane_y" and "plane_z" keep what lies below a plane
// through the model's centre across that axis; any other text changes
// nothing. Stopping shows the whole model again.
class SectionController {
public:
    explicit SectionController(ShellContext& shell) : m_shell(shell) {}
    void start(const QString& kind);
    void stop();
    bool active() const { return !m_clip.isNull(); }

private:
    ShellContext& m_shell;
    DbObjectId m_clip;            // the clip entity while a section is on
    VyDbDatabase* m_db = nullptr; // the database that holds it
};

// The legend over the view: per value of the properties the configuration
// lists ("LEGEND"), the colour of the first entity seen with it.
class LegendController {
public:
    explicit LegendController(ShellContext& shell) : m_shell(shell) {}
    void toggle();
    bool shown() const { return m_shown; }
    // The entries as last built, in the order the view's legend draws
    // them; empty while the legend is hidden.
    const std::vector<std::pair<QString, QColor>>& entries() const { return m_entries; }

private:
    void build();

    ShellContext& m_shell;
    std::vector<std::pair<QString, QColor>> m_entries;
    bool m_shown = false;
};

// The lights (the sun, the scene or the tunnel light by their command),
// the background colour and the sky box.
class LightController {
public:
    explicit LightController(ShellContext& shell) : m_shell(shell) {}
    // The view's lighting: the sun, the scene's lights or the tunnel's.
    enum class Setup { Sun, Scene, Tunnel };
    void light(Setup setup);
    void chooseBackgroundColour();
    void chooseSkyBox();

private:
    ShellContext& m_shell;
};

// What the view shows of the selection (framed, or centred for the orbits
// to turn about), the hidden entities of the general layer shown for a
// while, and the entities' labels.
class ShowController {
public:
    explicit ShowController(ShellContext& shell) : m_shell(shell) {}
    void zoomToSelection();
    void centreOnSelection();
    void toggleTemporaryShowAll();
    bool temporaryShowAll() const { return m_tempShowAll; }
    const std::vector<DbObjectId>& temporarilyShown() const { return m_tempShown; }
    void toggleLabels();
    bool labelsShown() const { return m_labelsShown; }
    // The open model went: the temporary show-all, which listed its
    // entities, is off.
    void forgetModel();

private:
    ShellContext& m_shell;
    bool m_tempShowAll = false;
    std::vector<DbObjectId> m_tempShown;
    bool m_labelsShown = false;
};
