/*
 * Shows what belongs to the chosen tree item on one of four stacked pages: a table of entities,
 * two views of one folder that share a file system model, or a check-box tree of nodes. showItem
 * picks the table or the folder by the item's layer, and showGeologyItem fills the node tree from
 * XML text. The folder commands work on m_root and m_current, which showItem sets first; while
 * they are empty the commands do nothing. Choices and checks in the node tree leave as signals
 * carrying entity ids found through m_find, and m_nodeSyncing mutes those handlers while the code
 * itself changes the tree.
 */
#include "DeliveryPane.h"

#include "EntityHelpers.h"
#include "ViewTreeData.h"

#include <algorithm>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <NcadErrorStatus.h>

namespace {

// An item whose layer equals this text exactly is shown as a folder of files; any other layer
// gives the entity table.
const wchar_t* const kDeliveryLayer = L"数字化交付成果";

// Whether a path lies in the folder or below it (both absolute and clean).
bool inside(const QString& path, const QString& folder)
{
    // The slash keeps a sibling with a longer name out: for the folder D:/out, D:/out/a is inside
    // but D:/output is not. A drive root such as D:/ already ends in a slash and gets no second
    // one.
    return path == folder ||
           path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

DeliveryPane::DeliveryPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DeliveryPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("DeliveryToolBar"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_bar->addAction(QStringLiteral("上一级"), this, &DeliveryPane::goUp);
    m_bar->addAction(QStringLiteral("刷新"), this, &DeliveryPane::refresh);
    m_bar->addSeparator();
    // A cancelled dialog gives an empty list, so importFiles copies nothing and at most reads the
    // folder again.
    m_bar->addAction(QStringLiteral("导入数字化交付成果文件"), this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QString(), QString(), QStringLiteral("所有文件 (*.*)"), nullptr,
            QFileDialog::DontUseNativeDialog);
        importFiles(files);
    });
    // Opens the folder being shown, not the file selected in it.
    m_bar->addAction(QStringLiteral("打开"), this, [this] { openEntry(m_current); });
    m_bar->addSeparator();
    m_stack = new QStackedWidget(this);
    m_entities = new QTreeWidget(this);
    m_entities->setObjectName(QStringLiteral("DeliveryEntityList"));
    m_entities->setRootIsDecorated(false);
    m_entities->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_entities->setHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("名称")});
    m_entities->setColumnWidth(0, 60);
    m_entities->setColumnWidth(1, 100);
    m_model = new QFileSystemModel(this);
    // Links are neither listed nor followed; nothing is resolved.
    m_model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    m_model->setResolveSymlinks(false);
    // Keeps the views from renaming or deleting through the model. importFiles writes to the disk
    // directly, so this does not stop it.
    m_model->setReadOnly(true);
    m_files = new QListView(this);
    m_files->setObjectName(QStringLiteral("DeliveryFileList"));
    m_files->setModel(m_model);
    m_files->setViewMode(QListView::IconMode);
    m_files->setResizeMode(QListView::Adjust);
    m_files->setMovement(QListView::Static);
    m_details = new QTreeView(this);
    m_details->setObjectName(QStringLiteral("DeliveryFileDetails"));
    m_details->setModel(m_model);
    m_details->setRootIsDecorated(false);
    // Folders are entered by double click, which moves both views to the new root, instead of
    // being unfolded in place.
    m_details->setItemsExpandable(false);
    // The node tree of a geology item; its context menu offers the
    // explorer's entries, none of which applies to a node.
    m_nodes = new QTreeWidget(this);
    m_nodes->setObjectName(QStringLiteral("DeliveryNodeTree"));
    m_nodes->setHeaderHidden(true);
    m_nodes->setContextMenuPolicy(Qt::CustomContextMenu);
    m_nodeMenu = new QMenu(QStringLiteral("资源管理器"), this);
    // A null entry stands for a separator.
    static const char* const entries[] = {"打开(&O)", "打开方式(&W)....", nullptr,    "编译(&C)",
                                          nullptr,    "剪切(&T)",         "复制(&C)", "移除(&R)",
                                          nullptr,    "属性(&P)..."};
    for (const char* text : entries) {
        if (!text) {
            m_nodeMenu->addSeparator();
            continue;
        }
        m_nodeMenu->addAction(QString::fromUtf8(text))->setEnabled(false);
    }
    connect(m_nodes, &QWidget::customContextMenuRequested, this, &DeliveryPane::openNodeMenu);
    // itemChanged also fires for changes made by code, text and data included, which is why
    // onNodeChanged looks at m_nodeSyncing first.
    connect(m_nodes, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { onNodeChanged(item); });
    // Reports the whole branch of the new current node, unchecked nodes included. The item is null
    // when the tree loses its current node, and then nothing is sent.
    connect(m_nodes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !m_nodeSyncing)
            emit nodeEntitiesChosen(nodeEntities(item, false));
    });
    m_stack->addWidget(m_entities);
    m_stack->addWidget(m_files);
    m_stack->addWidget(m_details);
    m_stack->addWidget(m_nodes);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack);

    // The four looks of the file list.
    const struct {
        const char* text;
        QListView::ViewMode mode;
        int iconSize;
        bool details;
    } looks[] = {{"小图标", QListView::IconMode, 16, false},
                 {"图标", QListView::IconMode, 32, false},
                 {"列表", QListView::ListMode, 16, false},
                 {"详细信息", QListView::ListMode, 16, true}};
    // The entry is captured by value because the table is local to the constructor and gone when
    // the action runs.
    for (const auto& l : looks)
        m_bar->addAction(QString::fromUtf8(l.text), this, [this, l] {
            m_files->setViewMode(l.mode);
            m_files->setIconSize(QSize(l.iconSize, l.iconSize));
            // Mode and icon size are set in any case, but the page changes only between the two
            // file pages, so a look never pulls the pane away from the entities or nodes.
            if (showsFiles())
                m_stack->setCurrentWidget(l.details ? static_cast<QWidget*>(m_details) : m_files);
        });
    auto open = [this](const QModelIndex& index) {
        const QString path = m_model->filePath(index);
        if (QFileInfo(path).isDir())
            showFolder(path);
        else
            openEntry(path);
    };
    connect(m_files, &QListView::doubleClicked, this, open);
    connect(m_details, &QTreeView::doubleClicked, this, open);

    m_bar->hide();
    setTitle(QStringLiteral("模型构件视图"));
    m_stack->setCurrentWidget(m_entities);
}

