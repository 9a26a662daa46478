#pragma once
// The handlers and rules of the command table, by area: the document's
// files and models, the view (navigation, display, roaming), the
// selection, the classification trees and the panes. Each takes the shell
// and the command's row.
#include "CommandTable.h"

namespace handlers {

// The document: files, models and the program (DocumentHandlers.cpp).
void openFile(ShellContext& shell, const Command& c);
void closeModel(ShellContext& shell, const Command& c);
void saveProject(ShellContext& shell, const Command& c);
void exitProgram(ShellContext& shell, const Command& c);
void about(ShellContext& shell, const Command& c);
void help(ShellContext& shell, const Command& c);
void loadModels(ShellContext& shell, const Command& c);
void unloadModel(ShellContext& shell, const Command& c);
void terrainImage(ShellContext& shell, const Command& c);
void deliveryFolder(ShellContext& shell, const Command& c);
void importMonitorPoints(ShellContext& shell, const Command& c);
void importMonitorData(ShellContext& shell, const Command& c);
// The light package of the model, whole or one per model layer.
void publish(ShellContext& shell, const Command& c);
// "卸载" is offered while the classification pane shows a model right
// below its tree's first item.
bool unloadOffered(const ShellContext& shell, const Command& c);

// The view (ViewHandlers.cpp).
void sendWord(ShellContext& shell, const Command& c);
void section(ShellContext& shell, const Command& c);
void zoomSelection(ShellContext& shell, const Command& c);
void zoomAll(ShellContext& shell, const Command& c);
void light(ShellContext& shell, const Command& c);
void skyBox(ShellContext& shell, const Command& c);
void noSkyBox(ShellContext& shell, const Command& c);
void backgroundColour(ShellContext& shell, const Command& c);
void legend(ShellContext& shell, const Command& c);
// The view's picture printed: with the print dialog, straight to the
// default printer, or in the print preview.
void printView(ShellContext& shell, const Command& c);
void look(ShellContext& shell, const Command& c);
// The look the user chose last time (the Windows 7 look when none was, or
// the stored one is unknown).
void restoreLook(ShellContext& shell);
bool legendShown(const ShellContext& shell, const Command& c);
bool lookInUse(const ShellContext& shell, const Command& c);
// Roaming.
void roam(ShellContext& shell, const Command& c);
bool notPlaying(const ShellContext& shell, const Command& c);
bool notRecording(const ShellContext& shell, const Command& c);
bool recording(const ShellContext& shell, const Command& c);
bool playing(const ShellContext& shell, const Command& c);
bool paused(const ShellContext& shell, const Command& c);
const char* pauseLabel(const ShellContext& shell);

// The selection (SelectionHandlers.cpp).
void centreSelection(ShellContext& shell, const Command& c);
void find(ShellContext& shell, const Command& c);
void showHiddenTemporarily(ShellContext& shell, const Command& c);
void entityLabels(ShellContext& shell, const Command& c);
bool hiddenShownTemporarily(const ShellContext& shell, const Command& c);
bool labelsShown(const ShellContext& shell, const Command& c);

// The entities' edits and the geology display (EditHandlers.cpp).
void dragSelection(ShellContext& shell, const Command& c);
void cancelEdits(ShellContext& shell, const Command& c);
void typeCode(ShellContext& shell, const Command& c);
void explode(ShellContext& shell, const Command& c);
bool exploded(const ShellContext& shell, const Command& c);
void rockCategory(ShellContext& shell, const Command& c);
void rebuildSurface(ShellContext& shell, const Command& c);
void displayMode(ShellContext& shell, const Command& c);
void refine(ShellContext& shell, const Command& c);
void outlines(ShellContext& shell, const Command& c);
bool outlinesShown(const ShellContext& shell, const Command& c);

// The classification trees (TreeHandlers.cpp).
void treeCommand(ShellContext& shell, const Command& c);
void treeKind(ShellContext& shell, const Command& c);
bool treeKindShown(const ShellContext& shell, const Command& c);
const char* hideLabel(const ShellContext& shell);

// Field graphs and the monitoring analyses (SiteDataHandlers.cpp).
void fieldGraph(ShellContext& shell, const Command& c);
void monitorAnalysis(ShellContext& shell, const Command& c);

// Solid booleans of the two selected bodies and the geology cut
// (SelectionSolids.cpp).
void solidBoolean(ShellContext& shell, const Command& c);
void geologyCut(ShellContext& shell, const Command& c);
// The selection's appearance and the monitoring charts
// (SelectionAppearance.cpp).
void entityTexture(ShellContext& shell, const Command& c);
void clearEntityTexture(ShellContext& shell, const Command& c);
void entityColour(ShellContext& shell, const Command& c);
// Transparency and reflectance from their ribbon sliders.
void entitySlider(ShellContext& shell, const Command& c);
void chartKind(ShellContext& shell, const Command& c);
bool chartKindShown(const ShellContext& shell, const Command& c);
void chartSettings(ShellContext& shell, const Command& c);
void environmentSeries(ShellContext& shell, const Command& c);
bool environmentSeriesShown(const ShellContext& shell, const Command& c);

// The panes (PaneHandlers.cpp).
void togglePane(ShellContext& shell, const Command& c);
bool paneShown(const ShellContext& shell, const Command& c);
// The association pane's viewpoint and document commands.
void association(ShellContext& shell, const Command& c);
bool allDocumentsShown(const ShellContext& shell, const Command& c);
// The material browser and the colour-scheme editor of the libraries.
void materialBrowser(ShellContext& shell, const Command& c);
void schemeEditor(ShellContext& shell, const Command& c);

} // namespace handlers
