/*
 * Turns view requests into calls on the graphics view or into editor commands. The view is looked
 * up through graphicsView() at each call instead of being stored, and calls on it are skipped
 * while it is null. The GL hooks let the base widget work first, then note the renderer's name,
 * count frames and announce each one.
 */
#include "ModelView.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <QnGePoint.h>
#include <QnGsManager.h>
#include <QnGsOsgView.h>
#include <VyDbOpen.h>
#include <VyEdCommand.h>

#include <algorithm>
#include <iterator>

ModelView::ModelView(QWidget* parent) : lumevarqt::HostGLWidget(parent) {}

ModelView::~ModelView() = default;

QnGsOsgView* ModelView::graphicsView() const
{
    return dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
}

void ModelView::setBackgroundColor(int r, int g, int b)
{
    if (QnGsOsgView* view = graphicsView()) {
        // Red goes into the low byte and blue into the third: (255, 128, 0) packs to 0x0080FF. The
        // masks keep eight bits, so 256 becomes 0.
        view->setBackgroundColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
        view->update();
    }
}

bool ModelView::standardView(const QString& name)
{
    static const char* const kNames[] = {"left",     "front",    "right",     "back",
                                         "top",      "bottom",   "leftfront", "rightfront",
                                         "leftback", "rightback"};
    const std::string key = name.trimmed().toStdString();
    // Only a listed name gets into the command text. The match is case-sensitive after trimming: "
    // top " passes, "Top" returns false.
    if (std::find(std::begin(kNames), std::end(kNames), key) == std::end(kNames))
        return false;
    const std::wstring command = L"operView " + name.trimmed().toStdWString();
    vyedCommand(command.c_str());
    if (QnGsOsgView* view = graphicsView())
        view->update();
    return true;
}

void ModelView::setMode(Mode mode) { m_mode = mode; }

void ModelView::zoomAll(double)
{
    if (QnGsOsgView* view = graphicsView()) {
        view->zoomAll();
        view->update();
    }
}

void ModelView::zoomExtents(const orvista::Box3& box)
{
    if (!box.valid)
        return;
    if (QnGsOsgView* view = graphicsView())
        view->zoomExtents(QnGePoint(box.min[0], box.min[1], box.min[2]),
                          QnGePoint(box.max[0], box.max[1], box.max[2]));
}

void ModelView::setWireframe(bool wire)
{
    m_wireframe = wire;
    if (QnGsOsgView* view = graphicsView()) {
        view->setRenderMode(wire ? 2 : 10);
        view->update();
    }
}

bool ModelView::hasGeometry() const
{
    DbObjectIdArray ids;
    return vyedDbGet(ids) == Ncad::eOk && !ids.isEmpty();
}

void ModelView::initializeGL()
{
    lumevarqt::HostGLWidget::initializeGL();
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        const auto* text = context->functions()->glGetString(GL_RENDERER);
        m_renderer = text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
    }
}

void ModelView::paintGL()
{
    lumevarqt::HostGLWidget::paintGL();
    ++m_frames;
    // The count already includes this frame when directly connected slots run. hasGeometry()
    // queries the database here on every paint, so its cost is paid per frame.
    emit frameRendered(hasGeometry());
}
