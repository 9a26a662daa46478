/*
 * Builds the dock's four tabs and keeps each in step with the records behind it. A tree item holds
 * the address of its viewpoint node and a list cell the index of its document record, so a user
 * action goes from the current item to the record, changes it there and then saves or remakes the
 * display. Viewpoint edits are written out as one section text, while document edits reach the
 * entities through the WorkingEntities adapter. The document list and the charts are filled only
 * while the pane is visible; a list left empty is made up for when the pane is shown.
 */
#include "AssociationPane.h"

#include "CommandItems.h"
#include "CommandTable.h"
#include "EntityHelpers.h"
#include "GraphicsModule.h"
#include "ShellApp.h"
#include "SmallDialogs.h"

#include "MonitorChartWindow.h"

#include <ViewpointView.h>

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using association::ViewpointNode;

namespace {

QString qs(const std::wstring& text) { return QString::fromStdWString(text); }

// The entities' side of the documents in the working database.
class WorkingEntities : public association::DocumentEntities {
public:
    std::wstring linkText(const DbObjectId& id) override
    {
        return GetEntityDocumentLink(id).GetString();
    }
    bool writeLinkText(const DbObjectId& id, const std::wstring& text) override
    {
        // Only a return of exactly 1 counts as written; other values come back as false.
        return AppendEntityXDataText(id, CString(L"DocumentLink"), CString(text.c_str())) == 1;
    }
    bool highlighted(const DbObjectId& id) override { return IsAnyEntityHighlighted({id}) == 1; }
};

// The chart kinds of the chart tab: the entry's text and the window's mode.
const std::pair<const char*, int> kChartKinds[] = {
    {"单幅单点", orvista::kChartOnePoint},       {"单幅多点", orvista::kChartSeveralPoints},
    {"水平分布图", orvista::kChartHorizontal},   {"垂直分布图", orvista::kChartVertical},
    {"测斜分布图", orvista::kChartInclinometer},
};

} // namespace

AssociationPane::AssociationPane(ShellApp* app, ActionLookup actions, QWidget* parent)
    : QDockWidget(QStringLiteral("模型关联信息"), parent),
      m_app(app),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("Association"));
    m_tabs = new QTabWidget(this);
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    setWidget(m_tabs);
    // The tabs are added in the order of the Tab enum, since showTab uses the enum value as the
    // tab index: viewpoints 0, roams 1, documents 2, charts 3. A tab added elsewhere in this
    // sequence needs the enum changed with it.
    buildViewpointTab();
    // The roam tab starts as an empty holder, so that its index is taken even before setRoamList
    // supplies the list.
    m_roamHolder = new QStackedWidget;
    m_tabs->addTab(m_roamHolder, QStringLiteral("漫游"));
    buildDocumentTab();
    buildChartTab();
    // Makes up for a refresh that was asked for while the pane was hidden: refreshDocumentList
    // left the list empty and set m_documentsStale, and the first showing fills it.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown && m_documentsStale)
            refreshDocumentList();
    });
}

AssociationPane::~AssociationPane() = default;

// The dock may be closed or lie behind another one, so it is shown and raised before the tab is
// switched. Being visible also matters to the charts, as showMonitorCharts ignores calls to a
// hidden pane.
void AssociationPane::showTab(Tab tab)
{
    show();
    raise();
    m_tabs->setCurrentIndex(tab);
}

// ---- viewpoints ------------------------------------------------------------

void AssociationPane::buildViewpointTab()
{
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("ViewpointTree"));
    m_folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    m_viewpointIcon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &AssociationPane::viewpointMenu);
    // A renamed item's label is its record's name.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // itemChanged also fires when the code sets an item's text, data, icon or flags. Without
        // this flag, filling the tree would run the rename code for items that are only half set
        // up.
        if (m_filling)
            return;
        ViewpointNode* node = nodeOf(item);
        // The signal covers more than label edits, so an unchanged name ends here and causes no
        // save.
        if (!node || qs(node->record.name) == item->text(0))
            return;
        node->record.name = item->text(0).toStdWString();
        saveViewpoints();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        ViewpointNode* node = nodeOf(item);
        // A double click on a folder is left to the tree, which opens or closes it.
        if (node && !node->isFolder())
            applyViewpoint();
    });
    m_tabs->addTab(m_tree, QStringLiteral("视点"));
}

// The node's address is kept as an integer in the item's UserRole data. It is valid only as long
// as the node lives, so an item must go before its node does, and the tree must be filled anew
// after a load.
ViewpointNode* AssociationPane::nodeOf(QTreeWidgetItem* item) const
{
    return item ? reinterpret_cast<ViewpointNode*>(item->data(0, Qt::UserRole).value<quintptr>())
                : nullptr;
}

