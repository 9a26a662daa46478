/*
 * Shows the type code catalogue as a three-level tree and keeps edits in memory until OK. Tree
 * items carry their node's key path, and that path, held as the current node, is what the grid,
 * the menu entries and OK look up in the catalogue. Selecting an item or right-clicking sets the
 * current path and item together; the menu entries act on whatever was set last, so prepareMenu
 * has to run before them. OK copies the current node out as the result and then saves the
 * catalogue if it was marked as modified.
 */
#include "TypeCodeDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Qt can keep a QStringList in an item's data without registering a type, so key paths are stored
// in that form; pathOf turns them back.
QStringList toList(const std::vector<std::string>& path)
{
    QStringList list;
    for (const std::string& key : path)
        list << text(key);
    return list;
}

} // namespace

TypeCodeDialog::TypeCodeDialog(const QString& appFolder, QWidget* parent)
    : QDialog(parent),
      m_path(QString::fromStdWString(orvista::TypeCodeCataloguePath(appFolder.toStdWString())))
{
    setObjectName(QStringLiteral("TypeCodeDialog"));
    setWindowTitle(QStringLiteral("实体类型编码"));
    resize(670, 510);
    // The catalogue has to be loaded before fillTree runs at the end of the constructor.
    m_catalogue.load(m_path.toStdWString());

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* classes = new QGroupBox(QStringLiteral("分类"), this);
    auto* properties = new QGroupBox(QStringLiteral("属性"), this);
    m_tree = new QTreeWidget(classes);
    m_tree->setObjectName(QStringLiteral("TypeCodeTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(classes))->addWidget(m_tree);
    m_grid = new QTreeWidget(properties);
    m_grid->setObjectName(QStringLiteral("TypeCodeGrid"));
    m_grid->setColumnCount(2);
    m_grid->setHeaderHidden(true);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    (new QVBoxLayout(properties))->addWidget(m_grid);
    row->addWidget(classes, 1);
    row->addWidget(properties, 2);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定(&O)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消(&C)"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_menu = new QMenu(this);
    m_add = m_menu->addAction(QStringLiteral("添加节点"), this, &TypeCodeDialog::addNode);
    m_delete = m_menu->addAction(QStringLiteral("删除节点"), this, &TypeCodeDialog::deleteNode);

    // The signal also passes the previous item, which the lambda drops. The new one may be null,
    // and showNode then changes nothing.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showNode(item); });
    // The position is in the viewport's coordinates, hence itemAt() takes it as it is and
    // mapToGlobal() goes through the viewport. The entries are enabled or disabled before the menu
    // appears.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        prepareMenu(m_tree->itemAt(at));
        m_menu->popup(m_tree->viewport()->mapToGlobal(at));
    });
    // itemChanged also fires for changes made by code, so the flag keeps fillGrid's own writes
    // from counting as edits. Column 1 holds the values, column 0 their captions.
    connect(m_grid, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_fillingGrid || column != 1)
            return;
        m_modified = true;
        const Json::Value* node = m_hasCurrent ? m_catalogue.node(m_current) : nullptr;
        if (!node || !orvista::TypeCodeCatalogue::isOperator(*node) ||
            item->text(0) != QStringLiteral("名称"))
            return;
        // The node is found by its key path, not by its name, and the tree item then takes the new
        // text directly, without a refill that would lose the selection.
        m_catalogue.rename(m_current, item->text(1).toStdString());
        if (QTreeWidgetItem* shown = m_currentItem)
            shown->setText(0, item->text(1));
    });
    fillTree();
    m_grid->header()->resizeSection(0, m_grid->viewport()->width() / 3);
}

// A null item, or one without a stored path, gives an empty path, which callers take as "no node".
std::vector<std::string> TypeCodeDialog::pathOf(const QTreeWidgetItem* item) const
{
    std::vector<std::string> path;
    if (item)
        for (const QString& key : item->data(0, Qt::UserRole).toStringList())
            path.push_back(key.toStdString());
    return path;
}

// The label is read from the catalogue, so a new node must be in there before its item is made. A
// null parent makes a top-level item.
QTreeWidgetItem* TypeCodeDialog::addItem(QTreeWidgetItem* parent,
                                         const std::vector<std::string>& path)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, text(m_catalogue.label(path)));
    item->setData(0, Qt::UserRole, toList(path));
    return item;
}

// Paths grow by one key per level: a third-level key c below a and b is stored as {a, b, c}.
// Anything deeper gets no item.
void TypeCodeDialog::fillTree()
{
    m_tree->clear();
    for (const std::string& top : m_catalogue.childKeys({})) {
        QTreeWidgetItem* first = addItem(nullptr, {top});
        for (const std::string& second : m_catalogue.childKeys({top})) {
            QTreeWidgetItem* middle = addItem(first, {top, second});
            for (const std::string& third : m_catalogue.childKeys({top, second}))
                addItem(middle, {top, second, third});
        }
    }
}

// An item without a node in the catalogue leaves the current node and the grid as they were.
// Showing a node also sets m_modified, so OK writes the file after a mere selection.
void TypeCodeDialog::showNode(QTreeWidgetItem* item)
{
    const std::vector<std::string> path = pathOf(item);
    if (path.empty() || !m_catalogue.node(path))
        return;
    m_currentItem = item;
    m_current = path;
    m_hasCurrent = true;
    fillGrid();
    m_modified = true;
}

