// The panes' commands: showing and hiding the classification, the
// properties, the association and delivery-document panes, and the
// association pane's viewpoint and document commands.
#include "CommandHandlers.h"

#include "AssociationPane.h"
#include "MainFrame.h"

#include "MaterialBrowserDialog.h"
#include "SchemeDialogs.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <json/value.h>

namespace {
QDockWidget* paneOf(const MainFrame& frame, const Command& c)
{
    switch (c.id) {
    case cmd::kClassPane:
        return frame.classDock();
    case cmd::kAssociationPane:
        return frame.associationPane();
    case cmd::kDeliveryPane:
        return frame.deliveryDock();
    default:
        return frame.propertiesDock();
    }
}
} // namespace

namespace handlers {

void togglePane(MainFrame& frame, const Command& c)
{
    QDockWidget* pane = paneOf(frame, c);
    pane->setVisible(!pane->isVisible());
}

bool paneShown(const MainFrame& frame, const Command& c)
{
    return frame.paneShown(paneOf(frame, c));
}

void association(MainFrame& frame, const Command& c)
{
    AssociationPane* pane = frame.associationPane();
    switch (c.id) {
    case cmd::kViewpointNew:
        pane->newViewpoint(false);
        break;
    case cmd::kViewpointNewFolder:
        pane->newViewpoint(true);
        break;
    case cmd::kViewpointApply:
        pane->applyViewpoint();
        break;
    case cmd::kViewpointRename:
        pane->renameViewpoint();
        break;
    case cmd::kViewpointDelete:
        pane->deleteViewpoint();
        break;
    case cmd::kDocumentAttach:
        pane->attachDocument();
        break;
    case cmd::kDocumentOpen:
        pane->openDocument();
        break;
    case cmd::kDocumentDelete:
        pane->deleteDocuments();
        break;
    case cmd::kDocumentLocate:
        pane->locateEntities();
        break;
    case cmd::kDocumentShowAll:
        pane->toggleShowAllDocuments();
        break;
    default:
        break;
    }
}

bool allDocumentsShown(const MainFrame& frame, const Command&)
{
    return frame.associationPane() && frame.associationPane()->showAllDocuments();
}

void materialBrowser(MainFrame& frame, const Command&)
{
    Json::Value material;
    GetSelectMaterial(material);
    // The browser hands out the material chosen with OK; its name is shown.
    const Json::Value name =
        material.isObject() ? material.get("名称", Json::Value()) : Json::Value();
    if (name.isString())
        frame.setStatusText(
            QStringLiteral("选择的材质：%1").arg(QString::fromStdString(name.asString())));
}

void schemeEditor(MainFrame&, const Command&)
{
    // The program's schemes: the installed file beside the program (the
    // store writes the user's own copy of it).
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/Config/ColorSchemeFile.xml");
    Chromaven::SchemeEdit(CString(path.toStdWString()));
}

} // namespace handlers