// Searches the whole tree, as nodes keep no link to their items. A null node gives null, which
// addItem takes as the top level.
QTreeWidgetItem* AssociationPane::itemOf(const ViewpointNode* node) const
{
    if (!node)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (nodeOf(*it) == node)
            return *it;
    return nullptr;
}

// The item joins the tree when it is constructed, so each setter below can fire itemChanged.
// Callers set m_filling around this call.
QTreeWidgetItem* AssociationPane::addItem(QTreeWidgetItem* parent, ViewpointNode* node)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, qs(node->record.name));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    item->setIcon(0, node->isFolder() ? m_folderIcon : m_viewpointIcon);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// Makes all items anew from the records, parents before children, with painting held back until
// the end. Expansion and the current item are lost with the old items.
void AssociationPane::fillTree()
{
    m_filling = true;
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    // A std::function rather than a plain lambda, because the body calls itself by name for the
    // children.
    std::function<void(QTreeWidgetItem*, ViewpointNode&)> add = [&](QTreeWidgetItem* parent,
                                                                    ViewpointNode& node) {
        QTreeWidgetItem* item = addItem(parent, &node);
        for (auto& child : node.children)
            add(item, *child);
    };
    for (const auto& node : m_viewpoints.topLevel())
        add(nullptr, *node);
    m_tree->setUpdatesEnabled(true);
    m_filling = false;
}

// The camera is captured for folders as well as viewpoints. The record goes in first, and the item
// is then placed under whatever parent the record was given, so both trees have the same shape.
void AssociationPane::newViewpoint(bool folder)
{
    ViewPointRecord record;
    GraphicsViewpointView camera(graphicsControl());
    ViewPointRecord::CaptureFromView(record, camera);
    ViewpointNode* caret = nodeOf(m_tree->currentItem());
    ViewpointNode* node = m_viewpoints.add(std::move(record), folder, caret);
    QTreeWidgetItem* parent = itemOf(node->parent);
    // Guards only the adding of the item; the flag must be off again before the editor opens, or
    // the typed name would be ignored.
    m_filling = true;
    QTreeWidgetItem* item = addItem(parent, node);
    m_filling = false;
    if (parent)
        parent->setExpanded(true);
    m_tree->setCurrentItem(item);
    // Saved already with the initial name, because editItem only opens the editor. A name typed
    // there arrives later through itemChanged, which saves once more.
    saveViewpoints();
    if (m_tree->isVisible())
        m_tree->editItem(item, 0);
}

// Only opens the editor; the new name is stored by the itemChanged handler.
void AssociationPane::renameViewpoint()
{
    if (QTreeWidgetItem* item = m_tree->currentItem())
        m_tree->editItem(item, 0);
}

void AssociationPane::deleteViewpoint()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    ViewpointNode* node = nodeOf(item);
    if (!node)
        return;
    const QString question = node->isFolder()
                                 ? QStringLiteral("您确定要删除'%1'吗？子项同时被删除且不可恢复。")
                                 : QStringLiteral("您确定要删除'%1'吗？");
    if (QMessageBox::warning(this, QStringLiteral("删除警告"), question.arg(item->text(0)),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The item goes first and takes its child items with it, so no item is left holding the
    // address of a node that remove takes away. The question text was built from the item
    // beforehand.
    delete item;
    m_viewpoints.remove(node);
    saveViewpoints();
}

// Takes the current item of either kind; it is the double-click handler that passes over folders.
void AssociationPane::applyViewpoint()
{
    ViewpointNode* node = nodeOf(m_tree->currentItem());
    if (!node)
        return;
    GraphicsViewpointView camera(graphicsControl());
    ViewPointRecord::ApplyToView(node->record, camera);
}

QString AssociationPane::viewPointsXml() const { return qs(m_viewpoints.sectionXml()); }

// The tree is refilled whether or not the text was accepted, so the items never outlast the nodes
// they point to.
bool AssociationPane::loadViewPointsXml(const QString& text)
{
    const bool ok = m_viewpoints.loadSectionXml(text.toStdWString());
    fillTree();
    return ok;
}

// The whole section is written on each add, rename or delete, not just the node that changed.
void AssociationPane::saveViewpoints()
{
    SetNamedObjectText(CString(m_viewpoints.sectionXml().c_str()), CString(L"QnTavrel"),
                       CString(L"ViewPoint"));
}

void AssociationPane::viewpointMenu(const QPoint& at)
{
    QMenu menu(this);
    // The current item chooses the menu because rename, delete and apply act on it.
    if (m_tree->currentItem())
        addCommandItems(&menu, commandLayout().viewpointMenu, m_actions);
    else
        addCommandItems(&menu, commandLayout().viewpointTreeMenu, m_actions);
    // Qt reports the position in the viewport's coordinates, so it is mapped through the viewport
    // and not through the tree itself.
    menu.exec(m_tree->viewport()->mapToGlobal(at));
}

// ---- roams -----------------------------------------------------------------

void AssociationPane::setRoamList(QTreeWidget* list)
{
    m_roamList = list;
    // The stacked widget becomes the list's parent, and shows the first page added to it at once.
    m_roamHolder->addWidget(list);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &AssociationPane::roamMenu);
}

