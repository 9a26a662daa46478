// The panes' commands: showing and hiding the classification, the
// properties, the association and delivery-document panes, and the
// association pane's viewpoint and document commands.
#include "CommandHandlers.h"

#include "AssociationPane.h"
#include "PaneParts.h"
#include "ShellContext.h"

#include "MaterialBrowserDialog.h"
#include "SchemeDialogs.h"

#include <QCoreApplication>
#include <json/value.h>

namespace {
PaneParts::Pane paneOf(const Command& c)
{
    switch (c.id) {
    case cmd::kClassPane:
        return PaneParts::kClassification;
    case cmd::kAssociationPane:
        return PaneParts::kAssociation;
    case cmd::kDeliveryPane:
        return PaneParts::kDelivery;
    default:
        return PaneParts::kProperties;
    }
}
} // namespace

namespace handlers {

void togglePane(ShellContext& shell, const Command& c)
{
    PaneParts::of(shell).togglePane(paneOf(c));
}

bool paneShown(const ShellContext& shell, const Command& c)
{
    return PaneParts::of(shell).paneShown(paneOf(c));
}

void association(ShellContext& shell, const Command& c)
{
    AssociationPane* pane = PaneParts::of(shell).associationPane();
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

bool allDocumentsShown(const ShellContext& shell, const Command&)
{
    return PaneParts::of(shell).associationPane() &&
           PaneParts::of(shell).associationPane()->showAllDocuments();
}

void materialBrowser(ShellContext& shell, const Command&)
{
    Json::Value material;
    GetSelectMaterial(material);
    // The browser hands out the material chosen with OK; its name is shown.
    const Json::Value name =
        material.isObject() ? material.get("名称", Json::Value()) : Json::Value();
    if (name.isString())
        shell.progress().setStatusText(
            QStringLiteral("选择的材质：%1").arg(QString::fromStdString(name.asString())));
}

void schemeEditor(ShellContext&, const Command&)
{
    // The program's schemes: the installed file beside the program (the
    // store writes the user's own copy of it).
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/Config/ColorSchemeFile.xml");
    Chromaven::SchemeEdit(CString(path.toStdWString()));
}

} // namespace handlers
