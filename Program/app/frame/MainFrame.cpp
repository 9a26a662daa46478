#include "MainFrame.h"

#include "AssociationPane.h"
#include "ClassTreePane.h"
#include "DeliveryPane.h"
#include "CommandHandlers.h"
#include "CommandTable.h"
#include "Document.h"
#include "EntityHelpers.h"
#include "GeoCutSession.h"
#include "ProgramLoadHost.h"
#include "PropertiesPane.h"
#include "ModelEditing.h"
#include "ModelPositionDialog.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "ProgressDialog.h"
#include "ViewTools.h"
#include "Reactors.h"
#include "Ribbon.h"
#include "Roaming.h"
#include "ViewCommands.h"

#include "orvista/Utilities.h"
#include "VyEdCommand.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QStyle>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QCompleter>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QStringListModel>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "QnDbExtents.h"
#include "QnGeMatrix.h"
#include "VySelectionSets.h"

QDockWidget* MainFrame::dockOf(Pane pane) const
{
    switch (pane) {
    case kClassification:
        return m_classDock;
    case kAssociation:
        return m_assoc;
    case kDelivery:
        return m_deliveryDock;
    default:
        return m_propDock;
    }
}

void MainFrame::togglePane(Pane pane)
{
    QDockWidget* dock = dockOf(pane);
    dock->setVisible(!dock->isVisible());
}

bool MainFrame::paneShown(Pane pane) const { return m_paneShown.value(dockOf(pane), true); }

bool MainFrame::paneHidden(Pane pane) const { return dockOf(pane)->isHidden(); }

MainFrame::MainFrame(OrvistaApp* app)
{
    m_app = app;
    m_window = this;
    setPart<ViewParts>(*this);
    setPart<PaneParts>(*this);
    setPart<DocumentParts>(*this);
    setPart<LookInUse>(m_look);
    m_modelEditingOwned = std::make_unique<ModelEditing>(this);
    m_modelEditing = m_modelEditingOwned.get();
    m_findOwned = std::make_unique<FindController>(*this);
    m_find = m_findOwned.get();
    m_sectionsOwned = std::make_unique<SectionController>(*this);
    m_sections = m_sectionsOwned.get();
    m_legendOwned = std::make_unique<LegendController>(*this);
    m_legend = m_legendOwned.get();
    m_lightsOwned = std::make_unique<LightController>(*this);
    m_lights = m_lightsOwned.get();
    m_showingOwned = std::make_unique<ShowController>(*this);
    m_showing = m_showingOwned.get();
    setWindowTitle(QStringLiteral("岫衡BIM汇景浏览器"));
    // Panes and bars change place at once: an animated layout would resize
    // the 3D view (and its frame buffer) on every step of the animation.
    setAnimated(false);
    setAcceptDrops(true);
    m_view = new ModelView(this);
    setCentralWidget(m_view);
    m_recent = new RecentFiles(app, m_view, this);
    m_placement = new ModelPlacement(app, m_view, this);
    buildCommands();
    m_viewTools = new ViewTools(
        [this](const CommandPlace& place, QObject* parent) { return placedAction(place, parent); },
        m_view);
    buildRibbon();
    buildStatusBar();
    buildPanes();
    m_ribbon->init(app->config());
    addOnDemandCategories();
    m_roam = new RoamControl(app, this, m_ribbon, m_view);
    connect(m_roam, &RoamControl::stateChanged, this, &MainFrame::commandStatesChanged);
    buildAssociationPane();
    // The look the user chose last time.
    handlers::restoreLook(*this);
    // Points under the cursor and clicked points reach the status bar and
    // the model position dialog through the editor's event reactor.
    connect(m_view, &ModelView::cursorOffModel, this,
            [this] { m_progress->showCoordinates(false, 0.0, 0.0, 0.0); });
}

MainFrame::~MainFrame()
{
    m_recent->save();
    m_progress->closeProgressDialog();
    // The panes outlive this frame's own members while the window goes:
    // their last signals must not reach it.
    m_classPane->model()->disconnect(this);
    m_classPane->disconnect(this);
    m_classDock->disconnect(this);
    m_propDock->disconnect(this);
    m_assoc->disconnect(this);
    m_monitorTree->disconnect(this);
    m_deliveryDock->disconnect(this);
    // The commands' rules no longer run: what they read goes before the
    // frame's own QObject does.
    m_roam = nullptr;
}

