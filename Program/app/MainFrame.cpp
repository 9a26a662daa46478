/*
 * Builds the main window around the 3D view and turns what the user does into work for the
 * document, the view and the framework. Menu entries, ribbon buttons and shortcuts carry a numeric
 * id and end in one dispatcher, which calls a method here, asks the document, or sends a text
 * command to the application. Picks and tree choices set the framework's selection, and the tree
 * and the properties pane are brought in line with it. The status bar and the progress dialog
 * share one progress state, and a busy document blocks picking, dropping and closing.
 */
#include "MainFrame.h"

#include "ClassTreePane.h"
#include "Document.h"
#include "EntityHelpers.h"
#include "GeologyModels.h"
#include "PropertiesPane.h"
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
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "QnDbExtents.h"
#include "QnGeMatrix.h"
#include "QnGsOsgView.h"
#include "VySelectionSets.h"

namespace {
// The number of recent documents kept: it bounds the settings entries File1 to File9 and, through
// them, the menu.
constexpr int kRecentCount = 9;
// Height of the status bar's progress bar; the bar's text keeps at least this
// height, so the status bar does not grow when the progress bar comes.
constexpr int kProgressHeight = 22;
} // namespace

// The order of the steps matters. The view comes first because the legend and the view tools are
// built on it, and the ribbon comes before the panes because buildPanes looks up actions 221 and
// 32893, which buildRibbon makes. The look is applied after the ribbon so that its menu entry
// exists and can be checked.
MainFrame::MainFrame(OrvistaApp* app) : m_app(app)
{
    setWindowTitle(QStringLiteral("岫衡BIM汇景浏览器"));
    // Panes and bars change place at once: an animated layout would resize
    // the 3D view (and its frame buffer) on every step of the animation.
    setAnimated(false);
    setAcceptDrops(true);
    m_view = new ModelView(this);
    setCentralWidget(m_view);
    m_legend = new LegendOverlay(m_view);
    m_viewTools = new ViewTools(this, m_view);
    buildRibbon();
    buildStatusBar();
    buildPanes();
    m_ribbon->init(app->config());
    // The look the user chose last time.
    applyLook(QSettings().value(QStringLiteral("ApplicationLook"), 219).toInt());
    m_roam = new RoamControl(app, this);
    // Points under the cursor and clicked points reach the status bar and
    // the model position dialog through the editor's event reactor.
    connect(m_view, &ModelView::cursorOffModel, this,
            [this] { setCoordinates(false, 0.0, 0.0, 0.0); });
    connect(m_view, &ModelView::entityPicked, this, &MainFrame::selectPicked);
    connect(m_view, &ModelView::entitiesFramed, this,
            [this](const std::vector<DbObjectId>& ids, bool add) {
                // With add the framed entities join the current selection, otherwise they replace
                // it. With A and B selected and B and C framed, add gives A, B, C, since an id
                // already in the list is not repeated; without add the result is B, C.
                std::vector<DbObjectId> chosen = add ? m_highlighted : std::vector<DbObjectId>();
                for (const DbObjectId& id : ids)
                    if (std::find(chosen.begin(), chosen.end(), id) == chosen.end())
                        chosen.push_back(id);
                setSelection(chosen);
            });
}

MainFrame::~MainFrame()
{
    closeProgressDialog();
    // The panes outlive this frame's own members while the window goes:
    // their last signals must not reach it.
    m_classPane->model()->disconnect(this);
    m_classPane->disconnect(this);
    m_classDock->disconnect(this);
    // So must a find window left open, which goes with the view.
    if (m_findDialog)
        m_findDialog->disconnect(this);
}

// Makes an action that runs the command of its id and registers it under that id, so that later
// code can find it to check it, give it a shortcut or put it on a second button. An id should be
// made once, as a later action would take its place in the lookup.
QAction* MainFrame::makeAction(int id, const QString& text, const QString& tip)
{
    auto* a = new QAction(text, this);
    a->setData(id);
    if (!tip.isEmpty()) {
        a->setToolTip(tip);
        a->setStatusTip(tip);
    }
    connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    m_actions.insert(id, a);
    return a;
}

