#pragma once
// The rules of the classification pane's tree commands: which command may
// run in which kind of tree, the warnings and questions they show, and the
// key a move command hands to the tree. The pane shows the texts; the tree
// data does the work (CViewTreeData).
#include "OrvGeologyExport.h"
#include "vyplat/CString.h"

// The pane's tree kinds (the commands of its menu "类型").
enum ClassTreeKind : int {
    kTreeIntegrated = 142, // 集成展示
    kTreeGeology = 143,    // 地质模型
    kTreeMonitoring = 144, // 监测模型
};

// The tree commands (menu "分类树" and the pane's toolbar); the shell's
// command table gives them their command ids.
enum ClassTreeCommand : int {
    kCmdDeleteDirectory, // 删除
    kCmdNewItem,         // 新建
    kCmdMoveTop,         // 置顶
    kCmdMoveUp,          // 上移
    kCmdMoveDown,        // 下移
    kCmdMoveBottom,      // 置底
    kCmdRename,          // 重命名
    kCmdHide,            // 隐藏 / 显示
};

// Texts the pane shows.
ORVGEOLOGY_API extern const wchar_t* const kClassTreeWarningCaption;  // "警告"
ORVGEOLOGY_API extern const wchar_t* const kClassTreeOnlyIntegrated;  // outside 集成展示
ORVGEOLOGY_API extern const wchar_t* const kClassTreeChooseDirectory; // delete, nothing chosen
ORVGEOLOGY_API extern const wchar_t* const kClassTreeConfirmDelete;   // delete, the question
ORVGEOLOGY_API extern const wchar_t* const kClassTreeParentIntoChild; // drop into a descendant

// The warning a tree command meets in the pane's state (the kind shown
// and whether the integrated tree has a selected item); empty when it may
// run. New items and deleting are for the integrated tree only; a delete
// needs a chosen item. Moves, renaming and hiding are always allowed (a
// move without a chosen item does nothing).
ORVGEOLOGY_API CString ClassTreeCommandWarning(int command, int kind, bool hasSelection);

// The tree a move works in: the geology tree while it is shown, else the
// integrated tree.
ORVGEOLOGY_API bool ClassTreeMovesGeologyTree(int kind);

// The key of CViewTreeData::MoveItem for a move command; 0 for other
// commands.
ORVGEOLOGY_API unsigned ClassTreeMoveKey(int command);