void MainFrame::buildPanes()
{
    m_classDock = new QDockWidget(QStringLiteral("模型分类视图"), this);
    m_classDock->setObjectName(QStringLiteral("ClassView"));
    m_classPane = new ClassTreePane(m_classDock);
    m_classPane->setEntityLookup([this](const CString& guid) {
        Document* doc = m_app->document();
        if (!doc)
            return DbObjectId();
        return doc->host().findEntity(guid);
    });
    // The pane's kinds: the integrated tree and the geology tree, chosen
    // from the menu "类型" of its toolbar.
    m_geoPane = new ClassTreePane;
    m_geoPane->setGeologyKind(true);
    m_geoPane->setEntityLookup([this](const CString& guid) {
        return m_app->document() ? m_app->document()->host().findEntity(guid) : DbObjectId();
    });
    auto* classBox = new QWidget(m_classDock);
    auto* classLayout = new QVBoxLayout(classBox);
    classLayout->setContentsMargins(0, 0, 0, 0);
    classLayout->setSpacing(0);
    auto* classBar = new QToolBar(classBox);
    classBar->setIconSize(QSize(16, 16));
    auto* kindButton = new QToolButton(classBar);
    kindButton->setText(QStringLiteral("类型"));
    kindButton->setPopupMode(QToolButton::InstantPopup);
    auto* kindMenu = new QMenu(kindButton);
    for (int kind : commandLayout().treeKinds)
        kindMenu->addAction(m_actions.value(kind));
    kindButton->setMenu(kindMenu);
    classBar->addWidget(kindButton);
    buildTreeCommands(classBar);
    m_classStack = new QStackedWidget(classBox);
    m_classStack->addWidget(m_classPane);
    m_classStack->addWidget(m_geoPane);
    // The monitoring tree: its items come with the monitoring data.
    m_monitorTree = new QTreeWidget(classBox);
    m_monitorTree->setObjectName(QStringLiteral("MonitoringTree"));
    m_monitorTree->setHeaderHidden(true);
    m_classStack->addWidget(m_monitorTree);
    classLayout->addWidget(classBar);
    classLayout->addWidget(m_classStack);
    m_classDock->setWidget(classBox);
    addDockWidget(Qt::LeftDockWidgetArea, m_classDock);
    m_propDock = new QDockWidget(QStringLiteral("属性"), this);
    m_propDock->setObjectName(QStringLiteral("Properties"));
    m_propPane = new PropertiesPane(m_propDock);
    m_propDock->setWidget(m_propPane);
    addDockWidget(Qt::RightDockWidgetArea, m_propDock);
    resizeDocks({m_classDock, m_propDock}, {220, 240}, Qt::Horizontal);
    // Entities in the framework's database: shown, hidden and highlighted
    // from the tree; the properties pane follows the chosen items.
    connect(m_classPane, &ClassTreePane::visibilityChanged, this,
            [this](const std::vector<DbObjectId>& ids, bool shown) {
                if (m_app->treeEventsEnabled())
                    m_trees->showEntities(ids, shown);
            });
    // A category with extension attributes shows them in the properties
    // pane, which the fan-out then leaves alone.
    connect(m_classPane, &ClassTreePane::itemsChosen, this,
            [this](const std::vector<DbObjectId>& ids, const QString& ext) {
                TreeNodeNotice notice;
                const ViewTreeItem* item = m_classPane->itemData(m_classPane->currentItem());
                notice.node = item ? item->common : nullptr;
                // A model's top item alone stands for the project: it shows
                // the project's attributes and highlights no body.
                const bool project =
                    item && item->modelRoot && m_classPane->selectedItems().size() == 1 &&
                    m_classPane->selectedItems().front() == m_classPane->currentItem();
                if (!project)
                    notice.entities = ids;
                notice.sender = m_classPane;
                if (!ext.isEmpty()) {
                    m_propPane->showExtAttributes(ext);
                    notice.kind = TreeNodeNotice::kAttributesShown;
                }
                m_trees->notifyTreeNode(std::move(notice));
            });
    connect(m_geoPane, &ClassTreePane::geologyItemChosen, this, [this](GeoTreeNodeData* record) {
        // The view highlights the entities the item leads to (a cut's
        // result item: its pieces); an item that leads to none leaves the
        // highlight as it is.
        const std::vector<DbObjectId> ids =
            record ? m_trees->geoItemEntityIds(record->m_strID) : std::vector<DbObjectId>();
        if (!ids.empty())
            m_trees->highlightEntities(ids);
        TreeNodeNotice notice;
        notice.kind = TreeNodeNotice::kOtherTreeNode;
        notice.sender = m_geoPane;
        m_trees->notifyTreeNode(std::move(notice));
    });
    connect(m_propPane, &PropertiesPane::entityChanged, this,
            [this] { m_app->command(QStringLiteral("redrawall")); });
    // Entities of the program's own model go by GUID.
    connect(m_classPane, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!m_app->treeEventsEnabled())
            return;
        const bool shown = item->checkState(0) != Qt::Unchecked;
        std::wstring guid = item->data(0, Qt::UserRole).toString().toStdWString();
        m_app->document()->setEntityVisible(guid, shown);
    });
    buildDeliveryPane();
    TreeController::Panes panes;
    panes.classPane = m_classPane;
    panes.geologyPane = m_geoPane;
    panes.monitoringTree = m_monitorTree;
    panes.stack = m_classStack;
    panes.properties = m_propPane;
    panes.delivery = m_deliveryPane;
    panes.deliveryDock = m_deliveryDock;
    m_trees = new TreeController(*this, panes, this);
    m_trees->setModel(m_app->document());
    // The results of the geology cuts go back into a geology tree built anew.
    m_trees->setGeologyTreeBuilt([](ClassTreePane& tree) { GeoCutSession::restoreResults(tree); });
    for (QDockWidget* pane : {m_classDock, m_propDock, m_deliveryDock})
        connect(pane, &QDockWidget::visibilityChanged, this, [this, pane](bool shown) {
            m_paneShown.insert(pane, shown);
            commandStatesChanged();
        });
}