// Builds the ribbon from the corner widgets inwards: file button, quick access, help and looks,
// then the panels of the home category. Most actions are made here, so code that looks one up by
// id has to run afterwards.
void MainFrame::buildRibbon()
{
    m_ribbon = new Ribbon(this);
    // The application button with the file commands and the recent documents.
    auto* fileButton = new QToolButton(m_ribbon);
    fileButton->setText(QStringLiteral("文件"));
    fileButton->setPopupMode(QToolButton::InstantPopup);
    fileButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* fileMenu = new QMenu(fileButton);
    fileMenu->addAction(
        makeAction(57601, QStringLiteral("打开(&O)..."), QStringLiteral("打开现有文档")));
    fileMenu->addAction(
        makeAction(57603, QStringLiteral("保存(&S)"), QStringLiteral("将当前工程保存为工程文件")));
    fileMenu->addAction(
        makeAction(57602, QStringLiteral("关闭(&C)"), QStringLiteral("关闭当前模型")));
    m_recentMenu = fileMenu->addMenu(QStringLiteral("最近使用的文档"));
    fileMenu->addSeparator();
    fileMenu->addAction(
        makeAction(57665, QStringLiteral("退出(&X)"), QStringLiteral("退出应用程序")));
    fileButton->setMenu(fileMenu);
    m_ribbon->setCornerWidget(fileButton, Qt::TopLeftCorner);
    m_actions.value(57601)->setShortcut(QKeySequence::Open);
    m_actions.value(57603)->setShortcut(QKeySequence::Save);
    // Added to the window itself as well: a Qt shortcut works through the widgets its action
    // belongs to, and the menu is only open for moments.
    addAction(m_actions.value(57601));
    addAction(m_actions.value(57603));
    // A new, empty document: the accelerator alone offers it.
    QAction* newDocument = makeAction(57600, QStringLiteral("新建"), QStringLiteral("创建新文档"));
    newDocument->setShortcut(QKeySequence::New);
    // The action is in no menu, so without this the shortcut would belong to no widget and would
    // not fire.
    addAction(newDocument);
    // Fills the submenu from the settings; it can only do so now that m_recentMenu exists.
    updateRecentMenu();

    // Quick access (open, save) and the help menu on the tab row.
    auto* corner = new QWidget(m_ribbon);
    auto* cl = new QHBoxLayout(corner);
    cl->setContentsMargins(0, 0, 4, 0);
    for (int id : {57601, 57603}) {
        auto* b = new QToolButton;
        // The button takes its text, tip and enabled state from the menu's action, so the two
        // cannot drift apart.
        b->setDefaultAction(m_actions.value(id));
        b->setAutoRaise(true);
        cl->addWidget(b);
    }
    auto* help = new QToolButton;
    help->setText(QStringLiteral("帮助"));
    help->setPopupMode(QToolButton::InstantPopup);
    auto* helpMenu = new QMenu(help);
    QAction* helpAction = makeAction(32943, QStringLiteral("帮助      F1"));
    helpAction->setShortcut(Qt::Key_F1);
    // F1 asks for help in every window of the program, its dialogs too.
    helpAction->setShortcutContext(Qt::ApplicationShortcut);
    addAction(helpAction);
    helpMenu->addAction(helpAction);
    helpMenu->addAction(makeAction(57664, QStringLiteral("关于......")));
    help->setMenu(helpMenu);
    // The application looks, as a radio list.
    auto* lookButton = new QToolButton;
    lookButton->setText(QStringLiteral("样式"));
    lookButton->setPopupMode(QToolButton::InstantPopup);
    auto* lookMenu = new QMenu(lookButton);
    // An action group is exclusive by default, which gives the radio behaviour: checking one look
    // unchecks the one before.
    auto* looks = new QActionGroup(lookMenu);
    for (const auto& entry : applicationLooks()) {
        QAction* a = makeAction(entry.first, entry.second);
        a->setCheckable(true);
        looks->addAction(a);
        lookMenu->addAction(a);
    }
    lookButton->setMenu(lookMenu);
    cl->addWidget(lookButton);
    cl->addWidget(help);
    m_ribbon->setCornerWidget(corner, Qt::TopRightCorner);

    QWidget* home = m_ribbon->addCategory(QStringLiteral("常用"));
    QWidget* file = m_ribbon->addPanel(home, QStringLiteral("文件"));
    // The large open button has an action of its own under the negative id, so that it can have a
    // shorter text without displacing 57601 and its shortcut. runCommand treats both ids alike.
    QAction* openBig = makeAction(-57601, QStringLiteral("打开"), QStringLiteral("打开现有文档"));
    m_ribbon->addButton(file, openBig);
    // Models added to the open one, taken out again, and the terrain image.
    m_ribbon->addMenuButton(
        file, QStringLiteral("模型"),
        {makeAction(32771, QStringLiteral("加载"), QStringLiteral("将模型文件加载到当前模型中")),
         makeAction(32822, QStringLiteral("地质模型"),
                    QStringLiteral("将地质模型文件加载到当前模型中")),
         makeAction(32772, QStringLiteral("卸载"), QStringLiteral("卸载分类树中的第一个模型")),
         makeAction(32855, QStringLiteral("地表影像"),
                    QStringLiteral("将地表影像贴到地表地形面上")),
         makeAction(32883, QStringLiteral("数字化成果"),
                    QStringLiteral("加载数字化交付成果文件夹"))});

    QWidget* look = m_ribbon->addPanel(home, QStringLiteral("查看"));
    struct Item {
        int id;
        const char* text;
        const char* tip;
    };
    // Makes and registers one action for each entry and returns them in list order for a split or
    // menu button. The texts are UTF-8 literals and need fromUtf8.
    auto items = [&](std::initializer_list<Item> list) {
        QList<QAction*> out;
        for (const Item& i : list)
            out << makeAction(i.id, QString::fromUtf8(i.text), QString::fromUtf8(i.tip));
        return out;
    };
    m_ribbon->addSplitButton(look, 32773, QStringLiteral("视图"),
                             items({{32774, "俯视", "视图：俯视"},
                                    {32775, "仰视", "视图：仰视"},
                                    {32776, "左视", "视图：左视"},
                                    {32777, "右视", "视图：右视"},
                                    {32778, "前视", "视图：前视"},
                                    {32779, "后视", "视图：后视"},
                                    {32780, "西南等轴测", "视图：西南等轴测"},
                                    {32781, "东南等轴测", "视图：东南等轴测"},
                                    {32782, "东北等轴测", "视图：东北等轴测视图"},
                                    {32783, "西北等轴测", "视图：西北等轴测视图"}}),
                             32780);
    m_ribbon->addSplitButton(
        look, 32784, QStringLiteral("约束观察"),
        items({{32785, "约束观察", "受约束的动态观察"}, {32786, "动态观察", "动态观察"}}), 32785);
    m_ribbon->addButton(look,
                        makeAction(32788, QStringLiteral("平移"), QStringLiteral("平移视图")));
    m_ribbon->addButton(look, makeAction(32787, QStringLiteral("漫游"),
                                         QStringLiteral("在模型中移动相机，就像在其中漫游一样。")));
    // The roam category's commands (the category is made with the roam list).
    makeAction(32823, QStringLiteral("开始录制"));
    makeAction(32830, QStringLiteral("停止录制"));
    makeAction(32831, QStringLiteral("开始播放"));
    makeAction(32832, QStringLiteral("暂停"), QStringLiteral("暂停或继续播放"));
    makeAction(32833, QStringLiteral("重新开始播放"));
    makeAction(32834, QStringLiteral("停止播放"));
    makeAction(32839, QStringLiteral("视频输出"), QStringLiteral("将选定的漫游输出为视频"));
    m_ribbon->addSplitButton(look, 32789, QStringLiteral("缩放"),
                             items({{32790, "窗口", "缩放窗口"},
                                    {32791, "缩放", "放大/缩小"},
                                    {32792, "对象", "缩放选定对象"},
                                    {32793, "全部", "缩放全部"}}),
                             32791);
    m_ribbon->addButton(look, makeAction(32946, QStringLiteral("图例"), QStringLiteral("图例")));
    // The legend action shows a state, so it is checkable, as are the two further down for
    // temporary display and entity labels.
    m_actions.value(32946)->setCheckable(true);
    m_ribbon->addSplitButton(look, 32843, QStringLiteral("着色"),
                             items({{32844, "着色", "着色"}, {32845, "网格", "网格"}}), 32844);
    // The section button runs its remembered item (the box unless an axis
    // plane or the end was remembered); the items do not change it.
    m_ribbon->addSplitButton(look, 32810, QStringLiteral("截面剖切"),
                             items({{32954, "盒状剖切", "盒状剖切"},
                                    {32955, "X平面剖切", "X平面剖切"},
                                    {32956, "Y平面剖切", "Y平面剖切"},
                                    {32957, "Z平面剖切", "Z平面剖切"},
                                    {32958, "退出剖切状态", "退出剖切状态"}}),
                             32954);
    m_ribbon->addSplitButton(
        look, 32840, QStringLiteral("场景光"),
        items({{32841, "日光", "日光"}, {32945, "场景光", "场景光"}, {32842, "隧洞光", "隧洞光"}}),
        32945);
    m_ribbon->addMenuButton(look, QStringLiteral("背景"),
                            items({{32846, "设定", "设定天空盒"},
                                   {32850, "取消", "取消天空盒"},
                                   {32847, "背景颜色", "背景颜色"}}));
    m_ribbon->addSlider(look, 32808, QStringLiteral("透明度："), 0, 100)
        ->setToolTip(QStringLiteral("选定实体的透明度"));

    QWidget* select = m_ribbon->addPanel(home, QStringLiteral("选择和搜索"));
    m_ribbon->addSplitButton(select, 32794, QStringLiteral("选择"),
                             items({{32796, "选择", "通过单击鼠标选择项目。"},
                                    {32797, "框选", "选择矩形区域内的项目。"}}),
                             32796);
    m_ribbon->addSplitButton(
        select, 32795, QStringLiteral("全部选择"),
        items({{32800, "全部选择", "选择场景中的所有项目。"},
               {32801, "反向选择", "取消选择所有选定项目并选择所有未选定项目。"}}),
        32800);
    m_ribbon->addButton(
        select, makeAction(32803, QStringLiteral("居中显示"), QStringLiteral("居中显示选定实体")));
    m_ribbon->addButton(select, makeAction(32802, QStringLiteral("查找实体"),
                                           QStringLiteral("按名称或编号查找实体")));
    m_ribbon->addButton(select, makeAction(32804, QStringLiteral("临时全显"),
                                           QStringLiteral("临时显示通用图层中隐藏的实体")));
    m_ribbon->addButton(
        select, makeAction(32929, QStringLiteral("实体文字"), QStringLiteral("显示/隐藏实体文字")));
    m_actions.value(32804)->setCheckable(true);
    m_actions.value(32929)->setCheckable(true);

    QWidget* panes = m_ribbon->addPanel(home, QStringLiteral("窗口"));
    QAction* classToggle =
        makeAction(221, QStringLiteral("分类"), QStringLiteral("显示/隐藏模型分类视图"));
    QAction* propToggle =
        makeAction(32893, QStringLiteral("属性"), QStringLiteral("显示/隐藏属性窗口"));
    classToggle->setCheckable(true);
    propToggle->setCheckable(true);
    m_ribbon->addButton(panes, classToggle);
    m_ribbon->addButton(panes, propToggle);

    // Only the second value, the chosen item, is run. The split buttons' own ids, such as 32773 or
    // 32789, have no case in runCommand.
    connect(m_ribbon, &Ribbon::splitClicked, this, [this](int, int item) { runCommand(item); });
    // The slider's position is dropped here: runCommand gets the id alone, and 32808 leads to
    // applyTransparency.
    connect(m_ribbon, &Ribbon::sliderMoved, this, [this](int id, int) { runCommand(id); });
    connect(m_ribbon, &QTabWidget::currentChanged, this, &MainFrame::onCategoryChanged);
    setMenuWidget(m_ribbon);
}

