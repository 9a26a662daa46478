#pragma once
// The shell's command words on the framework's command line: the words of
// the framework word table (FrameworkWords.h) that the shell answers, the
// optional ones only where no loaded module registered them. Registered
// words run through vyedCommand like every other command, so the editor's
// reactors learn of their start and end.
#include <QString>

#include <functional>

// Registers the words in their own command group; run receives the word
// (as spelled here) and the command's argument text. False when the
// framework has no command registry.
bool registerCommandWords(std::function<void(const QString& word, const QString& args)> run);
// Removes the group; the words no longer run.
void unregisterCommandWords();