void MainFrame::buildAssociationPane()
{
    // Hidden until its command, the roam commands or the monitoring charts
    // bring it up.
    m_assoc = new AssociationPane(
        m_app, [this](int id) { return m_actions.value(id); }, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_assoc);
    m_assoc->hide();
    m_paneShown.insert(m_assoc, false);
    m_trees->setAssociationPane(m_assoc);
    m_assoc->setRoamList(m_roam->roamList());
    m_roam->setListPane(m_assoc, [this] { m_assoc->showTab(AssociationPane::kRoams); });
    connect(m_assoc, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        m_paneShown.insert(m_assoc, shown);
        commandStatesChanged();
    });
    // A document's entities join the selection.
    connect(m_assoc, &AssociationPane::locateRequested, this,
            [this](const std::vector<DbObjectId>& ids) {
                std::vector<DbObjectId> chosen = m_trees->selection();
                for (const DbObjectId& id : ids)
                    if (std::find(chosen.begin(), chosen.end(), id) == chosen.end())
                        chosen.push_back(id);
                m_trees->setSelection(chosen);
            });
    // The documents travel on the entities: every model opened brings its
    // own.
    if (Document* doc = m_app->document())
        connect(doc, &Document::opened, this, [this](bool ok) {
            if (ok)
                m_assoc->loadDocumentLinks();
        });
    // Monitoring points chosen in the monitoring tree are charted, in tree
    // order.
    m_monitorTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_monitorTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        TreeNodeNotice notice;
        notice.kind = TreeNodeNotice::kMonitoringPoints;
        notice.sender = m_monitorTree;
        for (QTreeWidgetItemIterator it(m_monitorTree); *it; ++it)
            if ((*it)->isSelected())
                notice.points.push_back((*it)->data(0, Qt::UserRole).toString().toStdWString());
        if (!notice.points.empty())
            m_trees->notifyTreeNode(std::move(notice));
    });
}