// Builds the class dock, which holds three trees in one stack, and the properties dock, then
// connects them with the selection and the visibility of entities. It needs the actions of
// buildRibbon.
void MainFrame::buildPanes()
{
    m_classDock = new QDockWidget(QStringLiteral("模型分类视图"), this);
    m_classDock->setObjectName(QStringLiteral("ClassView"));
    m_classPane = new ClassTreePane(m_classDock);
    m_classTree = m_classPane;
    // Lets the tree turn a GUID into a database id. The null id is the answer when there is no
    // document or neither model knows the GUID.
    m_classPane->setEntityLookup([this](const CString& guid) {
        Document* doc = m_app->document();
        if (!doc)
            return DbObjectId();
        // Geology entities first, then those of the program's own model.
        DbObjectId id = doc->geology()->host().findEntity(guid);
        if (id.isNull())
            id = doc->databaseEntity(doc->findEntity(std::wstring(guid.GetString())));
        return id;
    });
    // The pane's kinds: the integrated tree and the geology tree, chosen
    // from the menu "类型" of its toolbar.
    m_geoPane = new ClassTreePane;
    m_geoPane->setGeologyKind(true);
    m_geoPane->setEntityLookup([this](const CString& guid) {
        return m_app->document() ? m_app->document()->geology()->host().findEntity(guid)
                                 : DbObjectId();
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
    auto* kinds = new QActionGroup(kindMenu);
    // The ids of the kinds are command ids as well: makeAction registers them, runCommand passes
    // them to setTreeKind, and setTreeKind looks the action up again to check it.
    for (const auto& kind : {std::make_pair(kTreeIntegrated, QStringLiteral("集成展示")),
                             std::make_pair(kTreeGeology, QStringLiteral("地质模型")),
                             std::make_pair(kTreeMonitoring, QStringLiteral("监测模型"))}) {
        QAction* a = makeAction(kind.first, kind.second);
        a->setCheckable(true);
        a->setChecked(kind.first == kTreeIntegrated);
        kinds->addAction(a);
        kindMenu->addAction(a);
    }
    kindButton->setMenu(kindMenu);
    classBar->addWidget(kindButton);
    buildTreeCommands(classBar);
    m_classStack = new QStackedWidget(classBox);
    // The first widget added is the one a stack shows, so the integrated tree is in front at the
    // start, which matches the entry checked above.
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
    // Object names are what saveState uses to tell docks apart; closeEvent saves that state, so
    // both docks need one.
    m_propDock->setObjectName(QStringLiteral("Properties"));
    m_propPane = new PropertiesPane(m_propDock);
    m_propDock->setWidget(m_propPane);
    addDockWidget(Qt::RightDockWidgetArea, m_propDock);
    resizeDocks({m_classDock, m_propDock}, {220, 240}, Qt::Horizontal);
    // Entities in the framework's database: shown, hidden and highlighted
    // from the tree; the properties pane follows the chosen items.
    connect(m_classPane, &ClassTreePane::visibilityChanged, this,
            [this](const std::vector<DbObjectId>& ids, bool shown) {
                // Events are off while loadTreeXml fills the tree, so the check marks set then do
                // not change any entity.
                if (m_app->treeEventsEnabled())
                    showEntities(ids, shown);
            });
    connect(m_classPane, &ClassTreePane::itemsChosen, this,
            [this](const std::vector<DbObjectId>& ids, const QString& ext) {
                // A choice in the tree goes straight to the highlight. Extended attributes, when
                // the item has some, are shown instead of the entities' properties.
                highlightEntities(ids);
                if (!ext.isEmpty())
                    m_propPane->showExtAttributes(ext);
                else
                    m_propPane->showEntities(ids);
            });
    connect(m_propPane, &PropertiesPane::entityChanged, this,
            [this] { m_app->command(QStringLiteral("redrawall")); });
    // Entities of the program's own model go by GUID.
    connect(m_classTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!m_app->treeEventsEnabled())
            return;
        // A partly checked item counts as shown; only a fully unchecked one hides its entity.
        const bool shown = item->checkState(0) != Qt::Unchecked;
        std::wstring guid = item->data(0, Qt::UserRole).toString().toStdWString();
        m_app->document()->setEntityVisible(guid, shown);
    });
    m_actions.value(221)->setChecked(true);
    m_actions.value(32893)->setChecked(true);
    // The buttons follow the docks and not the other way round, so they stay right when the user
    // closes a dock by its own title bar.
    connect(m_classDock, &QDockWidget::visibilityChanged, m_actions.value(221),
            &QAction::setChecked);
    connect(m_propDock, &QDockWidget::visibilityChanged, m_actions.value(32893),
            &QAction::setChecked);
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
    m_titlePane = new QLabel(QStringLiteral("BIM汇景浏览器"));
    bar->addPermanentWidget(m_titlePane);
    setStatusText(QStringLiteral("就绪"));
}