bool DeliveryPane::showsFiles() const
{
    return m_stack->currentWidget() == m_files || m_stack->currentWidget() == m_details;
}

void DeliveryPane::setTitle(const QString& title)
{
    // Showing another item of the same kind sends no signal.
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(title);
}

// For a delivery item the extension attribute holds the folder path and the entities are ignored.
// A null item leaves an empty entity table.
void DeliveryPane::showItem(const CommonTreeNodeData* item, const std::vector<DbObjectId>& entities)
{
    m_ids.clear();
    if (item && item->m_strLayer == CString(kDeliveryLayer)) {
        m_bar->show();
        setTitle(QStringLiteral("数字化交付文档视图"));
        m_root = QDir::cleanPath(QString::fromWCharArray(item->m_strExtAttribute.GetString()));
        m_current.clear();
        if (!showFolder(m_root)) {
            // The folder cannot be shown now, but keeping its path lets refresh try it again once
            // it exists.
            m_current = m_root;
            m_files->setRootIndex(QModelIndex());
        }
        m_stack->setCurrentWidget(m_files);
        return;
    }
    m_bar->hide();
    setTitle(QStringLiteral("模型构件视图"));
    m_stack->setCurrentWidget(m_entities);
    if (item)
        m_ids = entities;
    fillEntityList();
}

void DeliveryPane::showGeologyItem(const GeoTreeNodeData* item)
{
    m_bar->hide();
    setTitle(QStringLiteral("地质模型分类视图"));
    m_stack->setCurrentWidget(m_nodes);
    // Cleared before the null test, so a null item leaves an empty tree.
    m_nodes->clear();
    if (!item)
        return;
    fillNodeTree(QString::fromWCharArray(item->m_strSubXml.GetString()));
    // fillNodeTree has lifted m_nodeSyncing by now, so making the root current reports the
    // entities of its whole branch. Text that could not be read leaves no root and reports
    // nothing.
    if (QTreeWidgetItem* root = m_nodes->topLevelItem(0))
        m_nodes->setCurrentItem(root);
}

