/*
 * Shows the entities of a selection in a combo box and the property groups of the chosen one in a
 * two-column grid, and writes changes back into that entity. showEntities fills the combo,
 * currentEntity maps its current entry back to an id in m_ids, and showCurrent rebuilds the grid
 * from that entity. Cell edits and the colour dialog both go through editRow, which schedules such
 * a rebuild; adding and deleting change the grid directly. m_filling is shared by the methods that
 * fill the combo or grid: while it is set, the signals raised by filling neither rebuild the grid
 * nor count as user edits.
 */
#include "PropertiesPane.h"

#include "ColourValue.h"
#include "SmallDialogs.h"

#include "EntityPropertyData.h"
#include "QnDbEntity.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "ViewTreeData.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A value's tooltip: its whole text, and the row's description below it.
QString valueTip(const QString& value, const QString& description)
{
    // With value "5" and description "Height" the tip has two lines; a description equal to the
    // value is not repeated, and an empty value leaves the description alone.
    if (description.isEmpty() || description == value)
        return value;
    return value.isEmpty() ? description : value + QLatin1Char('\n') + description;
}

QString qs(const CString& text) { return QString::fromWCharArray(text.GetString()); }
CString cs(const QString& text) { return CString(text.toStdWString()); }

// Both roles sit on column 0 of a property row. Column 1 uses Qt::UserRole separately, for a
// colour's raw number.
constexpr int kItemDataRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// An id that is null or cannot be opened, or an object that is not a VyDbEntity, gives an empty
// name, so its combo entry is blank and sorts first.
QString entityName(const DbObjectId& id)
{
    QnDbEntity* e = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(e, id, WqDb::kForRead, false) != Ncad::eOk || !e)
        return QString();
    QString name;
    if (VyDbEntity* v = VyDbEntity::cast(e))
        name = qs(v->GetEntName());
    // The entity was opened for reading above and has to be closed again on this path; the name
    // has already been copied into a QString.
    e->close();
    return name;
}

} // namespace

PropertiesPane::PropertiesPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("entityList"));
    layout->addWidget(m_combo);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_expandAll = m_toolBar->addAction(QStringLiteral("分类"));
    m_expandAll->setToolTip(QStringLiteral("按分类顺序。"));
    m_expandAll->setCheckable(true);
    m_sort = m_toolBar->addAction(QStringLiteral("字母"));
    m_sort->setToolTip(QStringLiteral("按字母顺序。"));
    m_sort->setCheckable(true);
    m_toolBar->addSeparator();
    m_toolBar->addAction(QStringLiteral("属性组"), this, &PropertiesPane::newGroupCommand)
        ->setToolTip(QStringLiteral("新建属性组。"));
    m_toolBar->addAction(QStringLiteral("属性项"), this, &PropertiesPane::newItemCommand)
        ->setToolTip(QStringLiteral("新建属性项。"));
    m_toolBar->addAction(QStringLiteral("删除"), this, &PropertiesPane::deleteCommand)
        ->setToolTip(QStringLiteral("删除当前选中的属性组或属性项。"));
    layout->addWidget(m_toolBar);
    m_grid = new QTreeWidget(this);
    m_grid->setObjectName(QStringLiteral("propertyGrid"));
    m_grid->setColumnCount(2);
    m_grid->setHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    // Both columns take the width of their longest text, and the grid
    // scrolls sideways when the pane is narrower; the value column fills
    // what is left of a wider pane.
    m_grid->header()->setStretchLastSection(false);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setTextElideMode(Qt::ElideNone);
    // These triggers open an editor only on rows flagged editable. Groups, colour rows and
    // extension attributes lack that flag, which QTreeWidgetItem does not set by default.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(m_grid, 1);

    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { showCurrent(); });
    connect(m_grid, &QTreeWidget::itemChanged, this, &PropertiesPane::onItemChanged);
    connect(m_grid, &QTreeWidget::itemDoubleClicked, this, &PropertiesPane::onItemDoubleClicked);
    connect(m_expandAll, &QAction::toggled, this, [this](bool on) {
        if (on)
            m_grid->expandAll();
        else
            m_grid->collapseAll();
    });
    connect(m_sort, &QAction::toggled, this, [this](bool on) {
        m_grid->setSortingEnabled(on);
        if (on)
            m_grid->sortByColumn(0, Qt::AscendingOrder);
        else
            showCurrent(); // back to the stored order
    });
}

