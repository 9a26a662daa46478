/*
 * Fills a tree from the geology tree's XML and a table from the body colours, and hands back what
 * the user confirmed. The tree's widget items hold plain addresses of records in the parsed tree
 * the dialog owns, so a selection, a search by ID and OK all go from item to record through
 * nodeOf. In the colour dialog the table itself is the state: the scheme writes into its cells,
 * and OK reads them back into the result vectors. Both accept overrides do their work first and
 * call QDialog::accept last.
 */
#include "GeoCutDialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GeoCutChoices.h"
#include "ReportCtrl.h"
#include "SchemeDialogs.h"
#include "ViewTreeData.h"
#include "VyEdCommand.h"
#include "vyplat/Text.h"

namespace {

QString qt(const CString& s) { return QString::fromStdWString(s.GetString()); }
CString cs(const QString& s) { return CString(s.toStdWString().c_str()); }

// The record an item shows, kept as the item's data.
constexpr int kNodeRole = Qt::UserRole + 1;

// Copies one view item and then, depth first, its children; a null parent makes a top-level item.
// The record's address is stored as an integer, so the widget owns no record and the tree data
// must live as long as its items are read.
void addItems(QTreeWidget* tree, QTreeWidgetItem* parent, const ViewTreeItem& item)
{
    auto* shown = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    shown->setText(0, qt(item.text));
    shown->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(item.geo)));
    // Expanding works only on an item that is already in a tree, which the constructor call with a
    // parent or tree ensures.
    shown->setExpanded(true);
    for (const auto& child : item.children)
        addItems(tree, shown, *child);
}

// Undoes the cast made in addItems. The result is null for a null item and also for an item stored
// without a record, so one test covers both.
const GeoTreeNodeData* nodeOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<const GeoTreeNodeData*>(
                      item->data(0, kNodeRole).value<quintptr>())
                : nullptr;
}

} // namespace

CutModelDialog::CutModelDialog(const CString& treeXml, Finder find, QWidget* parent)
    : QDialog(parent),
      m_data(std::make_unique<CViewTreeData>()),
      m_find(std::move(find)),
      m_tree(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("请选择待剖分的模型"));
    m_tree->setHeaderHidden(true);
    geocut::LoadCutModelTree(*m_data, treeXml);
    for (const auto& top : m_data->topItems())
        addItems(m_tree, nullptr, *top);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CutModelDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CutModelDialog::reject);
    // Connected after the tree is filled, so that filling it reports no selection. An item without
    // a record is not reported either.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) {
        if (const GeoTreeNodeData* node = nodeOf(now))
            emit nodeSelected(node);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    resize(300, 360);
    m_tree->setFocus();
}

CutModelDialog::~CutModelDialog() = default;

// Walks the items from top to bottom and stops at the first match, so of two nodes with the same
// ID the upper one is returned.
QTreeWidgetItem* CutModelDialog::ItemOf(const CString& id) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (const GeoTreeNodeData* node = nodeOf(*it); node && node->m_strID == id)
            return *it;
    return nullptr;
}

// When ShowModelEntities returns false the dialog stays open and m_chosen keeps its value. An item
// without a record skips that step, but still redraws and closes with OK.
void CutModelDialog::accept()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current) {
        reject();
        return;
    }
    const GeoTreeNodeData* node = nodeOf(current);
    if (node) {
        // A node without NodeInfo text has no entities to show.
        const CString info =
            node->m_strSubXml.IsEmpty() ? CString(L"<NodeInfo/>") : node->m_strSubXml;
        if (!geocut::ShowModelEntities(info, m_find))
            return;
        m_chosen = node->m_strID;
    }
    vyedCommand(L"redrawall");
    QDialog::accept();
}

BodyColourDialog::BodyColourDialog(const std::vector<DbObjectId>& bodies, QWidget* parent)
    : QDialog(parent),
      m_list(new Chromaven::ReportCtrl(this, Chromaven::ReportCtrl::ColourTrigger::Press)),
      m_scheme(new QPushButton(QStringLiteral("标准方案(S)"), this))
{
    setWindowTitle(QStringLiteral("地质体颜色设置"));
    // The path is put together when the picker runs, not here, so nothing is opened unless the
    // scheme is asked for and SetSchemePicker has not replaced this default.
    m_picker = [] {
        const QString path =
            QCoreApplication::applicationDirPath() + QStringLiteral("/Config/ColorSchemeFile.xml");
        return Chromaven::SchemeView(cs(path));
    };
    m_list->setColumnCount(4);
    m_list->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("编号"),
                                       QStringLiteral("名称"), QStringLiteral("颜色")});
    const int widths[] = {50, 80, 170, 100};
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, widths[c]);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->SetColourEditEnabled(true);
    const std::vector<geocut::BodyColourRow> rows = geocut::BodyColourRows(bodies);
    m_list->setUpdatesEnabled(false);
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        m_list->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        m_list->setItem(r, 1, new QTableWidgetItem(qt(rows[size_t(r)].code)));
        m_list->setItem(r, 2, new QTableWidgetItem(qt(rows[size_t(r)].name)));
        // The colour cell must exist before SetRowColour, which writes its text through item(row,
        // 3).
        m_list->setItem(r, 3, new QTableWidgetItem());
        SetRowColour(r, rows[size_t(r)].colour);
    }
    m_list->setUpdatesEnabled(true);

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    connect(m_scheme, &QPushButton::clicked, this, &BodyColourDialog::ApplyStandardScheme);
    connect(ok, &QPushButton::clicked, this, &BodyColourDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &BodyColourDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_scheme);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(470, 360);
}

// Sets swatch and text together, because accept reads only the text: a swatch changed alone would
// show one colour and return another.
void BodyColourDialog::SetRowColour(int row, unsigned long colour)
{
    m_list->SetItemSwatchColor(row, 3, colour);
    m_list->item(row, 3)->setText(qt(CString(geocut::ColourText(colour).c_str())));
}

void BodyColourDialog::ApplyStandardScheme()
{
    const std::vector<unsigned long> scheme = m_picker ? m_picker() : std::vector<unsigned long>();
    if (scheme.empty())
        return;
    std::vector<unsigned long> colours(static_cast<size_t>(m_list->rowCount()));
    geocut::ApplyScheme(colours, scheme);
    // A cell edit still open is ended before the rows are recoloured, so it is not left pending
    // over a cell that has just changed.
    if (m_list->EditBox())
        m_list->EndButtonEdit(true);
    m_list->setUpdatesEnabled(false);
    for (int r = 0; r < m_list->rowCount(); ++r)
        SetRowColour(r, colours[size_t(r)]);
    m_list->setUpdatesEnabled(true);
}

// Index r in all three vectors is table row r. They are assigned afresh, so a repeated OK replaces
// the earlier answer instead of adding to it.
void BodyColourDialog::accept()
{
    const int n = m_list->rowCount();
    m_codes.assign(size_t(n), CString());
    m_names.assign(size_t(n), CString());
    m_colours.assign(size_t(n), geocut::kFallbackColour);
    // A cell without an item reads as empty text, so no row is skipped and the three vectors stay
    // aligned.
    auto text = [this](int r, int c) {
        const QTableWidgetItem* i = m_list->item(r, c);
        return i ? i->text() : QString();
    };
    for (int r = 0; r < n; ++r) {
        m_codes[size_t(r)] = cs(text(r, 1));
        m_names[size_t(r)] = cs(text(r, 2));
        m_colours[size_t(r)] = geocut::ParseColourText(text(r, 3).toStdWString());
    }
    QDialog::accept();
}