void MainFrame::buildDeliveryPane()
{
    // Beside the classification pane, hidden until "构件" shows it.
    m_deliveryDock = new QDockWidget(QStringLiteral("模型构件视图"), this);
    m_deliveryDock->setObjectName(QStringLiteral("DeliveryView"));
    m_deliveryPane = new DeliveryPane(m_deliveryDock);
    m_deliveryDock->setWidget(m_deliveryPane);
    addDockWidget(Qt::LeftDockWidgetArea, m_deliveryDock);
    m_deliveryDock->hide();
    m_paneShown.insert(m_deliveryDock, false);
    connect(m_deliveryPane, &DeliveryPane::titleChanged, m_deliveryDock,
            &QDockWidget::setWindowTitle);
    m_deliveryPane->setEntityLookup([this](const CString& guid) {
        return m_app->document() ? m_app->document()->host().findEntity(guid) : DbObjectId();
    });
    // The item chosen in the classification pane comes through the tree
    // node fan-out; one chosen in the geology tree while that is shown comes
    // from the tree itself. The pane catches up when it is shown.
    connect(m_geoPane, &QTreeWidget::itemSelectionChanged, m_deliveryPane,
            [this] { m_trees->followInDeliveryPane(); });
    // The node tree chooses, shows and hides entities as the classification
    // tree does.
    connect(m_deliveryPane, &DeliveryPane::nodeEntitiesChosen, this,
            [this](const std::vector<DbObjectId>& ids) {
                m_trees->highlightEntities(ids);
                m_propPane->showEntities(ids);
            });
    connect(m_deliveryPane, &DeliveryPane::nodeVisibilityChanged, this,
            [this](const std::vector<DbObjectId>& ids, bool shown) {
                if (m_app->treeEventsEnabled())
                    m_trees->showEntities(ids, shown);
            });
    // Checking a geology item checks the node tree's root, clearing one
    // clears it; a hidden pane stays as it is.
    connect(m_geoPane, &ClassTreePane::geologyItemChecked, m_deliveryPane, [this](bool checked) {
        if (m_app->treeEventsEnabled() && m_deliveryDock->isVisible())
            m_deliveryPane->checkRoot(checked);
    });
    connect(m_deliveryDock, &QDockWidget::visibilityChanged, m_deliveryPane, [this](bool shown) {
        if (shown)
            m_trees->followInDeliveryPane();
    });
    connect(m_propPane, &PropertiesPane::entityChanged, m_deliveryPane,
            &DeliveryPane::refreshEntityNames);
}

void MainFrame::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    m_statusText = new QLabel;
    m_statusText->setObjectName(QStringLiteral("坐标显示栏"));
    m_statusText->setMinimumWidth(300);
    bar->addWidget(m_statusText, 1);
    m_progress = new ProgressController(this, m_statusText, m_view);
    m_commandBox = new CommandBox(m_app, m_progress);
    bar->addPermanentWidget(m_commandBox);
    m_titlePane = new QLabel(QStringLiteral("BIM汇景浏览器"));
    bar->addPermanentWidget(m_titlePane);
    m_progress->keepShown({m_commandBox, m_titlePane});
    m_progress->setStatusText(QStringLiteral("就绪"));
}

void MainFrame::forgetModel()
{
    m_modelEditing->forgetModel();
    m_placement->close();
    m_find->forgetModel();
    m_showing->forgetModel();
    if (m_assoc)
        m_assoc->clearDocuments();
    commandStatesChanged();
}

void MainFrame::closeEvent(QCloseEvent* e)
{
    // A model with changes since it was opened or saved is not lost
    // without a question; 取消 keeps the program open.
    if (m_app->document()->busy() || !m_app->document()->mayClose()) {
        e->ignore();
        return;
    }
    m_placement->close();
    m_recent->save();
    QSettings settings;
    settings.setValue(QStringLiteral("MainFrame/state"), saveState());
    e->accept();
}

namespace {
QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}
} // namespace

void MainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    if (!droppedFiles(e->mimeData()).isEmpty() && !m_app->document()->busy())
        e->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* e)
{
    const QStringList files = droppedFiles(e->mimeData());
    if (files.isEmpty())
        return;
    e->acceptProposedAction();
    activateWindow();
    // As the open command would, each in turn: one that cannot be read is
    // named in a message and leaves the model open before it.
    for (const QString& file : files)
        m_app->document()->open(file);
}

void MainFrame::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    m_progress->windowResized();
}
