#pragma once
// The panes as the command handlers ask for them: the classification and
// geology trees, the monitoring tree, the properties, the association
// (viewpoints, roams, attached documents and monitoring charts) and the
// delivery-document pane, and showing or hiding a pane. Where a pane sits
// is the window's layout, not theirs.
#include "ShellContext.h"

class AssociationPane;
class ClassTreePane;
class DeliveryPane;
class PropertiesPane;
class QTreeWidget;

class PaneParts {
public:
    enum Pane : int { kClassification, kProperties, kAssociation, kDelivery };

    static PaneParts& of(const ShellContext& shell) { return shell.part<PaneParts>(); }

    virtual ClassTreePane* classPane() const = 0;
    virtual ClassTreePane* geologyPane() const = 0;
    virtual QTreeWidget* monitoringTree() const = 0;
    virtual PropertiesPane* propertiesPane() const = 0;
    virtual AssociationPane* associationPane() const = 0;
    virtual DeliveryPane* deliveryPane() const = 0;

    // Shows a hidden pane, hides a shown one.
    virtual void togglePane(Pane pane) = 0;
    // Whether a pane is shown, as its visibility last changed.
    virtual bool paneShown(Pane pane) const = 0;
    // Whether a pane is hidden now.
    virtual bool paneHidden(Pane pane) const = 0;

protected:
    ~PaneParts() = default;
};