void PropertiesPane::showEntities(const std::vector<DbObjectId>& ids)
{
    m_ids = ids;
    // Clearing and filling the combo moves its current index; the flag stops each such signal from
    // building the grid for a half-filled list.
    m_filling = true;
    m_combo->clear();
    // The list is sorted by name; each entry keeps the entity's index.
    std::vector<std::pair<QString, int>> names;
    for (size_t i = 0; i < m_ids.size(); ++i)
        names.emplace_back(entityName(m_ids[i]), int(i));
    // Entities of equal name keep their order in the selection. For ids 0 "Wall" and 1 "Door" the
    // combo holds Door with data 1, then Wall with data 0, so a combo position must not be used as
    // an index into m_ids.
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& n : names)
        m_combo->addItem(n.first, n.second);
    m_filling = false;
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
    // The explicit call is needed: adding the first entry already made index 0 current while
    // m_filling was set, so setCurrentIndex(0) emits nothing. With no entities it empties the
    // grid.
    showCurrent();
}

// Null when the combo has no current entry, which is also how the other methods learn that the
// grid shows no entity.
DbObjectId PropertiesPane::currentEntity() const
{
    const int at = m_combo->currentIndex();
    if (at < 0)
        return DbObjectId();
    const int index = m_combo->itemData(at).toInt();
    return index >= 0 && index < int(m_ids.size()) ? m_ids[size_t(index)] : DbObjectId();
}

void PropertiesPane::clearAll()
{
    m_filling = true;
    m_combo->clear();
    m_grid->clear();
    m_filling = false;
    m_ids.clear();
}

// Changed entities other than the shown one need no work here, since choosing one in the combo
// reads its properties afresh. The names in the combo are not read again.
void PropertiesPane::refreshIfShown(const std::vector<DbObjectId>& changed)
{
    const DbObjectId shown = currentEntity();
    if (!shown.isNull() && std::find(changed.begin(), changed.end(), shown) != changed.end())
        showCurrent();
}

