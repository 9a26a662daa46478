/*
 * Builds three colour dialogs on Qt widgets: a browser that returns a scheme's colours, an editor
 * for schemes and a picker for colour ramps. SchemeView, SchemeEdit and ColourbarView open the
 * singleton store first, because the scheme dialogs draw on it while they are constructed, and
 * then run their dialog modally. In the editor dialog each button action goes to m_editor, and the
 * combo box and list are refilled from its state afterwards. Row r of the list must stand for
 * colour r of the scheme, and the handler for sorting keeps the two in step.
 */
#include "SchemeDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "ColorScheme.h"
#include "ReportCtrl.h"

namespace Chromaven {
namespace {

// Item data in the number column: the index of the row's colour in the scheme. It travels with the
// item when a sort moves the row, so the sort handler can tell where each row came from.
constexpr int kOrderRole = Qt::UserRole + 102;
const char kFileFilter[] = "岫衡BIM颜色配案文件(*.xml)";

QString qs(const CString& s) { return QString::fromWCharArray(s.GetString()); }
CString cs(const QString& s) { return CString(s.toStdWString().c_str()); }

// Yes to a question gives true, any other answer false. The other kinds have nothing to refuse and
// return true once dismissed; the last line is reached only by a value outside the four kinds.
bool showMessage(QWidget* parent, const CString& text, const CString& caption, MessageKind kind)
{
    switch (kind) {
    case MessageKind::eQuestion:
        return QMessageBox::question(parent, qs(caption), qs(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    case MessageKind::eInformation:
        QMessageBox::information(parent, qs(caption), qs(text));
        return true;
    case MessageKind::eError:
        QMessageBox::critical(parent, qs(caption), qs(text));
        return true;
    case MessageKind::eWarning:
        QMessageBox::warning(parent, qs(caption), qs(text));
        return true;
    }
    return false;
}

} // namespace

void SetUpSchemeList(ReportCtrl* list)
{
    list->setColumnCount(2);
    list->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("颜色")});
    list->setColumnWidth(0, 60);
    list->setColumnWidth(1, 200);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void FillSchemeList(ReportCtrl* list, const std::vector<unsigned long>& colours)
{
    // With sorting on, setting an item in the sort column could move the row being filled, and the
    // remaining cells of that colour would land in another row.
    list->setSortingEnabled(false);
    list->setUpdatesEnabled(false);
    list->setRowCount(0);
    list->setRowCount(static_cast<int>(colours.size()));
    for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setData(kOrderRole, i);
        list->setItem(i, 0, number);
        auto* cell = new QTableWidgetItem(ReportCtrl::ColourText(colours[i]));
        cell->setBackground(ReportCtrl::ToQColor(colours[i]));
        cell->setForeground(list->palette().color(QPalette::WindowText));
        list->setItem(i, 1, cell);
        list->SetItemSwatchColor(i, 1, colours[i]);
    }
    list->setUpdatesEnabled(true);
    // Qt sorts at once when sorting is switched on, by the header's current sort column if it has
    // one. That can emit layoutChanged, which is why ShowRows holds m_filling during this call.
    list->setSortingEnabled(true);
}

SchemeViewDialog::SchemeViewDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("配色方案浏览"));
    m_combo = new QComboBox(this);
    m_list = new ReportCtrl(this);
    SetUpSchemeList(m_list);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("方案名称："), this));
    top->addWidget(m_combo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(340, 480);

    for (const ColorSchemeEntry& s : CColorSchemeStore::Instance().Schemes())
        m_combo->addItem(qs(s.name));
    // activated comes from a choice by the user, not from setCurrentIndex, so the first scheme is
    // shown by an explicit call. With no schemes, the list and the chosen colours stay empty.
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, [this] { ShowSelected(); });
    if (m_combo->count() > 0) {
        m_combo->setCurrentIndex(0);
        ShowSelected();
    }
}

// Finds the scheme by name and copies its colours into m_chosen, so the dialog answers what the
// list shows. A name that is not found empties both; an empty name leaves them as they were.
void SchemeViewDialog::ShowSelected()
{
    const QString name = m_combo->currentText();
    if (name.isEmpty())
        return;
    const ColorSchemeEntry* s = CColorSchemeStore::Instance().Find(cs(name));
    m_chosen = s ? s->colours : std::vector<unsigned long>();
    FillSchemeList(m_list, m_chosen);
}

