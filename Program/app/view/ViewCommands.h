#pragma once
// Dialogs and overlays of the view's selection and display commands: the
// modeless find dialog and the legend drawn over the view.
#include <QDialog>
#include <QWidget>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;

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