void AssociationPane::roamMenu(const QPoint& at)
{
    QMenu menu(this);
    QTreeWidgetItem* hit = m_roamList->itemAt(at);
    if (hit) {
        // The roam under the pointer is made current, so the menu's commands can find it as the
        // current item.
        m_roamList->setCurrentItem(hit);
        addCommandItems(&menu, commandLayout().roamMenu, m_actions);
    } else {
        addCommandItems(&menu, commandLayout().roamListMenu, m_actions);
    }
    menu.exec(m_roamList->viewport()->mapToGlobal(at));
}

// ---- documents -------------------------------------------------------------

void AssociationPane::buildDocumentTab()
{
    // The column order is shared with the texts array in refreshDocumentList, and column 5 is the
    // highlight mark that locateEntities also sets.
    m_docList = new QTableWidget(0, 6);
    m_docList->setObjectName(QStringLiteral("DocumentList"));
    m_docList->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("编号"),
                                          QStringLiteral("名称"), QStringLiteral("类型"),
                                          QStringLiteral("链接"), QStringLiteral("实体选中")});
    const int widths[] = {60, 80, 100, 60, 220, 60};
    for (int c = 0; c < 6; ++c)
        m_docList->setColumnWidth(c, widths[c]);
    m_docList->verticalHeader()->hide();
    m_docList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_docList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_docList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_docList, &QWidget::customContextMenuRequested, this, &AssociationPane::documentMenu);
    connect(m_docList, &QTableWidget::cellDoubleClicked, this, [this] { openDocument(); });
    m_tabs->addTab(m_docList, QStringLiteral("关联文档"));
}

// Reads the links of every entity again and replaces what the records held, then remakes the rows.
void AssociationPane::loadDocumentLinks()
{
    std::vector<DbObjectId> entities;
    CollectAllEntityIds(entities);
    WorkingEntities access;
    m_documents.load(entities, access);
    refreshDocumentList();
}

QString AssociationPane::documentsXml() const { return qs(association::DocumentsSectionXml()); }

void AssociationPane::clearDocuments()
{
    m_documents.clear();
    refreshDocumentList();
}

void AssociationPane::refreshDocumentList()
{
    // No rows stand for records that may have changed meanwhile.
    m_documentsStale = !isVisible();
    // The test is on the whole dock, so the list is also filled while another tab is in front.
    // With no rows, currentDocument gives -1 and the document actions do nothing.
    if (m_documentsStale) {
        m_docList->setRowCount(0);
        return;
    }
    WorkingEntities access;
    const std::vector<association::DocumentRow> rows = m_documents.rows(m_showAll, access);
    m_docList->clearContents();
    m_docList->setRowCount(static_cast<int>(rows.size()));
    // Starts from an empty selection, because the last loop only adds rows to it; the result is
    // exactly the highlighted records.
    m_docList->clearSelection();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const association::DocumentRow& row = rows[static_cast<size_t>(r)];
        const association::DocumentLink& link = m_documents.records()[row.record].link;
        const QString texts[] = {
            qs(row.number),    qs(link.code),
            qs(link.name),     link.type == 1 ? QStringLiteral("链接") : QStringLiteral("文档"),
            qs(link.filelink), row.highlighted ? QStringLiteral("√") : QString()};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // A row's place need not be its record's index, so every cell carries the index. If
            // the rows stand for records 1 and 4, row 1 carries 4, and openDocument then reads
            // records()[4].
            item->setData(Qt::UserRole, static_cast<qulonglong>(row.record));
            if (c == 5)
                item->setTextAlignment(Qt::AlignCenter);
            m_docList->setItem(r, c, item);
        }
    }
    // Highlighted records are selected.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        if (rows[static_cast<size_t>(r)].highlighted)
            m_docList->selectionModel()->select(m_docList->model()->index(r, 0),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
}