// Works through itemChanged: a real change of state runs onNodeChanged, which carries it down the
// tree and reports the entities. A root already in that state changes nothing and sends nothing.
void DeliveryPane::checkRoot(bool checked)
{
    if (QTreeWidgetItem* root = m_nodes->topLevelItem(0))
        root->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool DeliveryPane::fillNodeTree(const QString& xml)
{
    // Must stay set while items are built, since each text or check state would otherwise run
    // onNodeChanged on a half-built tree.
    m_nodeSyncing = true;
    m_nodes->clear();
    // The declaration is left out: the text is already decoded, and the
    // stored one may name an encoding no reader knows.
    QString text = xml.trimmed();
    if (text.startsWith(QLatin1String("<?xml"))) {
        const int end = text.indexOf(QLatin1String("?>"));
        // A declaration that never closes gives empty text, which the reader reports as an error,
        // so the tree ends up empty and the result is false.
        text = end < 0 ? QString() : text.mid(end + 2);
    }
    QXmlStreamReader reader(text);
    // The tree item each open element stands for (null for one that
    // became none: its children go to the item above it).
    std::vector<QTreeWidgetItem*> open;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        QTreeWidgetItem* parent = nullptr;
        // Finds the nearest open element that became an item. With item A holding a plain group
        // that holds item B, the stack is A, null when B starts, so B goes below A.
        for (auto it = open.rbegin(); it != open.rend() && !parent; ++it)
            parent = *it;
        QTreeWidgetItem* made = nullptr;
        const QXmlStreamAttributes attrs = reader.attributes();
        const QString id = attrs.value(QLatin1String("ID")).toString();
        const QString name = attrs.value(QLatin1String("Name")).toString();
        // An element without an ID or a Name makes no item, but its children are still read.
        if (reader.name() == QLatin1String("Item") && !id.isEmpty() && !name.isEmpty()) {
            made = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_nodes);
            made->setText(0, name);
            // nodeEntities reads this ID back to find the node's entity.
            made->setData(0, Qt::UserRole, id);
            made->setFlags(made->flags() | Qt::ItemIsUserCheckable);
            // A missing IsHide counts as shown. States are taken as written, with no passing up or
            // down during loading.
            made->setCheckState(0, attrs.value(QLatin1String("IsHide")) == QLatin1String("1")
                                       ? Qt::Unchecked
                                       : Qt::Checked);
        }
        // Pushed for null too, so that the pop at each end element matches its start.
        open.push_back(made);
    }
    const bool ok = !reader.hasError();
    // All or nothing: an error late in the text also drops the items already made.
    if (!ok)
        m_nodes->clear();
    m_nodes->expandToDepth(0);
    m_nodeSyncing = false;
    return ok;
}

