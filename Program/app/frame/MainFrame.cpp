#include "MainFrame.h"

#include "AssociationPane.h"
#include "ClassTreePane.h"
#include "DeliveryPane.h"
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

namespace {
constexpr int kRecentCount = 9;
// Height of the status bar's progress bar; the bar's text keeps at least this
// height, so the status bar does not grow when the progress bar comes.
constexpr int kProgressHeight = 22;
} // namespace

MainFrame::MainFrame(OrvistaApp* app) : m_app(app), m_modelEditing(new ModelEditing(this))
{
    setWindowTitle(QStringLiteral("岫衡BIM汇景浏览器"));
    // Panes and bars change place at once: an animated layout would resize
    // the 3D view (and its frame buffer) on every step of the animation.
    setAnimated(false);
    setAcceptDrops(true);
    m_view = new ModelView(this);
    setCentralWidget(m_view);
    m_stepFlush = new QTimer(this);
    m_stepFlush->setSingleShot(true);
    connect(m_stepFlush, &QTimer::timeout, this, &MainFrame::showPendingStep);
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
    connect(m_roam, &RoamControl::stateChanged, this, &MainFrame::updateCommandStates);
    buildAssociationPane();
    // The look the user chose last time.
    applyLook(QSettings().value(QStringLiteral("ApplicationLook"), cmd::kLookWindows7).toInt());
    // Points under the cursor and clicked points reach the status bar and
    // the model position dialog through the editor's event reactor.
    connect(m_view, &ModelView::cursorOffModel, this,
            [this] { setCoordinates(false, 0.0, 0.0, 0.0); });
}

MainFrame::~MainFrame()
{
    saveRecentFiles();
    closeProgressDialog();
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
    // So must a find window left open, which goes with the view.
    if (m_findDialog)
        m_findDialog->disconnect(this);
}

