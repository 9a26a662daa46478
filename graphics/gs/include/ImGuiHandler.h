#pragma once
// Passes every view event to a host-supplied immediate-mode UI object, which
// draws its own controls over the 3D view.
#include <osgGA/GUIEventHandler>

#include "LumevarExport.h"

// What the host's immediate-mode UI object offers the view. No
// implementation lives in the graphics module.
class LUMEVAR_API CQnGsImguiDrawBase {
public:
    virtual ~CQnGsImguiDrawBase();
    // Draws the UI of the frame now being rendered.
    virtual void drawFrame() = 0;
    // Whether the UI consumed the last event it processed.
    virtual bool eventConsumed() = 0;
    // Lets the UI process one view event.
    virtual void processEvent(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter& action,
                              osg::Object* object) = 0;
};

class LUMEVAR_API ImGuiHandler : public osgGA::GUIEventHandler {
public:
    ImGuiHandler();

    using osgGA::GUIEventHandler::handle;
    // Hands the event to the draw object and answers whether it consumed
    // it; without a draw object the event is left to the other handlers.
    bool handle(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter& action,
                osg::Object* object, osg::NodeVisitor* visitor) override;
    virtual void setDrawObject(CQnGsImguiDrawBase* drawObject);
    CQnGsImguiDrawBase* drawObject() const { return m_drawObject; }

protected:
    ~ImGuiHandler() override;

private:
    CQnGsImguiDrawBase* m_drawObject = nullptr; // not owned
};
