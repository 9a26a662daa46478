// The command line: vyedCommand and the field readers of the argument text.

#include <algorithm>
#include <climits>
#include <string>

#include "VyEdCommandImp.h"
#include "VyEditorImp.h"

namespace {

// Longest command word, text field and number field that are accepted.
constexpr size_t kMaxCommandWord = 49;
constexpr size_t kMaxTextField = 133;
constexpr size_t kMaxDigits = 99;

// The argument state of the command that ran last: one per process.  The
// field buffer has room for the longest field from the start, so the address
// handed out by vyedGetString never changes.
struct VyEdCommandArgs {
    VyEdCommandArgs() { field.reserve(kMaxTextField + 1); }
    std::wstring text;
    int32_t cursor = 0;
    std::wstring field;
};

VyEdCommandArgs& args()
{
    static VyEdCommandArgs state;
    return state;
}

// Cuts the next field from the cursor without moving it.  Answers 1 (a comma
// followed the field), 0 (the text ended after it), -1 (nothing left) or -2
// (a character that accept refused, or a field longer than maxLength).
// next receives the cursor position after the field.
template <class Accept>
int cutField(std::wstring& field, size_t maxLength, Accept accept, int32_t& next)
{
    const VyEdCommandArgs& st = args();
    field.clear();
    if (st.text.empty() || st.cursor < 0 || static_cast<size_t>(st.cursor) >= st.text.size())
        return -1;
    bool tooLong = false;
    for (size_t i = static_cast<size_t>(st.cursor); i < st.text.size(); ++i) {
        const wchar_t c = st.text[i];
        if (c == L',') {
            if (field.empty() && !tooLong)
                continue;
            if (tooLong)
                return -2;
            next = static_cast<int32_t>(i);
            return 1;
        }
        if (!accept(c))
            return -2;
        if (field.size() >= maxLength)
            tooLong = true; // keep walking: the field is refused as a whole
        else
            field.push_back(c);
    }
    if (tooLong)
        return -2;
    if (field.empty())
        return -1;
    next = static_cast<int32_t>(st.text.size());
    return 0;
}

} // namespace

std::vector<std::wstring> vyedCommandWords()
{
    VyRxDictionary* registry = vyrxRegistryInternal();
    if (!registry)
        return {};
    auto* stack = dynamic_cast<VyEdImpCommandStack*>(registry->at(L"CAD_REGISTERED_COMMANDS"));
    if (!stack)
        return {};
    std::vector<std::wstring> words = stack->names(false);
    // A global name runs its own command only where no local name takes
    // the word first and no earlier group has the same global name; one
    // that starts with the full stop or underscore the command line drops
    // would be read as another word.
    std::vector<const VyEdCommand*> listed;
    for (const std::wstring& global : stack->names(true)) {
        if (global.empty() || global[0] == L'.' || global[0] == L'_' ||
            global.size() > kMaxCommandWord)
            continue;
        if (stack->lookupCmd(global.c_str(), false))
            continue;
        const VyEdCommand* named = stack->lookupCmd(global.c_str(), true);
        if (named && std::find(listed.begin(), listed.end(), named) == listed.end()) {
            listed.push_back(named);
            words.push_back(global);
        }
    }
    return words;
}

int vyedCommand(const wchar_t* cmdText)
{
    if (!cmdText || cmdText[0] == L'\0')
        return 0;
    // The text may point into the argument state (a field handed out by
    // vyedGetString): keep a copy for the reactors.
    const std::wstring whole(cmdText);

    size_t pos = 0;
    if (whole[0] == L'.' || whole[0] == L'_')
        pos = 1;
    const size_t blank = whole.find(L' ', pos);
    const std::wstring word =
        whole.substr(pos, blank == std::wstring::npos ? std::wstring::npos : blank - pos);
    VyEdCommandArgs& st = args();
    if (blank != std::wstring::npos && blank + 1 < whole.size()) {
        st.text = whole.substr(blank + 1);
    } else {
        st.text.clear();
    }

    if (word.size() > kMaxCommandWord || word.empty())
        return kVyCmdNotFound;

    VyRxDictionary* registry = vyrxRegistryInternal();
    if (!registry)
        return kVyCmdNotFound;
    VyEdCommandStack* stack = VyEdCommandStack::cast(registry->at(L"CAD_REGISTERED_COMMANDS"));
    if (!stack)
        return kVyCmdNotFound;
    VyEdCommand* cmd = stack->lookupCmd(word.c_str(), false);
    if (!cmd)
        cmd = stack->lookupCmd(word.c_str(), true);
    if (!cmd)
        return kVyCmdNotFound;
    const uint32_t flags = cmd->commandFlags();
    const bool redraw = (flags & kVyCmdRedraw) != 0;
    const bool fullRedraw = (flags & kVyCmdFullRedraw) != 0;
    VyRxFunctionPtr fn = cmd->functionAddr();
    if (!fn)
        return kVyCmdNotFound;

    VyImpEditor* editor = nullptr;
    if (VyEditor* ed = VyEditor::cast(registry->at(L"VyEditor")))
        editor = VyImpEditor::cast(ed);
    if (editor)
        editor->fireCommandWillStart(whole.c_str());

    st.cursor = 0;
    fn();

    // The command may have removed the editor: ask the registry again.
    if (editor) {
        editor = nullptr;
        if (VyRxDictionary* reg = vyrxRegistryInternal())
            if (VyEditor* ed = VyEditor::cast(reg->at(L"VyEditor")))
                editor = VyImpEditor::cast(ed);
        if (editor)
            editor->fireCommandEnded(whole.c_str());
    }

    if (redraw)
        vyedCommand(fullRedraw ? L"redrawall 1" : L"redrawall 0");
    return kVyCmdRan;
}

int vyedGetString(const wchar_t*, int, wchar_t** result)
{
    VyEdCommandArgs& st = args();
    int32_t next = st.cursor;
    const int r = cutField(
        st.field, kMaxTextField, [](wchar_t) { return true; }, next);
    if (r < 0) {
        st.field.clear();
        return -1;
    }
    st.cursor = next;
    if (result)
        *result = &st.field[0];
    return r == 1 ? 1 : -1;
}

int vyedGetInt(const wchar_t*, int* value)
{
    std::wstring digits;
    int32_t next = args().cursor;
    const int r = cutField(
        digits, kMaxDigits, [](wchar_t c) { return c >= L'0' && c <= L'9'; }, next);
    if (r < 0)
        return -1;
    long long number = 0;
    for (wchar_t c : digits) {
        number = number * 10 + (c - L'0');
        if (number > INT_MAX)
            return -1; // beyond the int range: refused, value untouched
    }
    args().cursor = next;
    if (value)
        *value = static_cast<int>(number);
    return r == 1 ? 1 : -1;
}
