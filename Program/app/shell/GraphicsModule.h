#pragma once
// The graphics module's view control, taken from the module the framework
// loaded at start-up; the shell never links the module.
#include <LumevarViewControl.h>

#include <DbObjectId.h>

#include <vector>

// Null before the framework has loaded the graphics module, after it has
// released it, and when the module has no view control.
lumevar::ViewControl* graphicsControl();

// Centres the view on the middle of the entities' joint bounds, so that
// orbits turn about them; false, changing nothing, without entities or a
// view.
bool centreViewOnEntities(const std::vector<DbObjectId>& ids);

// The entity's drawn mesh gets smooth normals anew and is drawn again
// without rebuilding its geometry.
void RecalcEntityNormals(const DbObjectId& id);