void PropertiesPane::showCurrent()
{
    if (m_filling)
        return;
    // From here on, text and data set on the rows raise itemChanged, which onItemChanged would
    // otherwise write back into the entity as edits.
    m_filling = true;
    m_grid->clear();
    std::vector<PropertyGroup> groups;
    const DbObjectId id = currentEntity();
    if (!id.isNull() && EntityPropertyGroups(id, groups)) {
        for (const PropertyGroup& g : groups) {
            auto* group = new QTreeWidgetItem(m_grid, {qs(g.name)});
            group->setFirstColumnSpanned(false);
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            for (const PropertyRow& r : g.rows) {
                auto* row = new QTreeWidgetItem(group, {qs(r.name), qs(r.value)});
                row->setToolTip(0, qs(r.name));
                row->setData(0, kItemDataRole, r.itemData);
                row->setData(0, kKindRole, int(r.kind));
                // A colour row is shown as a swatch with "r, g, b" text and stays non-editable; it
                // is changed through the dialog in onItemDoubleClicked, which reads the swatch and
                // the kind stored here.
                if (r.kind == PropertyRow::kColor) {
                    const QColor c = colourOfValue(uint32_t(r.color));
                    row->setData(1, Qt::DecorationRole, c);
                    row->setText(
                        1, QStringLiteral("%1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue()));
                    row->setData(1, Qt::UserRole, QString::number(r.color));
                } else {
                    row->setFlags(row->flags() | Qt::ItemIsEditable);
                }
                // Set last, because for a colour the cell text has just been replaced and the tip
                // should show the new text.
                row->setToolTip(1, valueTip(row->text(1), qs(r.description)));
            }
            group->setExpanded(true);
        }
    }
    // The rows were added in stored order, so the alphabetical choice has to be applied again
    // after each rebuild.
    if (m_sort->isChecked())
        m_grid->sortByColumn(0, Qt::AscendingOrder);
    fitNameColumn();
    m_filling = false;
}

void PropertiesPane::fitNameColumn()
{
    // A name longer than two thirds of the grid is cut there (whole in its
    // tooltip), so that the values always start in sight.
    m_grid->resizeColumnToContents(0);
    // In a viewport 300 wide, a name column wanting 260 is cut to 200. A value column needing 60
    // then grows to the remaining 100, while one needing 150 keeps it and the grid scrolls. The
    // cut is left out while the grid is not visible.
    const int most = m_grid->viewport()->width() * 2 / 3;
    if (m_grid->isVisible() && most > 0 && m_grid->columnWidth(0) > most)
        m_grid->setColumnWidth(0, most);
    // Shrinking to the contents first undoes an earlier widening; otherwise a narrowed pane would
    // keep the old, too wide value column.
    m_grid->resizeColumnToContents(1);
    const int rest = m_grid->viewport()->width() - m_grid->columnWidth(0);
    if (m_grid->columnWidth(1) < rest)
        m_grid->setColumnWidth(1, rest);
}

void PropertiesPane::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitNameColumn();
}

void PropertiesPane::showExtAttributes(const QString& xml)
{
    m_filling = true;
    // With the combo empty, currentEntity returns null, so editRow, addGroup and addItem refuse to
    // store anything while category attributes are shown.
    m_combo->clear(); // the entity list keeps its ids
    m_grid->clear();
    for (const PropertyGroup& g : ExtAttributeGroups(cs(xml))) {
        auto* group = new QTreeWidgetItem(m_grid, {qs(g.name)});
        for (const PropertyRow& r : g.rows) {
            auto* row = new QTreeWidgetItem(group, {qs(r.name), qs(r.value)});
            row->setToolTip(0, qs(r.name));
            row->setToolTip(1, qs(r.value));
        }
        group->setExpanded(true);
    }
    fitNameColumn();
    m_filling = false;
}

// Group and row are found by their displayed names, not by position. False means there is no
// entity or the edit was not applied; then no signal is sent and no rebuild is scheduled.
bool PropertiesPane::editRow(const QString& group, const QString& row, const QString& text)
{
    const DbObjectId id = currentEntity();
    if (id.isNull() || !ApplyPropertyEdit(id, cs(group), cs(row), cs(text)))
        return false;
    emit entityChanged(id);
    // The grid is built again from the entity after this event, so values
    // the entity refused come back as they are.
    QTimer::singleShot(0, this, &PropertiesPane::showCurrent);
    return true;
}

void PropertiesPane::onItemChanged(QTreeWidgetItem* item, int column)
{
    // Only a value cell of a row inside a group counts as an edit; top-level items are groups.
    if (m_filling || column != 1 || !item->parent())
        return;
    editRow(item->parent()->text(0), item->text(0), item->text(1));
}

void PropertiesPane::onItemDoubleClicked(QTreeWidgetItem* item, int column)
{
    if (!item || !item->parent() || column != 1 ||
        item->data(0, kKindRole).toInt() != PropertyRow::kColor)
        return;
    const QColor now = item->data(1, Qt::DecorationRole).value<QColor>();
    const QColor c = QColorDialog::getColor(now, this, QStringLiteral("颜色"),
                                            QColorDialog::DontUseNativeDialog);
    // An invalid colour is what the dialog returns when the user cancels.
    if (!c.isValid())
        return;
    // The colour is passed as one decimal number, not as the "r, g, b" text the cell displays.
    editRow(item->parent()->text(0), item->text(0), QString::number(colourValue(c)));
}

// A selected row stands for its group and a selected group for itself; with nothing current the
// last group is taken, and an empty grid gives null.
QTreeWidgetItem* PropertiesPane::targetGroup() const
{
    QTreeWidgetItem* selected = m_grid->currentItem();
    if (selected)
        return selected->parent() ? selected->parent() : selected;
    const int n = m_grid->topLevelItemCount();
    return n > 0 ? m_grid->topLevelItem(n - 1) : nullptr;
}

bool PropertiesPane::addGroup(const QString& name)
{
    const DbObjectId id = currentEntity();
    if (id.isNull() || name.isEmpty())
        return false;
    // The entity is changed first, and the grid gets the new group only on kDone, so a refused
    // name leaves no trace. Only a duplicate is reported, and only while the pane is visible, so
    // that a call on a hidden pane opens no message box.
    const PropertyChange r = AddPropertyGroup(id, cs(name));
    if (r == PropertyChange::kDuplicate) {
        if (isVisible())
            QMessageBox::warning(this, QStringLiteral("警告"),
                                 QStringLiteral("发现同名属性组，请输入另外的名称。"));
        return false;
    }
    if (r != PropertyChange::kDone)
        return false;
    m_filling = true;
    new QTreeWidgetItem(m_grid, {name});
    m_filling = false;
    return true;
}

bool PropertiesPane::addItem(const QString& name, const QString& value)
{
    QTreeWidgetItem* group = targetGroup();
    const DbObjectId id = currentEntity();
    if (!group || id.isNull() || name.isEmpty())
        return false;
    // The target group is identified to the entity by its text in the grid. Any result but kDone,
    // a duplicate included, returns false without a message.
    if (AddPropertyItem(id, cs(group->text(0)), cs(name), cs(value)) != PropertyChange::kDone)
        return false;
    m_filling = true;
    auto* row = new QTreeWidgetItem(group, {name, value});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    group->setExpanded(true);
    m_filling = false;
    return true;
}

bool PropertiesPane::deleteSelected()
{
    QTreeWidgetItem* item = m_grid->currentItem();
    if (!item)
        return false;
    QTreeWidgetItem* group = item->parent();
    const QString groupName = group ? group->text(0) : item->text(0);
    // The texts are copied before the item is deleted because they identify what to remove from
    // the entity. Deleting a group's item also deletes the rows below it.
    const QString name = item->text(0), value = item->text(1);
    // The grid changes first; an entity is only there when one is shown.
    delete item;
    const DbObjectId id = currentEntity();
    if (id.isNull())
        return false;
    const PropertyChange r = group ? DeletePropertyItem(id, cs(groupName), cs(name), cs(value))
                                   : DeletePropertyGroup(id, cs(groupName));
    return r == PropertyChange::kDone;
}

namespace {

// Asks for a name (and a value) until a name is given; false when the user
// cancels.
bool askProperty(QWidget* parent, bool group, QString& name, QString* value)
{
    PropertiesDialog dialog(group, parent);
    while (dialog.exec() == QDialog::Accepted) {
        if (dialog.name().isEmpty())
            continue;
        name = dialog.name();
        if (value)
            *value = dialog.value();
        return true;
    }
    return false;
}

} // namespace

void PropertiesPane::newGroupCommand()
{
    QString name;
    if (askProperty(this, true, name, nullptr))
        addGroup(name);
}

void PropertiesPane::newItemCommand()
{
    QString name, value;
    if (askProperty(this, false, name, &value))
        addItem(name, value);
}

void PropertiesPane::deleteCommand()
{
    // Checked before asking, so that no confirmation appears when there is nothing to delete.
    if (!m_grid->currentItem())
        return;
    if (QMessageBox::warning(this, QStringLiteral("警告"),
                             QStringLiteral("您确定要删除此项吗？（不可恢复）。确定请点击'是'。"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    deleteSelected();
}

// TreeController::notifyTreeNode leaves this call out when the sender has already put a node's
// attributes in the grid, since showEntities would replace them.
void PropertiesPane::onTreeSelectionChanged(const CommonTreeNodeData* node,
                                            const std::vector<DbObjectId>& entities, int kind,
                                            const QObject* sender)
{
    if (sender == this || !isVisible() || kind != 0)
        return;
    // Delivery items are recognised by this exact layer text; for them, as for no node, the pane
    // keeps what it was showing.
    if (!node || node->m_strLayer == CString(L"数字化交付成果"))
        return;
    showEntities(entities);
}