// Walks the branch with its own stack and lists each entity once, at its first place in tree
// order. Without a lookup function all ids are null and the result is empty.
std::vector<DbObjectId> DeliveryPane::nodeEntities(const QTreeWidgetItem* item,
                                                   bool checkedOnly) const
{
    std::vector<DbObjectId> ids;
    std::vector<const QTreeWidgetItem*> todo{item};
    while (!todo.empty()) {
        const QTreeWidgetItem* at = todo.back();
        todo.pop_back();
        // With checkedOnly an unchecked node drops its whole branch, even if nodes below it are
        // checked.
        if (!at || (checkedOnly && at->checkState(0) == Qt::Unchecked))
            continue;
        const DbObjectId id =
            m_find ? m_find(CString(at->data(0, Qt::UserRole).toString().toStdWString()))
                   : DbObjectId();
        if (!id.isNull() && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
        // Pushed last to first so the first child is popped first: for children B and C, C goes in
        // before B and B is visited next.
        for (int i = at->childCount() - 1; i >= 0; --i)
            todo.push_back(at->child(i));
    }
    return ids;
}

void DeliveryPane::onNodeChanged(QTreeWidgetItem* item)
{
    if (m_nodeSyncing || !item)
        return;
    // As in the classification tree: a checked item checks the items above
    // it, and the items below follow it; checking shows the entities of
    // the checked items below, unchecking hides all of them.
    const bool checked = item->checkState(0) != Qt::Unchecked;
    // The setCheckState calls below raise itemChanged themselves; without the flag each would
    // start this method again.
    m_nodeSyncing = true;
    if (checked)
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setCheckState(0, Qt::Checked);
    std::vector<QTreeWidgetItem*> todo;
    for (int i = 0; i < item->childCount(); ++i)
        todo.push_back(item->child(i));
    while (!todo.empty()) {
        QTreeWidgetItem* at = todo.back();
        todo.pop_back();
        at->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        for (int i = 0; i < at->childCount(); ++i)
            todo.push_back(at->child(i));
    }
    m_nodeSyncing = false;
    // After unchecking, the filter must be off: the item itself is now unchecked, and filtering
    // would return nothing to hide.
    const std::vector<DbObjectId> ids = nodeEntities(item, checked);
    if (!ids.empty())
        emit nodeVisibilityChanged(ids, checked);
}

void DeliveryPane::openNodeMenu(const QPoint& at)
{
    // A click on empty space keeps the current node. The point is in viewport coordinates, hence
    // the viewport's mapping below.
    if (QTreeWidgetItem* item = m_nodes->itemAt(at))
        m_nodes->setCurrentItem(item);
    m_nodes->setFocus();
    m_nodeMenu->popup(m_nodes->viewport()->mapToGlobal(at));
}

void DeliveryPane::fillEntityList()
{
    m_entities->setUpdatesEnabled(false);
    m_entities->clear();
    for (size_t i = 0; i < m_ids.size(); ++i) {
        CString guid, code, name, showName, typeCode;
        GetEntityBaseProperties(m_ids[i], guid, code, name, showName, typeCode);
        // A row is made whatever the call above returned, so that row r keeps standing for
        // m_ids[r].
        auto* row = new QTreeWidgetItem(m_entities, {QString::number(i + 1),
                                                     QString::fromWCharArray(code.GetString()),
                                                     QString::fromWCharArray(name.GetString())});
        // The stored index counts from 0 while the shown number counts from 1: the first row shows
        // 1 and carries 0.
        row->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    }
    m_entities->setUpdatesEnabled(true);
}

// Rewrites code and name in place, so the rows and their selection survive. The loop stops at the
// shorter of rows and ids, and an entity that cannot be read keeps its old texts.
void DeliveryPane::refreshEntityNames()
{
    for (int r = 0; r < m_entities->topLevelItemCount() && r < static_cast<int>(m_ids.size());
         ++r) {
        if (m_ids[r].isNull())
            continue;
        CString guid, code, name, showName, typeCode;
        if (GetEntityBaseProperties(m_ids[r], guid, code, name, showName, typeCode) != Ncad::eOk)
            continue;
        m_entities->topLevelItem(r)->setText(1, QString::fromWCharArray(code.GetString()));
        m_entities->topLevelItem(r)->setText(2, QString::fromWCharArray(name.GetString()));
    }
}

void DeliveryPane::clearEntityList()
{
    m_entities->clear();
    m_ids.clear();
}

// On refusal m_current and both views stay as they were. Cleaning comes first so that dots cannot
// pass the prefix test: with the root D:/out, D:/out/../x becomes D:/x and is refused.
bool DeliveryPane::showFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QFileInfo info(clean);
    // Inside the delivery folder only, and never through a link.
    if (m_root.isEmpty() || !inside(clean, m_root) || !info.isDir() || info.isSymLink())
        return false;
    m_current = clean;
    const QModelIndex index = m_model->setRootPath(clean);
    m_files->setRootIndex(index);
    m_details->setRootIndex(index);
    return true;
}

void DeliveryPane::goUp()
{
    if (m_root.isEmpty())
        return;
    // m_root is the upper limit; from D:/out/a with the root D:/out one step leads to D:/out, and
    // the next shows the message.
    if (m_current != m_root) {
        showFolder(QFileInfo(m_current).path());
        return;
    }
    QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("已经是根目录。"));
}

void DeliveryPane::refresh()
{
    if (m_current.isEmpty())
        return;
    // The model watches the folder; setting the root again reads it anew.
    m_model->setRootPath(QString());
    // Goes through showFolder so that a folder removed meanwhile is refused instead of shown.
    showFolder(m_current);
}

// Returns the names that were copied in full. A file that cannot be opened or written is skipped
// and the rest go on.
QStringList DeliveryPane::importFiles(const QStringList& files)
{
    QStringList copied;
    if (m_current.isEmpty())
        return copied;
    for (const QString& file : files) {
        // Only the file's own name goes into the folder.
        const QString name = QFileInfo(file).fileName();
        if (name.isEmpty())
            continue;
        QFile source(file);
        QSaveFile target(QDir(m_current).filePath(name));
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
            continue;
        bool ok = true;
        // Copies in pieces of up to 1 MiB, so a file of 2.5 MiB takes three rounds. An empty piece
        // before the end means a read error and a short write also fails the copy; an empty source
        // skips the loop and is copied as an empty file.
        while (ok && !source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
        }
        // The file of the same name is replaced only by a complete copy.
        if (ok && target.commit())
            copied << name;
        else
            target.cancelWriting();
    }
    refresh();
    return copied;
}

void DeliveryPane::openEntry(const QString& path)
{
    // The root folder itself passes this test, so the open command also works at the top.
    if (path.isEmpty() || !inside(QDir::cleanPath(path), m_root))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
