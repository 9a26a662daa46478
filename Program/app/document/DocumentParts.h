#pragma once
// The document's parts as the command handlers ask for them: the recent
// files, and the placement of the entities a manual load has just read.
#include "ShellContext.h"

class ModelPlacement;
class RecentFiles;

class DocumentParts {
public:
    static DocumentParts& of(const ShellContext& shell) { return shell.part<DocumentParts>(); }

    virtual RecentFiles& recentFiles() const = 0;
    virtual ModelPlacement& placement() const = 0;

protected:
    ~DocumentParts() = default;
};
