#pragma once
// The handlers and rules of the command table, by area: the document's
// files and models, the view (navigation, display, roaming), the
// selection, the classification trees and the panes. Each takes the frame
// and the command's row.
#include "CommandTable.h"

namespace handlers {

// The document: files, models and the program (DocumentHandlers.cpp).
void openFile(MainFrame& frame, const Command& c);
void closeModel(MainFrame& frame, const Command& c);
void saveProject(MainFrame& frame, const Command& c);
void exitProgram(MainFrame& frame, const Command& c);
void about(MainFrame& frame, const Command& c);
void help(MainFrame& frame, const Command& c);
void loadModels(MainFrame& frame, const Command& c);
void unloadModel(MainFrame& frame, const Command& c);
void terrainImage(MainFrame& frame, const Command& c);
void deliveryFolder(MainFrame& frame, const Command& c);
void importMonitorPoints(MainFrame& frame, const Command& c);
void importMonitorData(MainFrame& frame, const Command& c);
// The light package of the model, whole or one per model layer.
void publish(MainFrame& frame, const Command& c);
// "卸载" is offered while the classification pane shows a model right
// below its tree's first item.
bool unloadOffered(const MainFrame& frame, const Command& c);

// The view (ViewHandlers.cpp).
void sendWord(MainFrame& frame, const Command& c);
void section(MainFrame& frame, const Command& c);
void zoomSelection(MainFrame& frame, const Command& c);
void zoomAll(MainFrame& frame, const Command& c);
void light(MainFrame& frame, const Command& c);
void skyBox(MainFrame& frame, const Command& c);
void noSkyBox(MainFrame& frame, const Command& c);
void backgroundColour(MainFrame& frame, const Command& c);
void legend(MainFrame& frame, const Command& c);
void look(MainFrame& frame, const Command& c);
bool legendShown(const MainFrame& frame, const Command& c);
bool lookInUse(const MainFrame& frame, const Command& c);
// Roaming.
void roam(MainFrame& frame, const Command& c);
bool notPlaying(const MainFrame& frame, const Command& c);
bool notRecording(const MainFrame& frame, const Command& c);
bool recording(const MainFrame& frame, const Command& c);
bool playing(const MainFrame& frame, const Command& c);
bool paused(const MainFrame& frame, const Command& c);
const char* pauseLabel(const MainFrame& frame);

// The selection (SelectionHandlers.cpp).
void centreSelection(MainFrame& frame, const Command& c);
void find(MainFrame& frame, const Command& c);
void showHiddenTemporarily(MainFrame& frame, const Command& c);
void entityLabels(MainFrame& frame, const Command& c);
bool hiddenShownTemporarily(const MainFrame& frame, const Command& c);
bool labelsShown(const MainFrame& frame, const Command& c);

// The entities' edits and the geology display (EditHandlers.cpp).
void dragSelection(MainFrame& frame, const Command& c);
void cancelEdits(MainFrame& frame, const Command& c);
void typeCode(MainFrame& frame, const Command& c);
void explode(MainFrame& frame, const Command& c);
bool exploded(const MainFrame& frame, const Command& c);
void rockCategory(MainFrame& frame, const Command& c);
void rebuildSurface(MainFrame& frame, const Command& c);
void displayMode(MainFrame& frame, const Command& c);
void refine(MainFrame& frame, const Command& c);
void outlines(MainFrame& frame, const Command& c);
bool outlinesShown(const MainFrame& frame, const Command& c);

// The classification trees (TreeHandlers.cpp).
void treeCommand(MainFrame& frame, const Command& c);
void treeKind(MainFrame& frame, const Command& c);
bool treeKindShown(const MainFrame& frame, const Command& c);
const char* hideLabel(const MainFrame& frame);

// Field graphs and the monitoring analyses (SiteDataHandlers.cpp).
void fieldGraph(MainFrame& frame, const Command& c);
void monitorAnalysis(MainFrame& frame, const Command& c);

// Solid booleans of the two selected bodies and the geology cut
// (SelectionSolids.cpp).
void solidBoolean(MainFrame& frame, const Command& c);
void geologyCut(MainFrame& frame, const Command& c);
// The selection's appearance and the monitoring charts
// (SelectionAppearance.cpp).
void entityTexture(MainFrame& frame, const Command& c);
void clearEntityTexture(MainFrame& frame, const Command& c);
void entityColour(MainFrame& frame, const Command& c);
// Transparency and reflectance from their ribbon sliders.
void entitySlider(MainFrame& frame, const Command& c);
void chartKind(MainFrame& frame, const Command& c);
bool chartKindShown(const MainFrame& frame, const Command& c);
void chartSettings(MainFrame& frame, const Command& c);
void environmentSeries(MainFrame& frame, const Command& c);
bool environmentSeriesShown(const MainFrame& frame, const Command& c);

// The panes (PaneHandlers.cpp).
void togglePane(MainFrame& frame, const Command& c);
bool paneShown(const MainFrame& frame, const Command& c);
// The association pane's viewpoint and document commands.
void association(MainFrame& frame, const Command& c);
bool allDocumentsShown(const MainFrame& frame, const Command& c);
// The material browser and the colour-scheme editor of the libraries.
void materialBrowser(MainFrame& frame, const Command& c);
void schemeEditor(MainFrame& frame, const Command& c);

} // namespace handlers
