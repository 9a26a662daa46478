#pragma once
// The framework's base for watching the command line; both notifications do
// nothing. Editor reactors are owned by whoever attaches them.
#include "OrvandelixExport.h"
#include "VyEditor.h"

class ORVANDELIX_API VyEditorReactor : public VyRxEventReactor {
public:
    VYRX_DECLARE_MEMBERS(VyEditorReactor);

    VyEditorReactor();
    VyEditorReactor(const VyEditorReactor& other);
    ~VyEditorReactor() override;

    void commandWillStart(const wchar_t* cmdText) override;
    void commandEnded(const wchar_t* cmdText) override;
};