// Gives the record index and not the row. The stored index is checked against the records as they
// are now: with 3 records, 2 is returned as it is, while 3 gives -1.
int AssociationPane::currentDocument() const
{
    const int row = m_docList->currentRow();
    QTableWidgetItem* item = row >= 0 ? m_docList->item(row, 0) : nullptr;
    if (!item)
        return -1;
    const size_t record = item->data(Qt::UserRole).toULongLong();
    return record < m_documents.records().size() ? static_cast<int>(record) : -1;
}

void AssociationPane::attachDocument()
{
    // The entities are fixed before the dialog opens, so the document goes to those selected when
    // the command was given.
    const std::vector<DbObjectId> selected = FrameworkSelection();
    if (selected.empty()) {
        QMessageBox::information(this, QStringLiteral("提示"),
                                 QStringLiteral("请选择一个或多个实体。"));
        return;
    }
    DocumentLinkDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    association::DocumentLink link;
    link.code = dialog.code().toStdWString();
    link.name = dialog.name().toStdWString();
    link.filelink = dialog.link().toStdWString();
    link.type = dialog.type();
    WorkingEntities access;
    m_documents.attach(selected, link, access);
    refreshDocumentList();
}

void AssociationPane::openDocument()
{
    const int record = currentDocument();
    if (record < 0)
        return;
    const association::DocumentLink& link = m_documents.records()[size_t(record)].link;
    const QString path = qs(link.filelink);
    const QFileInfo file(path);
    // A record of type 1 is a link and is never looked up on disk. A directory does not count as
    // existing either, since isFile is false for it.
    const bool exists = link.type != 1 && file.isFile();
    const association::OpenDecision decision =
        association::DecideOpen(link, exists, exists && file.isExecutable());
    // Stays false for eRefused, so a refusal ends in the same message as a failed opening.
    // Declining the question returns earlier and shows nothing.
    bool opened = false;
    switch (decision) {
    case association::OpenDecision::eNothing:
        return;
    case association::OpenDecision::eMissing:
        QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("文档不存在。"));
        return;
    case association::OpenDecision::eBrowser:
        // In strict mode a malformed address makes an invalid QUrl, which openUrl turns down, so
        // the error message follows.
        opened = QDesktopServices::openUrl(QUrl(path, QUrl::StrictMode));
        break;
    case association::OpenDecision::eAskFirst:
        if (QMessageBox::question(this, QStringLiteral("提示"),
                                  QStringLiteral("是否打开文档“%1”？").arg(path),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // A relative path is resolved against the process's current directory here.
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
        break;
    case association::OpenDecision::eRefused:
        break;
    }
    if (!opened)
        QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("打开文档错误。"));
}

