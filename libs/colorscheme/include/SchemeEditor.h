#pragma once
// What the scheme editor does, without its window: the scheme names of the
// combo, the colour rows of the current scheme, adding, renaming and
// deleting schemes, rows, importing and exporting scheme files, with its
// messages shown through the caller's message service.
#include <functional>
#include <set>
#include <vector>

#include "ChromavenExport.h"
#include "ColorSchemeStore.h"
#include "vyplat/CString.h"

namespace Chromaven {

enum class MessageKind { eWarning, eQuestion, eInformation, eError };

class CHROMAVEN_API SchemeEditor {
public:
    // Shows a message; for eQuestion answers true for Yes.
    using MessageService =
        std::function<bool(const CString& text, const CString& caption, MessageKind kind)>;

    SchemeEditor(CColorSchemeStore& store, MessageService messages);

    // Fills the names and shows the first scheme. Writes nothing.
    void Open();

    const std::vector<CString>& Names() const { return m_names; }
    // The combo's chosen item, -1 while the user types a name of his own.
    int Selected() const { return m_selected; }
    void SetTyping() { m_selected = -1; }
    // Keeps the rows in the current scheme, then shows scheme `index`.
    void Select(int index);
    const CString& CurrentName() const { return m_currentName; }

    // The current scheme's colours as the list shows them.
    const std::vector<unsigned long>& Rows() const { return m_rows; }
    void SetRowColour(int row, unsigned long colour);
    // A white row after the first selected row, or at the top; answers its
    // row.
    int AddRow(const std::set<int>& selectedRows);
    void DeleteRows(const std::set<int>& selectedRows);
    // Rows in a new order (the list was sorted): row i shows old row order[i].
    void ReorderRows(const std::vector<int>& order);

    // Scheme commands on the typed name; false when refused with a message.
    bool Add(const CString& typed);
    bool Rename(const CString& typed);
    bool Delete();

    // Imports the schemes of a file: new names go to the front in file
    // order; for names the store has, one question decides for all. A file
    // that cannot be read imports nothing. False when nothing was read.
    bool Import(const CString& path);
    // Writes the store, with the rows kept, to another file; the editor
    // stays bound to its own.
    bool Export(const CString& path);
    // Keeps the rows and writes the store to its file.
    bool Accept();

private:
    void SaveRowsToScheme();
    void RefillNames();
    bool Taken(const CString& name) const;
    bool Warn(const wchar_t* text);

    CColorSchemeStore& m_store;
    MessageService m_messages;
    std::vector<CString> m_names;
    int m_selected = -1;
    int m_current = -1;
    CString m_currentName;
    std::vector<unsigned long> m_rows;
};

} // namespace Chromaven