SchemeEditDialog::SchemeEditDialog(QWidget* parent)
    : QDialog(parent),
      m_editor(CColorSchemeStore::Instance(),
               [this](const CString& text, const CString& caption, MessageKind kind) {
                   // m_messages is looked up for each message, not when the editor is built, so a
                   // service set after construction still takes effect.
                   return m_messages ? m_messages(text, caption, kind)
                                     : showMessage(this, text, caption, kind);
               })
{
    setWindowTitle(QStringLiteral("配色方案编辑"));
    m_askFile = [this] {
        return cs(QFileDialog::getSaveFileName(this, QString(), QString(),
                                               QString::fromUtf8(kFileFilter)));
    };
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_list = new ReportCtrl(this);
    SetUpSchemeList(m_list);
    m_list->SetColourEditEnabled(true);

    auto button = [this](const char* text, void (SchemeEditDialog::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // An auto-default button takes over the Enter key while it has the focus. Switched off,
        // Enter keeps meaning OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* nameBox = new QGroupBox(QStringLiteral("方案名称"), this);
    auto* nameRow = new QHBoxLayout(nameBox);
    nameRow->addWidget(m_combo, 1);
    nameRow->addWidget(button("新增", &SchemeEditDialog::AddScheme));
    nameRow->addWidget(button("改名", &SchemeEditDialog::RenameScheme));
    nameRow->addWidget(button("删除", &SchemeEditDialog::DeleteScheme));
    auto* contentBox = new QGroupBox(QStringLiteral("方案内容"), this);
    auto* content = new QVBoxLayout(contentBox);
    content->addWidget(m_list, 1);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addStretch();
    rowButtons->addWidget(button("新增行", &SchemeEditDialog::AddRow));
    rowButtons->addWidget(button("删除行", &SchemeEditDialog::DeleteRows));
    content->addLayout(rowButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(button("导入", &SchemeEditDialog::Import));
    bottom->addWidget(button("导出", &SchemeEditDialog::Export));
    bottom->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &SchemeEditDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameBox);
    layout->addWidget(contentBox, 1);
    layout->addLayout(bottom);
    resize(380, 520);

    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        m_editor.Select(index);
        ShowRows();
    });
    // textEdited reports the user's typing but not setText, so a name filled in by RefreshCombo
    // does not count as typing.
    connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_editor.SetTyping(); });
    connect(m_list, &ReportCtrl::swatchChanged, this,
            [this](int row, int, unsigned long colour) { m_editor.SetRowColour(row, colour); });
    // Sorting by a column reorders the scheme's colours with the rows.
    connect(m_list->model(), &QAbstractItemModel::layoutChanged, this, [this] {
        if (m_filling)
            return;
        // order[r] is the former index of the row now at r. If colours A, B, C come out as C, A,
        // B, order is {2, 0, 1}. A row without a number item gives -1.
        std::vector<int> order;
        for (int r = 0; r < m_list->rowCount(); ++r)
            order.push_back(m_list->item(r, 0) ? m_list->item(r, 0)->data(kOrderRole).toInt() : -1);
        m_editor.ReorderRows(order);
        // Renumber to the new positions, which now match the editor's. Otherwise the next sort
        // would be described relative to the old order and the editor would move the wrong
        // colours.
        for (int r = 0; r < m_list->rowCount(); ++r)
            if (QTableWidgetItem* it = m_list->item(r, 0))
                it->setData(kOrderRole, r);
    });
    m_editor.Open();
    RefreshCombo();
    ShowRows();
}

void SchemeEditDialog::SetMessageService(SchemeEditor::MessageService service)
{
    m_messages = std::move(service);
}

void SchemeEditDialog::RefreshCombo()
{
    m_filling = true;
    m_combo->clear();
    for (const CString& n : m_editor.Names())
        m_combo->addItem(qs(n));
    m_combo->setCurrentIndex(m_editor.Selected());
    m_filling = false;
}

void SchemeEditDialog::ShowRows()
{
    m_filling = true;
    FillSchemeList(m_list, m_editor.Rows());
    m_filling = false;
}

CString SchemeEditDialog::TypedName() const { return cs(m_combo->currentText()); }

// selectedRows lists a row only if all its cells are selected. The numbers serve the editor as
// scheme indexes, which holds because sorting reorders both sides.
std::set<int> SchemeEditDialog::SelectedRows() const
{
    std::set<int> rows;
    for (const QModelIndex& i : m_list->selectionModel()->selectedRows())
        rows.insert(i.row());
    return rows;
}

// The widgets are refilled only if the editor takes the name. After a refusal the typed text stays
// in the combo box for another try.
void SchemeEditDialog::AddScheme()
{
    if (m_editor.Add(TypedName())) {
        RefreshCombo();
        ShowRows();
    }
}

