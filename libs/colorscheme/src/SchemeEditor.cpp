/*
 * Holds the state of a scheme editor without any window: the names, the chosen item and a working
 * copy of one scheme's colours. Row edits change only that copy; Select and Accept put it back
 * into the store under m_currentName, and Accept then writes the store to its file. Add and Rename
 * work only while m_selected is -1, that is, while no item is chosen. m_current tells whether the
 * rows belong to a scheme.
 */
#include "SchemeEditor.h"

#include <algorithm>

namespace Chromaven {

namespace {
const wchar_t kWarning[] = L"警告";
const wchar_t kNotice[] = L"提示";
} // namespace

SchemeEditor::SchemeEditor(CColorSchemeStore& store, MessageService messages)
    : m_store(store),
      m_messages(std::move(messages))
{
}

// Returns false so that callers can report and refuse in one statement; without a message service
// the refusal is silent.
bool SchemeEditor::Warn(const wchar_t* text)
{
    if (m_messages)
        m_messages(CString(text), CString(kWarning), MessageKind::eWarning);
    return false;
}

void SchemeEditor::RefillNames()
{
    m_names.clear();
    for (const ColorSchemeEntry& s : m_store.Schemes())
        m_names.push_back(s.name);
}

bool SchemeEditor::Taken(const CString& name) const { return m_store.Find(name) != nullptr; }

void SchemeEditor::Open()
{
    // Cleared before Select, which would otherwise save rows left from earlier use into the store.
    m_current = -1;
    m_currentName = CString();
    m_rows.clear();
    RefillNames();
    m_selected = -1;
    if (!m_names.empty())
        Select(0);
}

void SchemeEditor::SaveRowsToScheme()
{
    // SetScheme adds a name it cannot find, so a stale m_currentName would bring a deleted or
    // renamed scheme back.
    if (m_current != -1 && !m_currentName.IsEmpty())
        m_store.SetScheme(m_currentName, m_rows);
}

void SchemeEditor::Select(int index)
{
    // The old rows are saved by name, not index, so this still works after the list of names has
    // shifted.
    SaveRowsToScheme();
    m_selected = index >= 0 && index < static_cast<int>(m_names.size()) ? index : -1;
    m_current = m_selected;
    if (m_current < 0)
        return;
    m_currentName = m_names[m_current];
    if (!m_currentName.IsEmpty()) {
        const ColorSchemeEntry* s = m_store.Find(m_currentName);
        m_rows = s ? s->colours : std::vector<unsigned long>();
    }
}

void SchemeEditor::SetRowColour(int row, unsigned long colour)
{
    if (row >= 0 && row < static_cast<int>(m_rows.size()))
        m_rows[row] = colour;
}

int SchemeEditor::AddRow(const std::set<int>& selectedRows)
{
    int at = 0;
    // The new row goes below the first selected one: {1, 3} gives 2, and no selection gives the
    // top.
    if (!selectedRows.empty())
        at = std::min(*selectedRows.begin() + 1, static_cast<int>(m_rows.size()));
    m_rows.insert(m_rows.begin() + at, 0xFFFFFFul);
    return at;
}

void SchemeEditor::DeleteRows(const std::set<int>& selectedRows)
{
    // From the highest index down, so that an erase does not shift rows still to be deleted.
    for (auto it = selectedRows.rbegin(); it != selectedRows.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(m_rows.size()))
            m_rows.erase(m_rows.begin() + *it);
}

void SchemeEditor::ReorderRows(const std::vector<int>& order)
{
    std::vector<unsigned long> rows;
    for (int i : order)
        if (i >= 0 && i < static_cast<int>(m_rows.size()))
            rows.push_back(m_rows[i]);
    // {2, 1, 0} turns 4, 5, 6 into 6, 5, 4; {0} yields too few rows and changes nothing.
    if (rows.size() == m_rows.size())
        m_rows.swap(rows);
}

bool SchemeEditor::Add(const CString& typed)
{
    if (m_selected != -1)
        return Warn(L"请输入新方案的名称。");
    if (typed.IsEmpty())
        return Warn(L"方案名称不能为空。");
    if (Taken(typed))
        return Warn(L"方案名称不能重复。");
    m_store.SetScheme(typed, {});
    RefillNames();
    // SetScheme put the new scheme first, so it is item 0. Select also saves the rows of the
    // scheme shown before.
    Select(0);
    return true;
}

bool SchemeEditor::Rename(const CString& typed)
{
    if (m_selected != -1)
        return Warn(L"请输入新方案的名称。");
    if (typed.IsEmpty() || typed == m_currentName)
        return Warn(L"方案名称不能为空。");
    if (Taken(typed))
        return Warn(L"方案名称不能重复。");
    const int previous = m_current;
    m_store.RenameSchemes(m_currentName, typed);
    // The renamed scheme is the current one under its new name.
    m_currentName = typed;
    RefillNames();
    // Renaming keeps positions, so the old index still fits. Select saves the rows under the new
    // name, which is why m_currentName is set first.
    if (previous >= 0 && previous < static_cast<int>(m_names.size()))
        Select(previous);
    return true;
}

bool SchemeEditor::Delete()
{
    if (m_selected < 0)
        return Warn(L"请选择一个方案。");
    const int old = m_selected;
    m_current = old;
    m_currentName = m_names[old];
    if (m_currentName.IsEmpty())
        return false;
    m_store.RemoveScheme(m_currentName);
    m_currentName = CString(); // nothing of the deleted scheme is kept
    RefillNames();
    if (m_names.empty()) {
        m_selected = m_current = -1;
        m_rows.clear();
        return true;
    }
    // The following scheme has moved up to the old index; if the last one was deleted, the first
    // is chosen.
    Select(old < static_cast<int>(m_names.size()) ? old : 0);
    return true;
}

bool SchemeEditor::Import(const CString& path)
{
    // A file that cannot be read is reported, never created or replaced by
    // the defaults.
    CColorSchemeStore file;
    if (path.IsEmpty() || !file.OpenExisting(path)) {
        if (m_messages)
            m_messages(CString(L"方案导入失败。"), CString(L"错误"), MessageKind::eError);
        return false;
    }
    int answer = -1; // not asked yet; then 0 No, 1 Yes
    const std::vector<ColorSchemeEntry>& schemes = file.Schemes();
    // Backwards, since SetScheme inserts at the front: new schemes X, Y end up in the order X, Y.
    for (auto it = schemes.rbegin(); it != schemes.rend(); ++it) {
        if (!Taken(it->name)) {
            m_store.SetScheme(it->name, it->colours);
            continue;
        }
        // The first answer holds for all later clashes, and without a message service it is No.
        if (answer < 0)
            answer = m_messages && m_messages(CString(L"发现重名方案，覆盖吗？"), CString(kNotice),
                                              MessageKind::eQuestion)
                         ? 1
                         : 0;
        if (answer == 1)
            m_store.SetScheme(it->name, it->colours);
    }
    if (m_selected < 0) {
        RefillNames();
        m_current = -1; // the typed name is no scheme to keep rows in
        if (!m_names.empty())
            Select(0);
    } else {
        // The shown scheme may have been replaced: show it from the store.
        RefillNames();
        const ColorSchemeEntry* s = m_store.Find(m_currentName);
        m_rows = s ? s->colours : std::vector<unsigned long>();
    }
    return true;
}

bool SchemeEditor::Export(const CString& path)
{
    // SaveFile adopts the path it is given, so a separate store keeps the editor's own save target
    // unchanged.
    CColorSchemeStore copy;
    copy.ReplaceSchemes(m_store.Schemes());
    const bool ok = copy.SaveFile(path);
    if (m_messages) {
        if (ok)
            m_messages(CString(L"方案导出成功。"), CString(kNotice), MessageKind::eInformation);
        else
            m_messages(CString(L"方案导出失败。"), CString(L"错误"), MessageKind::eError);
    }
    return ok;
}

bool SchemeEditor::Accept()
{
    SaveRowsToScheme();
    return m_store.SaveFile(CString());
}

} // namespace Chromaven
