#pragma once
// The handlers of the shape tools' commands and the module's own objects.
class VyOctavel;
class VyOctreeIndex;

namespace formwellui {
namespace cmd {

void hello();
void drawShape();
void randShapes();
void createIndexManager();
void drawOctreeBox();
void drawFormwellAll();
void editLight();
void addThreeLights();
void highlightAll();
void eraseAll();
void unHighlightAll();
void purlSelect();
void hideAll();
void unHideAll();
void transAll();
void load3ds();
void loadDxf();
void loadIve();
void deleteSelected();
void collisionCheck();
void offScreen();
void fileSlices();

} // namespace cmd

// The registries and indexes the commands made; released on unload (the
// working database forgets a registry of the module first).
void releaseModuleObjects();

} // namespace formwellui
