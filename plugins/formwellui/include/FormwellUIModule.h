#pragma once
// The shape tools module: its entry, its command group and the pieces of its
// commands that stand on their own.
#include "FormwellUIExport.h"
#include "QnGeMatrix.h"

#include <cstdint>
#include <string>
#include <vector>

class VyOctavel;

// Message 1 registers the service "FormwellUI" and the 22 commands of the
// group "ZOZAR_FORMWELL"; message 2 removes them, and the index registries and
// indexes the commands made. Answers 0.
extern "C" FORMWELLUI_API int vyrxEntryPoint(int32_t message, void* module);

namespace formwellui {

struct CommandRow {
    const wchar_t* globalName;
    const wchar_t* localName;
    uint32_t flags;
};

// The 22 commands in registration order.
FORMWELLUI_API const CommandRow* commandRows(int& count);

// The model files below a folder: in each folder (entries by name regardless
// of case, sub-folders searched depth first with their own name) the first
// file named name + ext exactly; the search of a folder ends at that file.
FORMWELLUI_API std::vector<std::wstring>
findModelFiles(const std::wstring& folder, const std::wstring& name, const std::wstring& ext);

// The registry the module made for the working database, or null.
FORMWELLUI_API VyOctavel* moduleRegistry();

} // namespace formwellui
