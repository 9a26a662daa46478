/*
 * Answers what the class tree needs to know about a command before it acts: a warning to show and
 * the key that stands for a move, worked out from the arguments alone.
 */
#include "ClassTreeCommands.h"

#include "ViewTreeData.h"

const wchar_t* const kClassTreeWarningCaption = L"警告";
const wchar_t* const kClassTreeOnlyIntegrated = L"您只能在'集成展示'模型目录下进行此操作。";
const wchar_t* const kClassTreeChooseDirectory = L"请选择要删除的目录。";
const wchar_t* const kClassTreeConfirmDelete =
    L"您确定要删除目录吗？（不可恢复）。确定请点击'是'。";
const wchar_t* const kClassTreeParentIntoChild = L"父目录不能拖拽到子目录下。";

// An empty string means that no warning applies; commands without a rule here get one too.
CString ClassTreeCommandWarning(int command, int kind, bool hasSelection)
{
    switch (command) {
    case kCmdNewItem:
        return kind == kTreeIntegrated ? CString() : CString(kClassTreeOnlyIntegrated);
    case kCmdDeleteDirectory:
        // The tree kind is tested first, so outside the integrated tree a missing selection is not
        // mentioned.
        if (kind != kTreeIntegrated)
            return kClassTreeOnlyIntegrated;
        return hasSelection ? CString() : CString(kClassTreeChooseDirectory);
    default:
        return CString();
    }
}

bool ClassTreeMovesGeologyTree(int kind) { return kind == kTreeGeology; }

// 0 means that the command is no move.
unsigned ClassTreeMoveKey(int command)
{
    switch (command) {
    case kCmdMoveTop:
        return CViewTreeData::kKeyHome;
    case kCmdMoveUp:
        return CViewTreeData::kKeyUp;
    case kCmdMoveDown:
        return CViewTreeData::kKeyDown;
    case kCmdMoveBottom:
        return CViewTreeData::kKeyEnd;
    default:
        return 0;
    }
}
