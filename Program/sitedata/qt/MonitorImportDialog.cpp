/*
 * Lets the user look through monitoring points by type and import them. Choosing a type name in
 * the tree looks up its ID and refills the point table with that type's rows. The constructor
 * builds the widgets, connects the tree, hands the points to the import object's prepare and
 * selects the first type, so the list starts filled. The call to commit comes in accept, which
 * stores its result before the dialog closes.
 */
#include "MonitorImportDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orvista {

namespace {

QString q(const std::wstring& text) { return QString::fromStdWString(text); }

} // namespace

MonitorImportDialog::MonitorImportDialog(std::vector<MonitorPointRecord> points,
                                         const std::wstring& databasePath, SiteDataUi* ui,
                                         QWidget* parent)
    : QDialog(parent),
      m_ui(ui)
{
    setWindowTitle(QStringLiteral("监测点数据导入"));
    resize(940, 520);

    auto* types = new QGroupBox(QStringLiteral("类别"), this);
    m_tree = new QTreeWidget(types);
    m_tree->setHeaderHidden(true);
    (new QVBoxLayout(types))->addWidget(m_tree);

    auto* pointsBox = new QGroupBox(QStringLiteral("监测点"), this);
    m_list = new QTableWidget(0, 7, pointsBox);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->hide();
    const struct {
        const char* title;
        int width;
    } columns[] = {{"序号", 40},     {"编码", 80},   {"坐标X", 100},
                   {"坐标Y", 100},   {"坐标Z", 100}, {"累积变化量指标", 100},
                   {"速率指标", 100}};
    for (int c = 0; c < 7; ++c) {
        m_list->setHorizontalHeaderItem(c,
                                        new QTableWidgetItem(QString::fromUtf8(columns[c].title)));
        m_list->setColumnWidth(c, columns[c].width);
    }
    (new QVBoxLayout(pointsBox))->addWidget(m_list);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    // QDialog::accept is virtual, so this pointer to the base method still reaches the override
    // below, and with it the commit.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* panes = new QHBoxLayout;
    panes->addWidget(types, 1);
    panes->addWidget(pointsBox, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes);
    layout->addWidget(buttons);

    // Connected before the tree is filled, so that the setCurrentItem call at the end of the
    // constructor already brings up the first type's points.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { typeChosen(item); });
    m_import.prepare(std::move(points), databasePath, m_ui);
    for (const std::wstring& name : m_import.typeNames())
        m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList(q(name))));
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

void MonitorImportDialog::typeChosen(QTreeWidgetItem* item)
{
    // Qt passes null when the tree has no current item; the list then stays as it is.
    if (!item)
        return;
    // The tree item carries just the displayed name, so the ID is looked up again from that text.
    const std::wstring id = m_import.typeId(item->text(0).toStdWString());
    showPointsOfType(id);
}

void MonitorImportDialog::showPointsOfType(const std::wstring& typeId)
{
    m_list->setUpdatesEnabled(false);
    // Going through zero rows deletes the old items, which the table owns, before the new rows are
    // made.
    m_list->setRowCount(0);
    const auto rows = m_import.rowsOfType(typeId);
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const MonitorPointImport::ListRow& row = rows[static_cast<size_t>(r)];
        const std::wstring cells[5] = {row.number, row.code, row.x, row.y, row.z};
        for (int c = 0; c < 5; ++c) {
            auto* cell = new QTableWidgetItem(q(cells[c]));
            cell->setTextAlignment(c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            m_list->setItem(r, c, cell);
        }
    }
    m_list->setUpdatesEnabled(true);
}

void MonitorImportDialog::accept()
{
    // Runs before the base call, so that treeXml() is ready for code that reacts to the accepted
    // signal.
    m_result = m_import.commit(m_ui);
    QDialog::accept();
}

} // namespace orvista
