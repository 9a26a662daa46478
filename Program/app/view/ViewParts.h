#pragma once
// The view's parts as the command handlers ask for them: the 3D view, its
// controllers (the search, sections, the legend, lights with the background
// and the sky box, what the view shows of the selection and of hidden
// entities), the commands that change the entities (drags, explode,
// surfaces) and roaming.
#include "ShellContext.h"

class FindController;
class LegendController;
class LightController;
class ModelEditing;
class ModelView;
class RoamControl;
class SectionController;
class ShowController;

class ViewParts {
public:
    static ViewParts& of(const ShellContext& shell) { return shell.part<ViewParts>(); }

    virtual ModelView* view() const = 0;
    virtual FindController& search() const = 0;
    virtual SectionController& sections() const = 0;
    virtual LegendController& legend() const = 0;
    virtual LightController& lights() const = 0;
    virtual ShowController& showing() const = 0;
    virtual ModelEditing* modelEditing() const = 0;
    virtual RoamControl* roaming() const = 0;

protected:
    ~ViewParts() = default;
};
