/*
 * Passes viewer events on to one draw object and reports whether that object consumed them;
 * without a draw object every event counts as unhandled.
 */
#include "ImGuiHandler.h"

CQnGsImguiDrawBase::~CQnGsImguiDrawBase() = default;

ImGuiHandler::ImGuiHandler() = default;
ImGuiHandler::~ImGuiHandler() = default;

bool ImGuiHandler::handle(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter& action,
                          osg::Object* object, osg::NodeVisitor*)
{
    if (!m_drawObject)
        return false;
    m_drawObject->processEvent(event, action, object);
    return m_drawObject->eventConsumed();
}

void ImGuiHandler::setDrawObject(CQnGsImguiDrawBase* drawObject) { m_drawObject = drawObject; }