void AssociationPane::deleteDocuments()
{
    std::vector<size_t> rows;
    for (const QModelIndex& index : m_docList->selectionModel()->selectedRows())
        if (QTableWidgetItem* item = m_docList->item(index.row(), 0))
            rows.push_back(item->data(Qt::UserRole).toULongLong());
    if (rows.empty())
        return;
    // The selection model promises no order of rows, so the record indices are sorted before they
    // are passed to remove.
    std::sort(rows.begin(), rows.end());
    if (QMessageBox::warning(this, QStringLiteral("警告"),
                             QStringLiteral("您确定要删除该文档吗？\n当前选中的所有实体所关联的"
                                            "该文档都将被删除且不可恢复。"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    WorkingEntities access;
    m_documents.remove(rows, m_showAll, FrameworkSelection(), access);
    // Removal can shift the indices stored in the cells, so the rows must be made anew before
    // another action reads them.
    refreshDocumentList();
}

void AssociationPane::locateEntities()
{
    const int record = currentDocument();
    if (record < 0)
        return;
    // The row and the ids are taken before the signal is emitted, as a slot may change the list or
    // its current row.
    const int row = m_docList->currentRow();
    const std::vector<DbObjectId> ids = m_documents.entitiesOf(size_t(record));
    if (!ids.empty()) {
        // Highlighting is asked for first and the view centred next, so the one redraw at the end
        // covers both.
        emit locateRequested(ids);
        centreViewOnEntities(ids);
        m_app->command(QStringLiteral("redrawall"));
    }
    // Marks the row by hand, since the list is not remade here; the item is null if the row has
    // gone meanwhile.
    if (QTableWidgetItem* mark = m_docList->item(row, 5))
        mark->setText(QStringLiteral("√"));
}

void AssociationPane::toggleShowAllDocuments()
{
    m_showAll = !m_showAll;
    refreshDocumentList();
}

void AssociationPane::documentMenu(const QPoint& at)
{
    // A click below the last row drops the selection, which leads to the menu for the list as a
    // whole.
    if (!m_docList->itemAt(at))
        m_docList->clearSelection();
    QMenu menu(this);
    if (m_docList->selectionModel()->selectedRows().isEmpty())
        addCommandItems(&menu, commandLayout().documentListMenu, m_actions);
    else
        addCommandItems(&menu, commandLayout().documentMenu, m_actions);
    menu.exec(m_docList->viewport()->mapToGlobal(at));
}

// ---- charts ----------------------------------------------------------------

void AssociationPane::buildChartTab()
{
    m_chartTab = new QWidget;
    m_chartTab->setObjectName(QStringLiteral("ChartTab"));
    auto* layout = new QVBoxLayout(m_chartTab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("图表类型：")));
    m_chartKind = new QComboBox;
    for (const auto& kind : kChartKinds)
        m_chartKind->addItem(QString::fromUtf8(kind.first), kind.second);
    bar->addWidget(m_chartKind);
    bar->addStretch(1);
    layout->addLayout(bar);
    // This stretch is layout item 1, after the bar at 0; showMonitorCharts relies on that index to
    // replace it with the chart.
    layout->addStretch(1);
    // A new kind charts the points shown again.
    connect(m_chartKind, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (m_chart) {
            // Set here as well as in showMonitorCharts, which returns early when the pane is
            // hidden.
            m_chart->setMode(m_chartKind->currentData().toInt());
            // A copy, because showMonitorCharts assigns its argument to m_chartIds.
            const std::vector<std::wstring> ids = m_chartIds;
            showMonitorCharts(ids);
        }
    });
    m_tabs->addTab(m_chartTab, QStringLiteral("过程线/分布图"));
}

void AssociationPane::onTreeNodeNotify(int kind, const std::vector<std::wstring>& points,
                                       const QObject* sender)
{
    if (sender == this || !isVisible())
        return;
    // The frame highlights a chosen node's entities before it calls this, so the remade rows show
    // the new marks. Other kinds than 0, 1 and 2 are ignored.
    if (kind == 0 || kind == 1)
        refreshDocumentList();
    else if (kind == 2)
        showMonitorCharts(points);
}

int AssociationPane::chartKind() const { return m_chartKind->currentData().toInt(); }

void AssociationPane::setChartKind(int kind)
{
    // A value that no entry carries, such as 3, gives -1 and leaves both the box and the chart
    // alone.
    const int index = m_chartKind->findData(kind);
    if (index < 0)
        return;
    // Not drawn again: the kind applies to the next charts.
    const QSignalBlocker quiet(m_chartKind);
    // With its signal blocked the box does not start the redraw, so the mode is passed to the
    // chart separately below.
    m_chartKind->setCurrentIndex(index);
    if (m_chart)
        m_chart->setMode(kind);
}

void AssociationPane::showEnvironmentSeries(bool temperature, bool rainfall)
{
    m_temperature = temperature;
    // With both asked for, only the temperature is kept. The choice is stored even without a chart
    // and applied when one is drawn.
    m_rainfall = rainfall && !temperature;
    if (m_chart)
        m_chart->showEnvironmentSeries(m_temperature, m_rainfall);
}

void AssociationPane::showMonitorCharts(const std::vector<std::wstring>& ids)
{
    if (!isVisible())
        return;
    const QString db = m_app->monitorDb();
    // A chart window is tied to the database it was made with, so a change of database needs a new
    // one. The first call deletes a null pointer, which does nothing.
    if (!m_chart || db != m_chartDb) {
        delete m_chart;
        m_chartDb = db;
        m_chart = new orvista::MonitorChartWindow(db.toStdWString(), m_chartTab);
        m_chart->setObjectName(QStringLiteral("MonitorChart"));
        // Room for the title, the legend and the axes above a readable plot.
        m_chart->setMinimumHeight(260);
        // The first time, item 1 is the stretch and is removed. Later, the deleted chart has
        // already left the layout, so takeAt(1) gives null and the new chart again lands below the
        // bar.
        auto* layout = static_cast<QVBoxLayout*>(m_chartTab->layout());
        // The chart takes the stretch's place below the kind list.
        delete layout->takeAt(1);
        layout->addWidget(m_chart, 1);
        m_chart->show();
    }
    m_chart->setMode(m_chartKind->currentData().toInt());
    // Kept so that a new choice in the kind list can chart the same points again. An empty list
    // clears the charts and draws none.
    m_chartIds = ids;
    m_chart->clearCharts();
    if (!ids.empty())
        m_chart->showPointCharts(ids);
    // The environment series chosen stays on the charts drawn anew.
    if (m_temperature || m_rainfall)
        m_chart->showEnvironmentSeries(m_temperature, m_rainfall);
}
