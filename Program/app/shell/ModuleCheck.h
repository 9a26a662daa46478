#pragma once
// The modules the program loads by name at run time, looked for at
// start-up: the algorithm adapter the kernel loads around its operations
// and the plug-ins of the framework's and the program's module lists.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace modulecheck {

struct MissingModule {
    QString file;   // the shared object's file name, "libQuorrin.so"
    QString role;   // what it does for the user, in the program's words
    QString reason; // the loader's message
};

// The module names of a list file, in their order; empty when the file
// cannot be read.
std::vector<std::wstring> listedModules(const std::wstring& listPath);
// The adapter and every module of the lists that cannot be loaded from the
// module folder, the adapter first, each once.
std::vector<MissingModule> missingModules(const std::vector<std::wstring>& listPaths);
// The one start-up report of what is missing: the folder, each module with
// what goes without it, and what to do. Empty when nothing is missing.
QString missingModulesText(const std::vector<MissingModule>& missing);
// True when the kernel's algorithm adapter can be loaded.
bool adapterAvailable();
// Why an operation of the adapter cannot run, for the operation's message.
QString adapterMissingText();

} // namespace modulecheck