void MainFrame::buildPanes()
{
    m_classDock = new QDockWidget(QStringLiteral("模型分类视图"), this);
    m_classDock->setObjectName(QStringLiteral("ClassView"));
    m_classPane = new ClassTreePane(m_classDock);
    m_classTree = m_classPane;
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
    m_classStack->addWidget(m_classTree);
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
                    showEntities(ids, shown);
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
                notifyTreeNode(std::move(notice));
            });
    connect(m_geoPane, &ClassTreePane::geologyItemChosen, this, [this](GeoTreeNodeData*) {
        TreeNodeNotice notice;
        notice.kind = TreeNodeNotice::kOtherTreeNode;
        notice.sender = m_geoPane;
        notifyTreeNode(std::move(notice));
    });
    connect(m_propPane, &PropertiesPane::entityChanged, this,
            [this] { m_app->command(QStringLiteral("redrawall")); });
    // Entities of the program's own model go by GUID.
    connect(m_classTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!m_app->treeEventsEnabled())
            return;
        const bool shown = item->checkState(0) != Qt::Unchecked;
        std::wstring guid = item->data(0, Qt::UserRole).toString().toStdWString();
        m_app->document()->setEntityVisible(guid, shown);
    });
    buildDeliveryPane();
    for (QDockWidget* pane : {m_classDock, m_propDock, m_deliveryDock})
        connect(pane, &QDockWidget::visibilityChanged, this, [this, pane](bool shown) {
            m_paneShown.insert(pane, shown);
            updateCommandStates();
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
    m_assoc->setRoamList(m_roam->roamList());
    m_roam->setListPane(m_assoc, [this] { m_assoc->showTab(AssociationPane::kRoams); });
    connect(m_assoc, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        m_paneShown.insert(m_assoc, shown);
        updateCommandStates();
    });
    // A document's entities join the selection.
    connect(m_assoc, &AssociationPane::locateRequested, this,
            [this](const std::vector<DbObjectId>& ids) {
                std::vector<DbObjectId> chosen = m_highlighted;
                for (const DbObjectId& id : ids)
                    if (std::find(chosen.begin(), chosen.end(), id) == chosen.end())
                        chosen.push_back(id);
                setSelection(chosen);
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
            notifyTreeNode(std::move(notice));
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
            [this] { followInDeliveryPane(); });
    // The node tree chooses, shows and hides entities as the classification
    // tree does.
    connect(m_deliveryPane, &DeliveryPane::nodeEntitiesChosen, this,
            [this](const std::vector<DbObjectId>& ids) {
                highlightEntities(ids);
                m_propPane->showEntities(ids);
            });
    connect(m_deliveryPane, &DeliveryPane::nodeVisibilityChanged, this,
            [this](const std::vector<DbObjectId>& ids, bool shown) {
                if (m_app->treeEventsEnabled())
                    showEntities(ids, shown);
            });
    // Checking a geology item checks the node tree's root, clearing one
    // clears it; a hidden pane stays as it is.
    connect(m_geoPane, &ClassTreePane::geologyItemChecked, m_deliveryPane, [this](bool checked) {
        if (m_app->treeEventsEnabled() && m_deliveryDock->isVisible())
            m_deliveryPane->checkRoot(checked);
    });
    connect(m_deliveryDock, &QDockWidget::visibilityChanged, m_deliveryPane, [this](bool shown) {
        if (shown)
            followInDeliveryPane();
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
    // The status bar keeps one height with or without the progress bar:
    // a change would resize the 3D view above it, which makes its frame
    // buffer anew and draws a frame, at the start and end of every load.
    m_statusText->setMinimumHeight(kProgressHeight);
    bar->addWidget(m_statusText, 1);
    m_commandBox = new QLineEdit;
    m_commandBox->setObjectName(QStringLiteral("commandBox"));
    m_commandBox->setPlaceholderText(QStringLiteral("命令"));
    m_commandBox->setToolTip(QStringLiteral("输入命令后按回车执行"));
    m_commandBox->setClearButtonEnabled(true);
    m_commandBox->setMinimumWidth(180);
    auto* words = new QStringListModel(m_commandBox);
    auto* completer = new QCompleter(words, m_commandBox);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    m_commandBox->setCompleter(completer);
    // Modules register their commands as they load: the words offered are
    // read again as the user types.
    connect(m_commandBox, &QLineEdit::textEdited, this, [words] {
        QStringList now;
        for (const std::wstring& w : vyedCommandWords())
            now << QString::fromStdWString(w);
        if (now != words->stringList())
            words->setStringList(now);
    });
    // Enter runs the line, or the word chosen in the offered list while it
    // is shown; the list then goes, and a command that ran leaves the box
    // empty.
    connect(m_commandBox, &QLineEdit::returnPressed, this, [this, completer] {
        QString line = m_commandBox->text();
        QAbstractItemView* offered = completer->popup();
        if (offered->isVisible()) {
            const QModelIndex chosen = offered->currentIndex();
            if (chosen.isValid())
                line = chosen.data().toString();
            offered->hide();
        }
        if (runTypedCommand(line)) {
            // After the completer, which puts a chosen word into the box.
            QTimer::singleShot(0, m_commandBox, &QLineEdit::clear);
        } else {
            m_commandBox->setText(line);
        }
    });
    bar->addPermanentWidget(m_commandBox);
    m_titlePane = new QLabel(QStringLiteral("BIM汇景浏览器"));
    bar->addPermanentWidget(m_titlePane);
    setStatusText(QStringLiteral("就绪"));
}

void MainFrame::setStatusText(const QString& text)
{
    if (m_statusText->text() == text)
        return;
    m_statusText->setText(text);
    emit statusTextChanged(text);
}

QString MainFrame::statusText() const { return m_statusText->text(); }

bool MainFrame::runTypedCommand(const QString& line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return false;
    const QString word = text.section(QLatin1Char(' '), 0, 0);
    const bool ran = m_app->command(text);
    setStatusText(ran ? QStringLiteral("命令 %1 已执行").arg(word)
                      : QStringLiteral("未知命令：%1").arg(word));
    return ran;
}

void MainFrame::setCoordinates(bool hit, double x, double y, double z)
{
    if (m_progressActive)
        return;
    if (!hit) {
        setStatusText(QStringLiteral("就绪"));
        return;
    }
    setStatusText(formatCursorPoint(x, y, z));
}

void MainFrame::addProgressElement()
{
    if (m_progressBar)
        return;
    m_progressBar = new QProgressBar;
    m_progressBar->setMaximumHeight(kProgressHeight);
    m_progressBar->setMinimumWidth(20);
    m_progressBar->setObjectName(QStringLiteral("progress"));
    statusBar()->insertWidget(1, m_progressBar, 1);
}

void MainFrame::removeProgressElement()
{
    if (!m_progressBar)
        return;
    statusBar()->removeWidget(m_progressBar);
    delete m_progressBar;
    m_progressBar = nullptr;
    // The status bar of this Qt hides the element after the one it takes
    // out: the command box and the title pane stay shown.
    m_commandBox->show();
    m_titlePane->show();
}

namespace {

// Step counts beyond the bar's int range are scaled down.
int barValue(qint64 v, qint64 total) { return total > 1000000 ? int(v * 1000000 / total) : int(v); }

} // namespace

void MainFrame::onProgressStatus(qint64 step, qint64 lParam, const QString& text)
{
    if (step == 0) {
        dropPendingStep();
        if (!m_progressActive) {
            setStatusText(QStringLiteral("正在处理，请稍候.........."));
            m_progressActive = true;
            m_infiniteProgress = lParam == -1;
            addProgressElement();
            m_progressTotal = lParam;
            if (m_infiniteProgress)
                m_progressBar->setRange(0, 0);
            else
                m_progressBar->setRange(0, barValue(lParam, lParam));
        } else if (lParam >= 0 && m_progressBar) {
            // A further run of steps within the same work counts anew.
            m_progressTotal = lParam;
            m_infiniteProgress = false;
            m_progressBar->setRange(0, barValue(lParam, lParam));
            m_progressBar->setValue(0);
        }
        if (m_progressDialog && lParam >= 0)
            m_progressDialog->setRange(0, barValue(lParam, lParam));
    } else if (step > 0) {
        if (!m_progressActive) {
            m_progressActive = true;
            m_infiniteProgress = false;
            addProgressElement();
            m_progressTotal = 100;
            m_progressBar->setRange(0, 100);
        }
        // The bar and the texts follow the steps at the display's rate: a
        // step that comes within a frame of the last one shown waits for
        // the next frame, when the newest waiting step is shown.
        m_pendingStep = step;
        m_pendingText = text;
        m_stepPending = true;
        const qint64 frame = qMax(1, qRound(1000.0 / qMax(1.0, screen()->refreshRate())));
        const qint64 since = m_stepClock.isValid() ? m_stepClock.elapsed() : frame;
        if (since >= frame)
            showPendingStep();
        else if (!m_stepFlush->isActive())
            m_stepFlush->start(int(frame - since));
        return;
    } else if (step == -1) {
        dropPendingStep();
        if (m_progressActive) {
            m_progressActive = false;
            m_infiniteProgress = false;
            removeProgressElement();
        }
        setStatusText(QStringLiteral("就绪"));
    } else if (!text.isEmpty()) {
        setStatusText(text);
    }
    statusBar()->update();
}

void MainFrame::showPendingStep()
{
    if (!m_stepPending)
        return;
    m_stepPending = false;
    m_stepClock.start();
    if (m_progressBar && !m_infiniteProgress) {
        // A bar repaints itself at once when its value moves far enough, and
        // a repaint of the frame composes the whole window, view included:
        // the bar is painted with the status text at the next paint instead.
        m_progressBar->setUpdatesEnabled(false);
        m_progressBar->setValue(std::clamp(barValue(m_pendingStep, m_progressTotal),
                                           m_progressBar->minimum(), m_progressBar->maximum()));
        m_progressBar->setUpdatesEnabled(true);
    }
    setStatusText(m_pendingText);
    if (m_progressDialog) {
        m_progressDialog->setText(m_pendingText);
        m_progressDialog->setValue(barValue(m_pendingStep, m_progressTotal));
    }
    statusBar()->update();
}

void MainFrame::dropPendingStep()
{
    m_stepPending = false;
    m_stepFlush->stop();
    m_stepClock.invalidate();
}

void MainFrame::showProgressDialog(const QString& text, bool marquee, const QString& file)
{
    emit progressDialogShowing();
    // Work that starts before the last one's frame was drawn takes its
    // progress over.
    if (m_endProgressPending) {
        disconnect(m_endProgressOnFrame);
        m_endProgressPending = false;
    }
    if (!m_progressDialog) {
        m_progressDialog = new ProgressDialog(this);
        m_progressDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!file.isEmpty())
        m_progressDialog->setFileName(file);
    m_progressDialog->setText(text);
    m_progressDialog->setMarquee(marquee);
    m_progressDialog->show();
    m_progressDialog->raise();
    // The caller may go on with work that holds this thread (a project is
    // read on it): the window is put on screen and painted first. A display
    // answers in a few milliseconds; a busy one is waited for up to a
    // second, never longer.
    QElapsedTimer clock;
    clock.start();
    while (!m_progressDialog->windowHandle()->isExposed() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    m_progressDialog->repaint();
}

void MainFrame::closeProgressDialog()
{
    if (!m_progressDialog)
        return;
    m_progressDialog->hide();
    m_progressDialog->close();
    m_progressDialog = nullptr;
}

void MainFrame::endProgressWhenDrawn()
{
    if (m_endProgressPending)
        return;
    if (!m_view->isVisible()) {
        closeProgressDialog();
        onProgressStatus(-1, 0);
        return;
    }
    m_endProgressPending = true;
    m_endProgressOnFrame = connect(m_view, &ModelView::frameRendered, this, [this] {
        disconnect(m_endProgressOnFrame);
        m_endProgressPending = false;
        closeProgressDialog();
        onProgressStatus(-1, 0);
    });
    m_view->update();
}

void MainFrame::loadTreeXml(const std::wstring& xml)
{
    const bool events = m_app->treeEventsEnabled();
    m_app->setTreeEventsEnabled(false);
    m_classPane->loadTreeXml(CString(xml));
    // The geology tree follows the integrated tree while it is shown.
    if (m_treeKind == cmd::kTreeGeology)
        showGeologyTree();
    m_app->setTreeEventsEnabled(events);
}

namespace {
void addMonitoringItems(QTreeWidgetItem* parent, const std::vector<orvista::TreeItem>& items)
{
    for (const orvista::TreeItem& t : items) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, QString::fromStdWString(t.name));
        item->setData(0, Qt::UserRole, QString::fromStdWString(t.id));
        addMonitoringItems(item, t.children);
    }
}
} // namespace

void MainFrame::loadMonitoringTreeXml(const std::wstring& xml)
{
    // No text empties the tree.
    if (xml.empty()) {
        m_monitorTree->clear();
        return;
    }
    std::vector<orvista::TreeItem> items;
    if (!orvista::ParseItemTree(xml, items))
        return;
    m_monitorTree->clear();
    addMonitoringItems(m_monitorTree->invisibleRootItem(), items);
    m_monitorTree->expandToDepth(0);
}

void MainFrame::clearTree()
{
    m_highlighted.clear();
    m_classPane->clearTree();
    m_geoPane->buildGeologyTree(CString(), CString());
    m_propPane->clearAll();
}

void MainFrame::showEntities(const std::vector<DbObjectId>& ids, bool shown)
{
    // Entities on a switched-off layer keep their state.
    SetEntitiesVisibility(ids, shown);
    m_app->command(QStringLiteral("redrawall"));
}

void MainFrame::highlightEntities(const std::vector<DbObjectId>& ids, bool listDocuments)
{
    // The entities chosen before lose their highlight.
    DbObjectIdArray before, now;
    for (const DbObjectId& id : m_highlighted)
        before.append(id);
    for (const DbObjectId& id : ids)
        now.append(id);
    if (!before.isEmpty())
        vyedSSFree(before);
    if (!now.isEmpty())
        vyedSSel(now);
    m_highlighted = ids;
    m_app->command(QStringLiteral("redrawall"));
    if (m_assoc && listDocuments)
        m_assoc->refreshDocumentList();
}

void MainFrame::setTreeKind(int kind)
{
    if (kind != cmd::kTreeGeology && kind != cmd::kTreeMonitoring)
        kind = cmd::kTreeIntegrated;
    if (kind == m_treeKind)
        return;
    m_treeKind = kind;
    updateCommandStates();
    if (kind == cmd::kTreeGeology) {
        showGeologyTree();
        return;
    }
    // The integrated and the monitoring tree show every layer again.
    if (kind == cmd::kTreeMonitoring && m_assoc && m_assoc->isVisible())
        m_assoc->showTab(AssociationPane::kCharts);
    m_classStack->setCurrentWidget(kind == cmd::kTreeMonitoring
                                       ? static_cast<QWidget*>(m_monitorTree)
                                       : static_cast<QWidget*>(m_classPane));
    SetLayersOffExceptGeology(false);
    m_app->command(QStringLiteral("redrawall"));
}

void MainFrame::showGeologyTree()
{
    // Only the engineering-geology model stays in the view; the geology
    // tree repeats the integrated tree's top item, with the model's own
    // geology tree (when it brought one) below.
    m_classStack->setCurrentWidget(m_geoPane);
    SetLayersOffExceptGeology(true);
    const CString geoText =
        m_app->document() ? m_app->document()->host().namedText(L"QnTavrel", L"QnGeo") : CString();
    m_geoPane->buildGeologyTree(m_classPane->data().GetCommonTreeXml(), geoText);
    GeoCutSession::restoreResults(*m_geoPane);
    m_app->command(QStringLiteral("redrawall"));
}

std::vector<DbObjectId> MainFrame::geoItemEntityIds(const CString& itemId) const
{
    // The entities of the layers the item lists after its first element.
    std::vector<DbObjectId> ids;
    ViewTreeItem* item = m_geoPane->data().FindItemById(itemId);
    if (!item || !item->geo)
        return ids;
    // A cut's result item names its one layer, whose name holds the comma
    // ("GeoCut,<GUID>").
    const DbObjectId named = FindLayerByName(item->geo->m_strLayer);
    if (!named.isNull()) {
        CollectEntityIdsOnLayer(ids, named);
        return ids;
    }
    std::vector<std::wstring> layers;
    orvista::SplitString(layers, std::wstring(item->geo->m_strLayer.GetString()), L",");
    for (size_t i = 1; i < layers.size(); ++i) {
        std::vector<DbObjectId> on;
        CollectEntityIdsOnLayer(on, FindLayerByName(CString(layers[i])));
        ids.insert(ids.end(), on.begin(), on.end());
    }
    return ids;
}

void MainFrame::zoomToSelection()
{
    // The bounds of the selected entities that are shown; nothing moves
    // for an empty selection.
    DbObjectIdArray ids;
    vyedSSGet(ids);
    if (ids.isEmpty())
        return;
    QnDbExtents box;
    GloGetGroupIdQnExtendsBaseUI(ids, box);
    if (!box.isValidExtends())
        return;
    orvista::Box3 extents;
    const QnGePoint low = box.minPoint(), high = box.maxPoint();
    const double corners[2][3] = {{low.x, low.y, low.z}, {high.x, high.y, high.z}};
    extents.add(corners[0]);
    extents.add(corners[1]);
    m_view->zoomExtents(extents);
}

void MainFrame::setSelection(const std::vector<DbObjectId>& ids)
{
    highlightEntities(ids, false);
    // The command reactor brings the tree, the properties and the document
    // list in step.
    m_app->command(QStringLiteral("SelectedCmds"));
}

void MainFrame::selectionChanged()
{
    // The framework's selection, in the order the entities were chosen:
    // those still selected keep their place, new ones follow.
    DbObjectIdArray set;
    vyedSSGet(set);
    std::vector<DbObjectId> now;
    for (const DbObjectId& id : m_highlighted)
        for (int i = 0; i < set.length(); ++i)
            if (set[i] == id) {
                now.push_back(id);
                break;
            }
    for (int i = 0; i < set.length(); ++i)
        if (std::find(now.begin(), now.end(), set[i]) == now.end())
            now.push_back(set[i]);
    m_highlighted = now;
    m_classPane->selectEntities(now);
    followInDeliveryPane();
    // An emptied selection leaves the pane showing what it showed.
    if (!now.empty())
        m_propPane->showEntities(now);
    if (m_assoc)
        m_assoc->refreshDocumentList();
}

namespace {
void collect(const QTreeWidgetItem* c, std::vector<orvista::TreeItem>& out)
{
    orvista::TreeItem item;
    item.name = c->text(0).toStdWString();
    item.id = c->data(0, Qt::UserRole).toString().toStdWString();
    item.type = c->data(0, Qt::UserRole + 1).toString().toStdWString();
    item.layer = c->data(0, Qt::UserRole + 2).toString().toStdWString();
    item.parentId = c->data(0, Qt::UserRole + 3).toString().toStdWString();
    item.hidden = c->checkState(0) == Qt::Unchecked;
    for (int i = 0; i < c->childCount(); ++i)
        collect(c->child(i), item.children);
    out.push_back(std::move(item));
}
} // namespace

std::vector<orvista::TreeItem> MainFrame::treeItems() const
{
    // The top items are the models (the first model's top item holds the
    // models loaded after it).
    std::vector<orvista::TreeItem> items;
    for (int i = 0; i < m_classTree->topLevelItemCount(); ++i)
        collect(m_classTree->topLevelItem(i), items);
    return items;
}

std::vector<DbObjectId> MainFrame::selectedEntityIds() const
{
    std::vector<DbObjectId> ids;
    for (QTreeWidgetItem* item : m_classTree->selectedItems()) {
        const std::wstring guid = item->data(0, Qt::UserRole).toString().toStdWString();
        const DbObjectId id = m_app->document()->findEntity(guid);
        if (!id.isNull())
            ids.push_back(id);
    }
    return ids;
}

void MainFrame::refreshProperties() { m_propPane->showEntities(m_classPane->selectedEntities()); }

void MainFrame::openModelPositionDialog(const orvista::Box3& current, const orvista::Box3& added,
                                        bool singlePoint, const std::vector<DbObjectId>& ids)
{
    if (!m_modelPositionDlg) {
        m_positionDbIds = ids;
        m_modelPositionDlg =
            new ModelPositionDialog(current, added, singlePoint, m_app->configFile(), this);
        connect(m_modelPositionDlg, &ModelPositionDialog::transformEntities, this,
                [this](const std::array<double, 16>& m) {
                    orvista::Box3 box;
                    if (!m_positionDbIds.empty()) {
                        TransformEntities(m_positionDbIds, MatrixFromRows(m));
                        const QnDbExtents e = GetEntitiesExtents(m_positionDbIds);
                        if (e.isValidExtends()) {
                            const double lo[3] = {e.minPoint().x, e.minPoint().y, e.minPoint().z};
                            const double hi[3] = {e.maxPoint().x, e.maxPoint().y, e.maxPoint().z};
                            box.add(lo);
                            box.add(hi);
                        }
                    }
                    if (m_modelPositionDlg)
                        m_modelPositionDlg->setNewExtents(box);
                    m_app->command(QStringLiteral("redrawall"));
                });
        connect(m_modelPositionDlg, &ModelPositionDialog::zoomTo, m_view, &ModelView::zoomExtents);
        // A closed dialog is on its way out: the next manual load makes a
        // new one instead of showing it again.
        connect(m_modelPositionDlg, &QDialog::finished, this, [this] {
            m_modelPositionDlg = nullptr;
            m_positionDbIds.clear();
        });
    }
    m_modelPositionDlg->show();
    m_modelPositionDlg->raise();
}

void MainFrame::forgetModel()
{
    m_modelEditing->forgetModel();
    if (m_modelPositionDlg)
        m_modelPositionDlg->close();
    m_findUnderWay = false;
    m_tempShowAll = false;
    m_tempShown.clear();
    if (m_assoc)
        m_assoc->clearDocuments();
    updateCommandStates();
}

QStringList MainFrame::recentFiles() const
{
    if (m_recentUnsaved)
        return m_unsavedRecent;
    QSettings settings;
    QStringList files;
    for (int i = 1; i <= kRecentCount; ++i) {
        QString f = settings.value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

void MainFrame::addRecentFile(const QString& path)
{
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    writeRecentFiles(files);
}

void MainFrame::writeRecentFiles(const QStringList& files)
{
    // The list changes at once; the settings file takes it after the view's
    // next frame (or when the window goes). Writing it syncs the file to the
    // disk, which may take the disk's time, and the model that was just
    // opened should not wait for that to be shown.
    m_unsavedRecent = files;
    m_recentUnsaved = true;
    updateRecentMenu();
    if (!m_recentSaveOnFrame)
        m_recentSaveOnFrame = connect(
            m_view, &ModelView::frameRendered, this, [this] { saveRecentFiles(); },
            Qt::QueuedConnection);
}

void MainFrame::saveRecentFiles()
{
    disconnect(m_recentSaveOnFrame);
    m_recentSaveOnFrame = QMetaObject::Connection();
    if (!m_recentUnsaved)
        return;
    m_recentUnsaved = false;
    QSettings settings;
    for (int i = 1; i <= kRecentCount; ++i)
        settings.setValue(QStringLiteral("Recent File List/File%1").arg(i),
                          i <= m_unsavedRecent.size() ? m_unsavedRecent[i - 1] : QString());
}

void MainFrame::updateRecentMenu()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    const QStringList files = recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        QAction* a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
        const QString file = files[i];
        connect(a, &QAction::triggered, this, [this, file] {
            // An entry that cannot be opened (the file went, or no longer
            // reads) leaves the list once its message was shown.
            Document* doc = m_app->document();
            if (doc->busy() || doc->open(file))
                return;
            QStringList files = recentFiles();
            files.removeAll(file);
            writeRecentFiles(files);
        });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}

void MainFrame::onCategoryChanged(int index)
{
    if (index < 0)
        return;
    const int word = m_ribbon->categoryCommand(index);
    m_classTree->setProperty("classificationMode", word);
}

std::vector<std::pair<int, QString>> MainFrame::applicationLooks()
{
    std::vector<std::pair<int, QString>> looks;
    for (int id : commandLayout().looks)
        looks.emplace_back(id, QString::fromUtf8(findCommand(id)->text));
    return looks;
}

void MainFrame::applyLook(int id)
{
    // Each look is the Fusion style with a palette of its own; an unknown
    // look is the Windows 7 one.
    struct Look {
        int id;
        QRgb window, button, highlight;
        bool dark;
    };
    using namespace cmd;
    static const Look looks[] = {
        {kLookWindows2000, 0xD4D0C8, 0xD4D0C8, 0x0A246A, false},
        {kLookOfficeXP, 0xF0F0F0, 0xFFFFFF, 0x316AC5, false},
        {kLookWindowsXP, 0xECE9D8, 0xECE9D8, 0x316AC5, false},
        {kLookOffice2003, 0xC3DAF9, 0xDDECFE, 0x4B6CB7, false},
        {kLookVS2005, 0xEEEDE5, 0xF5F4EE, 0x3169C6, false},
        {kLookVS2008, 0xE9ECEE, 0xF2F4F6, 0x3399FF, false},
        {kLookOffice2007Blue, 0xBFDBFF, 0xDCE8F8, 0x3D7BD4, false},
        {kLookOffice2007Black, 0x353535, 0x474747, 0xE0A030, true},
        {kLookOffice2007Silver, 0xDDE1E6, 0xEEF0F3, 0x6E7F96, false},
        {kLookOffice2007Aqua, 0xC9E3E6, 0xE1F0F1, 0x2C8C99, false},
        {kLookWindows7, 0xF0F0F0, 0xF7F7F7, 0x3399FF, false},
    };
    const Look* chosen = &looks[10];
    for (const Look& l : looks)
        if (l.id == id)
            chosen = &l;
    m_look = chosen->id;
    updateCommandStates();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // A new style polishes every widget again: the one in use is kept when
    // it is Fusion already.
    if (QApplication::style()->name().compare(QStringLiteral("Fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(chosen->window));
    palette.setColor(QPalette::Button, QColor(chosen->button));
    palette.setColor(QPalette::Highlight, QColor(chosen->highlight));
    if (chosen->dark) {
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, QColor(0xE8E8E8));
        palette.setColor(QPalette::Base, QColor(0x2A2A2A));
        palette.setColor(QPalette::AlternateBase, QColor(0x333333));
    }
    QApplication::setPalette(palette);
}

void MainFrame::closeEvent(QCloseEvent* e)
{
    if (m_app->document()->busy()) {
        e->ignore();
        return;
    }
    if (m_modelPositionDlg)
        m_modelPositionDlg->close();
    saveRecentFiles();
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
    // An endless bar becomes a normal one when the window is resized.
    if (m_progressBar && m_infiniteProgress) {
        m_infiniteProgress = false;
        m_progressBar->setRange(0, 100);
    }
}