void SchemeEditDialog::RenameScheme()
{
    if (m_editor.Rename(TypedName())) {
        RefreshCombo();
        ShowRows();
    }
}

void SchemeEditDialog::DeleteScheme()
{
    if (m_editor.Delete()) {
        RefreshCombo();
        ShowRows();
    }
}

// ShowRows recreates the rows and loses the selection, so it is read before the refill and the new
// row is selected after it.
void SchemeEditDialog::AddRow()
{
    const int row = m_editor.AddRow(SelectedRows());
    ShowRows();
    m_list->selectRow(row);
}

void SchemeEditDialog::DeleteRows()
{
    m_editor.DeleteRows(SelectedRows());
    ShowRows();
}

void SchemeEditDialog::Import()
{
    const CString path = m_askFile ? m_askFile() : CString();
    if (path.IsEmpty())
        return;
    m_editor.Import(path);
    RefreshCombo();
    ShowRows();
}

void SchemeEditDialog::Export()
{
    const CString path = m_askFile ? m_askFile() : CString();
    if (!path.IsEmpty())
        m_editor.Export(path);
}

// This call to the editor is what OK does beyond Cancel. It runs before the dialog closes, so a
// message it raises still has an open parent.
void SchemeEditDialog::accept()
{
    m_editor.Accept();
    QDialog::accept();
}

RampStrip::RampStrip(std::vector<unsigned long> colours, QWidget* parent)
    : QWidget(parent),
      m_colours(std::move(colours))
{
    setMinimumSize(200, 20);
}

// Equal blocks from the right edge leftwards: the first colour at the right.
void RampStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int n = static_cast<int>(m_colours.size());
    if (n > 0) {
        // The block width stays fractional and only the edges are truncated, so neighbours meet
        // without gaps. With 200 pixels and 17 colours g is about 11.76: the first block covers
        // 188 to 200, the next 176 to 188, the last 0 to 11.
        const double w = width(), g = w / n;
        double e = w;
        // Comparing with the truncated width lets the leftmost block through even if rounding has
        // left e slightly below g. The test g > 0 matters for a strip of zero width, where e would
        // never shrink and the loop would not end.
        for (int j = 0; e >= std::trunc(g) && g > 0; ++j, e -= g) {
            const int x0 = static_cast<int>(std::trunc(e - g)),
                      x1 = static_cast<int>(std::trunc(e));
            // With more colours than pixels the loop can run once too often: 10 pixels and 20
            // colours give g = 0.5, and e = 0 still passes with j = 20. The index is therefore
            // held at the last colour.
            painter.fillRect(QRect(x0, 0, x1 - x0, height()),
                             ReportCtrl::ToQColor(m_colours[std::min(j, n - 1)]));
        }
    }
    painter.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so it is
    // shrunk to keep the frame visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

ColourbarViewDialog::ColourbarViewDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("色带选择"));
    auto* grid = new QGridLayout;
    for (int k = 0; k < 16; ++k) {
        m_buttons[k] = new QRadioButton(QStringLiteral("色带%1").arg(k + 1), this);
        m_strips[k] = new RampStrip(GetColourbarByIndex(k), this);
        // Ramps 0 to 7 fill the left pair of columns, 8 to 15 the right pair. k = 10 gives row 2,
        // button in column 2, strip in column 3, caption number 11.
        const int column = k < 8 ? 0 : 2, row = k % 8;
        grid->addWidget(m_buttons[k], row, column);
        grid->addWidget(m_strips[k], row, column + 1);
    }
    // Radio buttons with the same parent exclude each other, so one ramp stays checked and OK
    // without a click answers ramp 0.
    m_buttons[0]->setChecked(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ColourbarViewDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void ColourbarViewDialog::accept()
{
    m_chosen.clear();
    for (int k = 0; k < 16; ++k)
        if (m_buttons[k]->isChecked())
            m_chosen = GetColourbarByIndex(k);
    QDialog::accept();
}

// An empty result means that the user cancelled or that the accepted scheme has no colours; the
// caller cannot tell which.
std::vector<unsigned long> SchemeView(const CString& path)
{
    CColorSchemeStore::Instance().OpenOrCreate(path);
    SchemeViewDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Chosen();
}

void SchemeEdit(const CString& path)
{
    CColorSchemeStore::Instance().OpenOrCreate(path);
    SchemeEditDialog dialog;
    dialog.exec();
}

std::vector<unsigned long> ColourbarView(const CString& path)
{
    CColorSchemeStore::Instance().OpenOrCreate(path);
    ColourbarViewDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Chosen();
}

} // namespace Chromaven