void TypeCodeDialog::fillGrid()
{
    m_fillingGrid = true;
    m_grid->clear();
    const Json::Value* node = m_hasCurrent ? m_catalogue.node(m_current) : nullptr;
    if (node) {
        const bool op = orvista::TypeCodeCatalogue::isOperator(*node);
        auto* group = new QTreeWidgetItem(m_grid, {QStringLiteral("节点属性")});
        // An operator node shows its stored name; other nodes show the label their tree item
        // already has.
        const QString name = op ? text(node->get("名称", "").asString())
                                : (m_currentItem ? m_currentItem->text(0) : QString());
        auto* nameRow = new QTreeWidgetItem(group, {QStringLiteral("名称"), name});
        nameRow->setToolTip(1, QStringLiteral("节点名称"));
        if (op)
            nameRow->setFlags(nameRow->flags() | Qt::ItemIsEditable);
        else
            nameRow->setDisabled(true);
        auto* typeGroup = new QTreeWidgetItem(m_grid, {QStringLiteral("类型属性")});
        // Reading a missing member of a const Json::Value yields a null value and inserts nothing,
        // so an absent or non-string ID shows as an empty cell.
        const Json::Value& id = (*node)["ID"];
        auto* idRow = new QTreeWidgetItem(
            typeGroup, {QStringLiteral("ID"), id.isString() ? text(id.asString()) : QString()});
        idRow->setToolTip(1, QStringLiteral("节点ID"));
        idRow->setDisabled(true);
        m_grid->expandAll();
    }
    m_fillingGrid = false;
}

void TypeCodeDialog::prepareMenu(QTreeWidgetItem* item)
{
    // Both entries start enabled on each call, as an earlier click may have disabled them; the
    // cases below only switch off.
    m_add->setEnabled(true);
    m_delete->setEnabled(true);
    m_currentItem = item;
    const std::vector<std::string> path = pathOf(item);
    const Json::Value* node = path.empty() ? nullptr : m_catalogue.node(path);
    if (!node) {
        // Empty space: a node is added at the top level.
        m_hasCurrent = false;
        m_current.clear();
        m_currentItem = nullptr;
        m_delete->setEnabled(false);
        return;
    }
    m_current = path;
    m_hasCurrent = true;
    if (!orvista::TypeCodeCatalogue::isOperator(*node)) {
        m_add->setEnabled(false);
        m_delete->setEnabled(false);
        return;
    }
    // p means the item has a parent, g a grandparent, c children. Nodes with children cannot be
    // deleted and third-level ones cannot take a child: a top-level item with two children has p
    // false and c true, so only adding stays enabled.
    const bool p = item->parent() != nullptr;
    const bool g = p && item->parent()->parent() != nullptr;
    const bool c = item->childCount() > 0;
    if (!p && !c)
        m_placement = 1;
    else if (!p)
        m_delete->setEnabled(false);
    else if (g)
        m_add->setEnabled(false);
    else if (c)
        m_delete->setEnabled(false);
    else
        m_placement = 2;
}

void TypeCodeDialog::addNode()
{
    // With no current node the parent path is empty, which puts the new node at the top level.
    const std::vector<std::string> parent = m_hasCurrent ? m_current : std::vector<std::string>();
    const std::string key = m_catalogue.addNode(parent, m_hasCurrent && m_placement != 1);
    // An empty key means nothing was added, so the tree and the modified mark stay untouched.
    if (key.empty())
        return;
    std::vector<std::string> path = parent;
    path.push_back(key);
    QTreeWidgetItem* item = addItem(m_hasCurrent ? m_currentItem : nullptr, path);
    // This runs showNode through currentItemChanged; the assignments below set the same item and
    // path.
    m_tree->setCurrentItem(item);
    m_currentItem = item;
    m_current = path;
    m_hasCurrent = true;
    fillGrid();
    m_modified = true;
}

void TypeCodeDialog::deleteNode()
{
    // By the key the node is stored under, whatever its "ID" says.
    if (m_hasCurrent)
        m_catalogue.removeNode(m_current);
    m_hasCurrent = false;
    m_current.clear();
    // Destroying a QTreeWidgetItem also takes it out of its tree, and deleting null does nothing.
    delete m_currentItem;
    m_currentItem = nullptr;
    // Nothing is chosen until the user selects a node again.
    m_tree->setCurrentItem(nullptr);
    // showNode ignores a null item and would leave the old rows, so the grid is emptied here.
    m_fillingGrid = true;
    m_grid->clear();
    m_fillingGrid = false;
    m_modified = true;
}

// Before a successful OK the result is a null value, and the ID comes back empty.
QString TypeCodeDialog::resultId() const
{
    const Json::Value& id = m_result["ID"];
    return id.isString() ? text(id.asString()) : QString();
}

void TypeCodeDialog::accept()
{
    // The node is looked up afresh, so a rename made in the grid is part of the result. Without a
    // node the dialog stays open.
    const Json::Value* node = m_hasCurrent ? m_catalogue.node(m_current) : nullptr;
    if (!node) {
        QMessageBox::information(this, QStringLiteral("实体类型编码"),
                                 QStringLiteral("请选择一个有效类型代码项"));
        return;
    }
    m_result = *node;
    if (m_modified &&
        m_catalogue.save(m_path.toStdWString()) != orvista::TypeCodeCatalogue::Status::Ok) {
        // The choice still counts; the catalogue's changes are lost.
        m_saveFailed = true;
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("类型编码文件无法保存：%1").arg(m_path));
    }
    QDialog::accept();
}

// Reads the file anew, so edits in an open dialog are not seen until they are saved.
bool TypeCodeDialog::FindTypeNodeById(const QString& appFolder, const QString& id, Json::Value& out)
{
    orvista::TypeCodeCatalogue catalogue;
    catalogue.load(orvista::TypeCodeCataloguePath(appFolder.toStdWString()));
    return catalogue.findById(id.toStdString(), out);
}
