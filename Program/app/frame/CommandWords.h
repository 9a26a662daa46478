#pragma once
// The shell's command words on the framework's command line: the requests
// to the view ("ModeEngageRotate", "ModeFrameSaw", "CameraPath_Start",
// "Drag_Start box", "Drag_EntityStart", "ModeCatch", ...) and "OPER_ZOOM", which the standard views
// send after turning the camera (only where no loaded module registered it). The selection words
// "HighlightAll", "UnHighlightAll" and "purlselect" are the shape tools module's. Registered words
// run through vyedCommand like every other command, so the editor's reactors learn of their start
// and end.
#include <QString>

#include <functional>

// Registers the words in their own command group; run receives the word
// (as spelled here) and the command's argument text. False when the
// framework has no command registry.
bool registerCommandWords(std::function<void(const QString& word, const QString& args)> run);
// Removes the group; the words no longer run.
void unregisterCommandWords();