// An unchanged text returns early, so statusTextChanged is sent for real changes only, however
// often the cursor moves.
void MainFrame::setStatusText(const QString& text)
{
    if (m_statusText->text() == text)
        return;
    m_statusText->setText(text);
    emit statusTextChanged(text);
}

QString MainFrame::statusText() const { return m_statusText->text(); }

void MainFrame::setCoordinates(bool hit, double x, double y, double z)
{
    // While work is running the status bar belongs to its progress text, and cursor positions must
    // not overwrite it.
    if (m_progressActive)
        return;
    if (!hit) {
        setStatusText(QStringLiteral("就绪"));
        return;
    }
    setStatusText(formatCursorPoint(x, y, z));
}

// May be called again while the bar is there. Index 1 puts it directly after the status text,
// which buildStatusBar added first.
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
    // removeWidget only hides the bar and takes it out of the layout, so it is deleted here. The
    // pointer is then cleared because addProgressElement tests it.
    delete m_progressBar;
    m_progressBar = nullptr;
    // The status bar of this Qt hides the element after the one it takes
    // out: the title pane stays shown.
    m_titlePane->show();
}

// Takes every progress report. Step 0 begins a run, with lParam as the number of steps or -1 when
// that is not known; a positive step moves the bar and lParam is not read; -1 ends the progress;
// any other negative step only sets a non-empty text.
void MainFrame::onProgressStatus(qint64 step, qint64 lParam, const QString& text)
{
    // Step counts beyond the bar's int range are scaled down.
    auto barValue = [](qint64 v, qint64 total) {
        // Totals over a million are mapped onto 0 to 1000000: step 3000000 of 6000000 becomes
        // 500000. The product is formed in 64 bits before the cast.
        return total > 1000000 ? int(v * 1000000 / total) : int(v);
    };
    // Kept between calls, because the count comes with step 0 and the later steps are scaled by
    // it.
    static qint64 total = 0;
    if (step == 0) {
        if (!m_progressActive) {
            setStatusText(QStringLiteral("正在处理，请稍候.........."));
            m_progressActive = true;
            // A count of -1 makes an endless bar, which Qt draws for the range 0 to 0.
            m_infiniteProgress = lParam == -1;
            addProgressElement();
            total = lParam;
            if (m_infiniteProgress)
                m_progressBar->setRange(0, 0);
            else
                m_progressBar->setRange(0, barValue(lParam, lParam));
        } else if (lParam >= 0 && m_progressBar) {
            // A further run of steps within the same work counts anew.
            total = lParam;
            // The bar is already there, so only its range and value start over. A restart with a
            // count also turns an endless bar into a counted one.
            m_infiniteProgress = false;
            m_progressBar->setRange(0, barValue(lParam, lParam));
            m_progressBar->setValue(0);
        }
        if (m_progressDialog && lParam >= 0)
            m_progressDialog->setRange(0, barValue(lParam, lParam));
    } else if (step > 0) {
        // Steps that arrive without a beginning open a bar of 0 to 100 and are read as
        // percentages.
        if (!m_progressActive) {
            m_progressActive = true;
            m_infiniteProgress = false;
            addProgressElement();
            total = 100;
            m_progressBar->setRange(0, 100);
        }
        // QProgressBar ignores a value outside its range, so the value is clamped: step 12 of 10
        // shows a full bar instead of leaving it where it was.
        if (m_progressBar && !m_infiniteProgress)
            m_progressBar->setValue(std::clamp(barValue(step, total), m_progressBar->minimum(),
                                               m_progressBar->maximum()));
        setStatusText(text);
        if (m_progressDialog) {
            m_progressDialog->setText(text);
            m_progressDialog->setValue(barValue(step, total));
        }
    } else if (step == -1) {
        if (m_progressActive) {
            // Cleared so that setCoordinates may write again and the next step 0 makes a new bar.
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

// Shows the dialog, or reuses the open one with a new text, and returns once it is painted. An
// empty file name keeps the name shown before.
void MainFrame::showProgressDialog(const QString& text, bool marquee, const QString& file)
{
    // Work that starts before the last one's frame was drawn takes its
    // progress over.
    if (m_endProgressPending) {
        // Without this the frame connected for the earlier work would close the dialog in the
        // middle of the new work.
        disconnect(m_endProgressOnFrame);
        m_endProgressPending = false;
    }
    if (!m_progressDialog) {
        m_progressDialog = new ProgressDialog(this);
        // The dialog deletes itself when closed, so closeProgressDialog must not delete it and has
        // to forget the pointer.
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
    // Events are handled in slices of up to 10 ms until the window is exposed. User input is left
    // out, so no second command can start from inside this wait.
    while (!m_progressDialog->windowHandle()->isExposed() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    // repaint draws at once; update would wait for an event loop that the caller may not reach for
    // some time.
    m_progressDialog->repaint();
}

void MainFrame::closeProgressDialog()
{
    if (!m_progressDialog)
        return;
    m_progressDialog->hide();
    m_progressDialog->close();
    // close leads to the deletion of the dialog, so the pointer is dropped here and the next
    // showProgressDialog makes a new one.
    m_progressDialog = nullptr;
}

// Keeps dialog and bar up until the view has drawn its next frame, then takes both away. Meant for
// the end of a load, where drawing the new model can itself take a while.
void MainFrame::endProgressWhenDrawn()
{
    // One waiting connection is enough; a second would end the progress twice.
    if (m_endProgressPending)
        return;
    // A view that is not visible may draw no frame, and the progress would then stay open, so it
    // ends at once.
    if (!m_view->isVisible()) {
        closeProgressDialog();
        onProgressStatus(-1, 0);
        return;
    }
    m_endProgressPending = true;
    m_endProgressOnFrame = connect(m_view, &ModelView::frameRendered, this, [this] {
        // The connection serves a single frame. Left in place, it would end the progress of later
        // work at the first frame drawn during it.
        disconnect(m_endProgressOnFrame);
        m_endProgressPending = false;
        closeProgressDialog();
        onProgressStatus(-1, 0);
    });
    // Asks for a frame, since an unchanged scene might not draw one by itself.
    m_view->update();
}

// Fills the integrated tree with tree events off, so that setting check marks does not show or
// hide entities. The earlier state is put back rather than switched on, which respects a caller
// that had turned events off itself.
void MainFrame::loadTreeXml(const std::wstring& xml)
{
    const bool events = m_app->treeEventsEnabled();
    m_app->setTreeEventsEnabled(false);
    m_classPane->loadTreeXml(CString(xml));
    // The geology tree follows the integrated tree while it is shown.
    if (m_treeKind == kTreeGeology)
        showGeologyTree();
    m_app->setTreeEventsEnabled(events);
}

void MainFrame::clearTree()
{
    // The ids go with the tree; kept, they would be handed to vyedSSFree at the next highlight.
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

// Replaces the framework's selection with these ids and remembers them as m_highlighted.
void MainFrame::highlightEntities(const std::vector<DbObjectId>& ids)
{
    // The entities chosen before lose their highlight.
    DbObjectIdArray before, now;
    for (const DbObjectId& id : m_highlighted)
        before.append(id);
    for (const DbObjectId& id : ids)
        now.append(id);
    // Freeing comes before selecting, so an entity in both lists ends up selected: going from A, B
    // to B, C frees A and B, then selects B and C.
    if (!before.isEmpty())
        vyedSSFree(before);
    if (!now.isEmpty())
        vyedSSel(now);
    m_highlighted = ids;
    m_app->command(QStringLiteral("redrawall"));
}

// Switches between the three trees and sets the layers to match. A kind it does not know counts as
// the integrated tree, and choosing the current one does nothing.
void MainFrame::setTreeKind(int kind)
{
    if (kind != kTreeGeology && kind != kTreeMonitoring)
        kind = kTreeIntegrated;
    if (kind == m_treeKind)
        return;
    // Set before the tree is shown, since loadTreeXml goes by it when a model is loaded later.
    m_treeKind = kind;
    m_actions.value(kind)->setChecked(true);
    if (kind == kTreeGeology) {
        showGeologyTree();
        return;
    }
    // The integrated and the monitoring tree show every layer again.
    m_classStack->setCurrentWidget(kind == kTreeMonitoring ? static_cast<QWidget*>(m_monitorTree)
                                                           : static_cast<QWidget*>(m_classPane));
    SetLayersOffExceptGeology(false);
    m_app->command(QStringLiteral("redrawall"));
}

// Also called by loadTreeXml, after the integrated tree has been filled, because the top item is
// read from that tree's data.
void MainFrame::showGeologyTree()
{
    // Only the engineering-geology model stays in the view; the geology
    // tree repeats the integrated tree's top item, with the model's own
    // geology tree (when it brought one) below.
    m_classStack->setCurrentWidget(m_geoPane);
    SetLayersOffExceptGeology(true);
    const CString geoText =
        m_app->document() ? m_app->document()->geology()->host().namedText(L"QnTavrel", L"QnGeo")
                          : CString();
    m_geoPane->buildGeologyTree(m_classPane->data().GetCommonTreeXml(), geoText);
    m_app->command(QStringLiteral("redrawall"));
}

std::vector<DbObjectId> MainFrame::geoItemEntityIds(const CString& itemId) const
{
    // The entities of the layers the item lists after its first element.
    std::vector<DbObjectId> ids;
    ViewTreeItem* item = m_geoPane->data().FindItemById(itemId);
    // An item that is unknown, or that has no geology data, has no entities.
    if (!item || !item->geo)
        return ids;
    std::vector<std::wstring> layers;
    orvista::SplitString(layers, std::wstring(item->geo->m_strLayer.GetString()), L",");
    // Starts at 1: a list "A,B,C" gives the entities on layers B and C, and a list with a single
    // element gives none.
    for (size_t i = 1; i < layers.size(); ++i) {
        std::vector<DbObjectId> on;
        // CollectEntityIdsOnLayer empties the vector it is given, so each layer gets its own and
        // is appended afterwards.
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
    // Taken from the framework's selection, not from m_highlighted.
    vyedSSGet(ids);
    if (ids.isEmpty())
        return;
    QnDbExtents box;
    GloGetGroupIdQnExtendsBaseUI(ids, box);
    if (!box.isValidExtends())
        return;
    // Two opposite corners are enough to carry an axis-aligned box over into the program's own box
    // type.
    orvista::Box3 extents;
    const QnGePoint low = box.minPoint(), high = box.maxPoint();
    const double corners[2][3] = {{low.x, low.y, low.z}, {high.x, high.y, high.z}};
    extents.add(corners[0]);
    extents.add(corners[1]);
    m_view->zoomExtents(extents);
}

// Turns a click into a new selection. With toggle the entity is added, or taken out when already
// selected, and a click on nothing changes nothing. Without toggle the entity becomes the whole
// selection, and a click on nothing empties it.
void MainFrame::selectPicked(const DbObjectId& id, bool toggle)
{
    // Clicks are ignored during a load, when the model is changing.
    if (m_app->document() && m_app->document()->busy())
        return;
    std::vector<DbObjectId> ids;
    if (toggle) {
        ids = m_highlighted;
        auto at = std::find(ids.begin(), ids.end(), id);
        if (at != ids.end())
            ids.erase(at);
        else if (!id.isNull())
            ids.push_back(id);
    } else if (!id.isNull()) {
        ids.push_back(id);
    }
    // An unchanged selection is not sent again, which saves a redraw and the update of the panes.
    if (ids == m_highlighted)
        return;
    setSelection(ids);
}

void MainFrame::setSelection(const std::vector<DbObjectId>& ids)
{
    // The highlight goes first, so that the framework already holds the new selection when the
    // command is run.
    highlightEntities(ids);
    // The command reactor brings the tree and the properties in step.
    m_app->command(QStringLiteral("SelectedCmds"));
}

// Brings the frame in line with the framework's selection, whoever changed it. If B, A was
// remembered and the framework now reports A, B, C, the result is B, A, C.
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
    // An emptied selection leaves the pane showing what it showed.
    if (!now.empty())
        m_propPane->showEntities(now);
}

namespace {
// Copies a tree item and everything below it into the form kept outside the widgets. The data
// roles from Qt::UserRole on hold id, type, layer and parent id, in that order; whatever fills the
// tree has to keep to them.
void collect(const QTreeWidgetItem* c, std::vector<orvista::TreeItem>& out)
{
    orvista::TreeItem item;
    item.name = c->text(0).toStdWString();
    item.id = c->data(0, Qt::UserRole).toString().toStdWString();
    item.type = c->data(0, Qt::UserRole + 1).toString().toStdWString();
    item.layer = c->data(0, Qt::UserRole + 2).toString().toStdWString();
    item.parentId = c->data(0, Qt::UserRole + 3).toString().toStdWString();
    // A partly checked item is not hidden, the same rule as in the itemChanged handler.
    item.hidden = c->checkState(0) == Qt::Unchecked;
    for (int i = 0; i < c->childCount(); ++i)
        collect(c->child(i), item.children);
    // Moved in only after its children are complete, so the whole subtree goes along without a
    // copy.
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

// Covers the program's own model only. Items whose GUID gives 0, such as ones without an entity
// there, are left out.
std::vector<uint64_t> MainFrame::selectedEntityIds() const
{
    std::vector<uint64_t> ids;
    for (QTreeWidgetItem* item : m_classTree->selectedItems()) {
        std::wstring guid = item->data(0, Qt::UserRole).toString().toStdWString();
        if (uint64_t id = m_app->document()->findEntity(guid))
            ids.push_back(id);
    }
    return ids;
}

// Reads the entities from the tree's selection, not from m_highlighted.
void MainFrame::refreshProperties() { m_propPane->showEntities(m_classPane->selectedEntities()); }

// Opens the dialog that places an added model and carries out its moves. While one is open the
// call only brings it to the front, and the arguments are not used.
void MainFrame::openModelPositionDialog(const orvista::Box3& current, const orvista::Box3& added,
                                        const std::vector<uint64_t>& ids, bool singlePoint,
                                        const std::vector<DbObjectId>& databaseIds)
{
    if (!m_modelPositionDlg) {
        // Kept in a member because the moves come later, by signal; it is emptied when the dialog
        // finishes.
        m_positionDbIds = databaseIds;
        m_modelPositionDlg =
            new ModelPositionDialog(current, added, ids, singlePoint, m_app->configFile(), this);
        connect(m_modelPositionDlg, &ModelPositionDialog::transformEntities, this,
                [this](const std::vector<uint64_t>& which, const std::array<double, 16>& m) {
                    // The program's model is moved first, then the database entities by the same
                    // matrix, so that both stay in place relative to each other. The dialog gets
                    // back the box around both.
                    m_app->document()->store().transform(which, m);
                    orvista::Box3 box = m_app->document()->store().extents(which);
                    if (!m_positionDbIds.empty()) {
                        // The sixteen numbers are stored row by row: row 1, column 3 is m[7].
                        QnGeMatrix matrix;
                        for (unsigned r = 0; r < 4; ++r)
                            for (unsigned c = 0; c < 4; ++c)
                                matrix(r, c) = m[4 * r + c];
                        TransformEntities(m_positionDbIds, matrix);
                        const QnDbExtents e = GetEntitiesExtents(m_positionDbIds);
                        // Without valid extents the database entities add nothing, and the box
                        // stays that of the program's model.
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

// Drops what refers to the entities of the open model: the position dialog, the search results and
// the temporary display. Clearing the check mark does not run command 32804, since setChecked does
// not send triggered.
void MainFrame::forgetModel()
{
    if (m_modelPositionDlg)
        m_modelPositionDlg->close();
    m_findIds.clear();
    m_findPos = -1;
    m_tempShowAll = false;
    m_tempShown.clear();
    m_actions.value(32804)->setChecked(false);
}

// Reads the entries File1 to File9 and skips empty ones, so the list has no gaps even if the
// settings do.
QStringList MainFrame::recentFiles() const
{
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
    // Removing the path before putting it in front moves a known file up instead of listing it
    // twice: a, b with b opened again becomes b, a.
    files.removeAll(path);
    files.prepend(path);
    writeRecentFiles(files);
}

void MainFrame::writeRecentFiles(const QStringList& files)
{
    QSettings settings;
    // All nine entries are written each time. With three files, File4 to File9 become empty, so no
    // older path stays behind; files past the ninth are dropped.
    for (int i = 1; i <= kRecentCount; ++i)
        settings.setValue(QStringLiteral("Recent File List/File%1").arg(i),
                          i <= files.size() ? files[i - 1] : QString());
    updateRecentMenu();
}

void MainFrame::updateRecentMenu()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    const QStringList files = recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // The number is filled in first and the path last, so a percent sign in a file name is not
        // taken for a place marker. The ampersand makes the digit the entry's access key.
        QAction* a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
        // Each handler captures its own copy of the path, because the list ends with this
        // function.
        const QString file = files[i];
        connect(a, &QAction::triggered, this, [this, file] {
            // An entry that cannot be opened (the file went, or no longer
            // reads) leaves the list once its message was shown.
            Document* doc = m_app->document();
            // A busy document is no reason to drop the entry; only an open that was tried and
            // failed is.
            if (doc->busy() || doc->open(file))
                return;
            // Read afresh, as the list may have changed since the menu was built.
            QStringList files = recentFiles();
            files.removeAll(file);
            writeRecentFiles(files);
        });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}

void MainFrame::onCategoryChanged(int index)
{
    // QTabWidget reports -1 when no tab is current.
    if (index < 0)
        return;
    const int word = m_ribbon->categoryCommand(index);
    // Kept as a dynamic property on the tree widget, where other code can read it by name.
    m_classTree->setProperty("classificationMode", word);
}

// The ids are command ids too. A new look needs an entry here, a palette in applyLook and a case
// in runCommand.
std::vector<std::pair<int, QString>> MainFrame::applicationLooks()
{
    return {{205, QStringLiteral("Windows 2000")},
            {206, QStringLiteral("Office XP")},
            {207, QStringLiteral("Windows XP")},
            {208, QStringLiteral("Office 2003")},
            {209, QStringLiteral("Visual Studio 2005")},
            {210, QStringLiteral("Visual Studio 2008")},
            {215, QStringLiteral("Office 2007 (蓝色样式)")},
            {216, QStringLiteral("Office 2007 (黑色样式)")},
            {217, QStringLiteral("Office 2007 (银色样式)")},
            {218, QStringLiteral("Office 2007 (水绿色样式)")},
            {219, QStringLiteral("Windows 7")}};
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
    static const Look looks[] = {
        {205, 0xD4D0C8, 0xD4D0C8, 0x0A246A, false}, {206, 0xF0F0F0, 0xFFFFFF, 0x316AC5, false},
        {207, 0xECE9D8, 0xECE9D8, 0x316AC5, false}, {208, 0xC3DAF9, 0xDDECFE, 0x4B6CB7, false},
        {209, 0xEEEDE5, 0xF5F4EE, 0x3169C6, false}, {210, 0xE9ECEE, 0xF2F4F6, 0x3399FF, false},
        {215, 0xBFDBFF, 0xDCE8F8, 0x3D7BD4, false}, {216, 0x353535, 0x474747, 0xE0A030, true},
        {217, 0xDDE1E6, 0xEEF0F3, 0x6E7F96, false}, {218, 0xC9E3E6, 0xE1F0F1, 0x2C8C99, false},
        {219, 0xF0F0F0, 0xF7F7F7, 0x3399FF, false},
    };
    // Entry 10 is look 219, the fallback; a new look put before it would shift this index.
    const Look* chosen = &looks[10];
    for (const Look& l : looks)
        if (l.id == id)
            chosen = &l;
    m_look = chosen->id;
    // Style and palette belong to a QApplication; without one only the id is remembered.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Starting from the style's own palette, not the current one, keeps the light text of the dark
    // look from staying on after a change to another.
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(chosen->window));
    palette.setColor(QPalette::Button, QColor(chosen->button));
    palette.setColor(QPalette::Highlight, QColor(chosen->highlight));
    // Dark window colours need light text and dark input fields; the other looks keep the standard
    // ones.
    if (chosen->dark) {
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, QColor(0xE8E8E8));
        palette.setColor(QPalette::Base, QColor(0x2A2A2A));
        palette.setColor(QPalette::AlternateBase, QColor(0x333333));
    }
    QApplication::setPalette(palette);
    if (QAction* a = m_actions.value(m_look))
        a->setChecked(true);
}

// Sends the view command for one of the ten fixed directions and makes it the remembered item of
// the view button: 32780 sends "operView leftfront". An id that is not in the table does nothing.
void MainFrame::standardViewCommand(int id)
{
    static const struct {
        int id;
        const char* tip;
        const char* description;
        const char* word;
    } views[] = {
        {32774, "视图：俯视", "俯视视图。", "top"},
        {32775, "视图：仰视", "仰视视图。", "bottom"},
        {32776, "视图：左视", "左视视图。", "left"},
        {32777, "视图：右视", "右视视图。", "right"},
        {32778, "视图：前视", "前视视图。", "front"},
        {32779, "视图：后视", "后视视图。", "back"},
        {32780, "视图：西南等轴测", "西南等轴测视图。", "leftfront"},
        {32781, "视图：东南等轴测", "东南等轴测视图。", "rightfront"},
        {32782, "视图：东北等轴测视图", "东北等轴测视图。", "rightback"},
        {32783, "视图：西北等轴测视图", "西北等轴测视图。", "leftback"},
    };
    for (const auto& v : views) {
        if (v.id != id)
            continue;
        m_ribbon->setSplitCommand(32773, QStringLiteral("视图"), QString::fromUtf8(v.tip),
                                  QString::fromUtf8(v.description), id);
        m_app->command(QStringLiteral("operView ") + QLatin1String(v.word));
    }
}

// The one place where command ids become actions, for buttons, menus, shortcuts and split items
// alike. Cases that call setSplitCommand also make the chosen item the one its split button shows
// and repeats. An id without a case is ignored.
void MainFrame::runCommand(int id)
{
    Document* doc = m_app->document();
    switch (id) {
    case 57601:
    case -57601: {
        QFileDialog dialog(this, QStringLiteral("打开"));
        dialog.setNameFilters(
            {QStringLiteral("BIM模型工程文件(*.vypx *.vnp *.qnqmd *.3ds *.stl *.STL)"),
             QStringLiteral("所有文件(*)")});
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Qt's own dialog is used instead of the platform's, which also lets the object name below
        // apply to a real widget.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setObjectName(QStringLiteral("OpenDialog"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            doc->open(dialog.selectedFiles().first());
        break;
    }
    case 57600:
    case 57602:
        // A new document and closing the model are the same step: both leave the document empty.
        doc->closeModel();
        break;
    case 32771:
    case 32822:
        // Both ids share one command; the flag is true for the geology entry, 32822.
        doc->loadFilesCommand(id == 32822);
        break;
    case 32772:
        doc->unloadCommand();
        break;
    case 32855:
        doc->terrainImageCommand();
        break;
    case 32883:
        doc->deliveryFolderCommand();
        break;
    case 57603:
        doc->saveInteractive();
        break;
    case 57665:
        // Goes through closeEvent, so exiting is refused while the document is busy.
        close();
        break;
    case 57664:
        QMessageBox::about(this, QStringLiteral("关于 岫衡BIM汇景浏览器"),
                           QStringLiteral("岫衡BIM汇景浏览器，2.0 PB2 版"));
        break;
    case 32943:
        // A help file that is not there is named as missing: the desktop,
        // handed its path, would fail without a word.
        if (!QFileInfo::exists(m_app->helpFile()) ||
            !QDesktopServices::openUrl(QUrl::fromLocalFile(m_app->helpFile())))
            setStatusText(QStringLiteral("帮助文件不存在：%1").arg(m_app->helpFile()));
        break;
    case 32774:
    case 32775:
    case 32776:
    case 32777:
    case 32778:
    case 32779:
    case 32780:
    case 32781:
    case 32782:
    case 32783:
        standardViewCommand(id);
        break;
    case 32785:
        m_ribbon->setSplitCommand(
            32784, QStringLiteral("约束观察"), QStringLiteral("受约束的动态观察"),
            QStringLiteral("围绕上方向矢量旋转模型，就好像坐在转盘上一样。"), id);
        m_app->command(QStringLiteral("ModeEngageRotate"));
        break;
    case 32786:
        m_ribbon->setSplitCommand(32784, QStringLiteral("动态观察"), QStringLiteral("动态观察"),
                                  QStringLiteral("围绕模型的焦点移动相机。"), id);
        m_app->command(QStringLiteral("ModeDynamicRotate"));
        break;
    case 32788:
        m_app->command(QStringLiteral("ModeTrans "));
        break;
    case 32790:
        m_ribbon->setSplitCommand(32789, QStringLiteral("窗口"), QStringLiteral("缩放窗口"),
                                  QStringLiteral("缩放显示矩形窗口制定的区域。"), id);
        m_app->command(QStringLiteral("ModeFrameScale "));
        break;
    case 32791:
        m_ribbon->setSplitCommand(32789, QStringLiteral("缩放"), QStringLiteral("放大/缩小"),
                                  QStringLiteral("更改模型的缩放比例。"), id);
        m_app->command(QStringLiteral("ModeadjustEye"));
        break;
    case 32792: {
        m_ribbon->setSplitCommand(32789, QStringLiteral("对象"), QStringLiteral("缩放选定对象"),
                                  QStringLiteral("缩放相机以使选定项目填充场景视图。"), id);
        // Works on the selection as it is now; with nothing selected the view stays where it was.
        zoomToSelection();
        break;
    }
    case 32793:
        m_ribbon->setSplitCommand(32789, QStringLiteral("全部"), QStringLiteral("缩放全部"),
                                  QStringLiteral("缩小以显示整个场景。"), id);
        m_view->zoomAll(1.0);
        break;
    case 32803:
        centreOnSelection();
        break;
    case 32796:
        m_ribbon->setSplitCommand(32794, QStringLiteral("选择"), QStringLiteral("选择"),
                                  QStringLiteral("通过单击鼠标选择项目。"), id);
        m_app->command(QStringLiteral("ModePick"));
        break;
    case 32797:
        m_ribbon->setSplitCommand(32794, QStringLiteral("框选"), QStringLiteral("框选"),
                                  QStringLiteral("选择矩形区域内的项目。"), id);
        m_app->command(QStringLiteral("ModeFrameSaw"));
        break;
    case 32800:
        m_ribbon->setSplitCommand(32795, QStringLiteral("全部选择"), QStringLiteral("全部选择"),
                                  QStringLiteral("选择场景中的所有项目。"), id);
        m_app->command(QStringLiteral("_HighlightAll "));
        break;
    case 32801:
        m_ribbon->setSplitCommand(32795, QStringLiteral("反向选择"), QStringLiteral("反向选择"),
                                  QStringLiteral("取消选择所有选定项目并选择所有未选定项目。"), id);
        m_app->command(QStringLiteral("_purlselect "));
        break;
    case 32802:
        openFindDialog();
        break;
    case 32804:
        toggleTemporaryShowAll();
        break;
    case 32929:
        toggleLabels();
        break;
    case 32844:
        m_ribbon->setSplitCommand(32843, QStringLiteral("着色"), QStringLiteral("着色"),
                                  QStringLiteral("使用着色曲面显示几何图形，不包含纹理。"), id);
        m_app->command(QStringLiteral("ModeShader"));
        break;
    case 32845:
        m_ribbon->setSplitCommand(32843, QStringLiteral("网格"), QStringLiteral("网格"),
                                  QStringLiteral("使用网格显示几何图形。"), id);
        m_app->command(QStringLiteral("ModeLine"));
        break;
    case 32954:
    case 32955:
    case 32956:
    case 32957:
    case 32958: {
        static const char* const words[] = {"Drag_Start box", "Drag_Start plane_x",
                                            "Drag_Start plane_y", "Drag_Start plane_z",
                                            "Drag_Stop"};
        // The ids are consecutive and index the table directly: 32956 gives entry 2, "Drag_Start
        // plane_y", and 32958 gives "Drag_Stop". Order and number of the words must match the
        // cases.
        m_app->command(QString::fromLatin1(words[id - 32954]));
        // Each of these commands, the end included, then puts the view back into constrained
        // orbit.
        m_app->command(QStringLiteral("ModeEngageRotate"));
        break;
    }
    case 32841:
    case 32945:
    case 32842:
        lightCommand(id);
        break;
    case 32846:
        chooseSkyBox();
        break;
    case 32850:
        // There may be no graphics view, in which case there is no sky box to remove.
        if (QnGsOsgView* view = m_view->graphicsView())
            view->removeSkyBox();
        m_app->command(QStringLiteral("redrawall"));
        break;
    case 32847:
        chooseBackgroundColour();
        break;
    case 32946:
        toggleLegend();
        break;
    case 32808:
        applyTransparency();
        break;
    case 205:
    case 206:
    case 207:
    case 208:
    case 209:
    case 210:
    case 215:
    case 216:
    case 217:
    case 218:
    case 219:
        applyLook(id);
        // Saved here and not in applyLook, so only a choice by the user is written; the
        // constructor reads it at the next start.
        QSettings().setValue(QStringLiteral("ApplicationLook"), id);
        break;
    case 221:
        // Only the dock is switched. The button's mark follows through visibilityChanged,
        // connected in buildPanes.
        m_classDock->setVisible(!m_classDock->isVisible());
        break;
    case 32893:
        m_propDock->setVisible(!m_propDock->isVisible());
        break;
    case 32787:
    case 32823:
    case 32830:
    case 32831:
    case 32832:
    case 32833:
    case 32834:
    case 32839:
        // The walk command and the recording, playing and video commands all go to the roam
        // control, which tells them apart by id.
        m_roam->runCommand(id);
        break;
    case kTreeIntegrated:
    case kTreeGeology:
    case kTreeMonitoring:
        setTreeKind(id);
        break;
    case 32905:
    case 32907:
    case 32908:
    case 32909:
    case 32910:
    case 32911:
    case 32941:
    case 32942:
        treeCommand(id);
        break;
    default:
        break;
    }
}

// Refuses to close while the document is busy, as the window would go away under a running load.
// Otherwise it closes the position dialog and saves the layout of docks and bars.
void MainFrame::closeEvent(QCloseEvent* e)
{
    if (m_app->document()->busy()) {
        e->ignore();
        return;
    }
    if (m_modelPositionDlg)
        m_modelPositionDlg->close();
    QSettings settings;
    settings.setValue(QStringLiteral("MainFrame/state"), saveState());
    e->accept();
}

namespace {
// The local paths among the dropped links; web addresses are skipped, and missing data gives an
// empty list.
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
    // Qt delivers a drop only after the drag was accepted, so a busy document is kept out here.
    if (!droppedFiles(e->mimeData()).isEmpty() && !m_app->document()->busy())
        e->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* e)
{
    // The drop may still carry no local file, and then it is not accepted.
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
        // From now on steps move the bar again. The total is still -1, so they are used unscaled
        // and clamped to the new range: step 250 shows as 100.
        m_infiniteProgress = false;
        m_progressBar->setRange(0, 100);
    }
}
