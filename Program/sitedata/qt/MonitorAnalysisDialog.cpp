/*
 * Lists the results of one analysis kind and computes them again when the filter or a date
 * changes. The constructor builds the widgets and starts a short timer; load then reads the points
 * into m_points, and refill works on that copy without going back to the database. Two flags hold
 * back the change signals: m_loaded until the points are there, and m_settingRange while load
 * itself moves the pickers. Each result passes through showRows, which replaces the whole list.
 */
#include "MonitorAnalysisDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orvista {

namespace {

// Drops the time of day; an invalid date gives a null QDate. The value is rounded to the nearest
// second first, so a time less than half a second before midnight falls on the next day.
QDate dayOf(const OleDate& d)
{
    int y, m, day, h, mi, s;
    if (!d.valid || !OleDateToParts(d.value, y, m, day, h, mi, s))
        return QDate();
    return QDate(y, m, day);
}

Qt::Alignment alignOf(AnalysisColumn::Align a)
{
    const Qt::Alignment side = a == AnalysisColumn::Left    ? Qt::AlignLeft
                               : a == AnalysisColumn::Right ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
    return side | Qt::AlignVCenter;
}

// The caller supplies the time of day, so that one picked day can stand for its first or its last
// second.
OleDate oleOf(const QDate& d, int hour, int minute, int second)
{
    return OleDateFromParts(d.year(), d.month(), d.day(), hour, minute, second);
}

} // namespace

MonitorAnalysisDialog::MonitorAnalysisDialog(int kind, const std::wstring& monitorDbPath,
                                             QWidget* parent)
    : QDialog(parent),
      m_kind(kind),
      m_path(monitorDbPath)
{
    setObjectName(QStringLiteral("monitorAnalysisDialog"));
    setWindowTitle(QString::fromStdWString(AnalysisCaption(kind)));
    resize(1200, 600);

    auto* conditions = new QGroupBox(QStringLiteral("条件"), this);
    auto* row = new QGridLayout(conditions);
    row->addWidget(new QLabel(QStringLiteral("指标类型："), conditions), 0, 0);
    m_filter = new QComboBox(conditions);
    m_filter->setObjectName(QStringLiteral("limitKind"));
    row->addWidget(m_filter, 0, 1);
    row->addWidget(new QLabel(QStringLiteral("起始时间："), conditions), 0, 2);
    m_start = new QDateEdit(conditions);
    m_start->setObjectName(QStringLiteral("startPicker"));
    row->addWidget(m_start, 0, 3);
    row->addWidget(new QLabel(QStringLiteral("终止时间："), conditions), 0, 4);
    m_end = new QDateEdit(conditions);
    m_end->setObjectName(QStringLiteral("endPicker"));
    row->addWidget(m_end, 0, 5);
    for (QDateEdit* picker : {m_start, m_end}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    }
    row->setColumnStretch(6, 1);

    auto* results = new QGroupBox(QStringLiteral("结果列表"), this);
    m_list = new QTreeWidget(results);
    m_list->setObjectName(QStringLiteral("resultList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    (new QVBoxLayout(results))->addWidget(m_list);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(conditions);
    outer->addWidget(results, 1);

    const std::vector<AnalysisColumn> columns = AnalysisColumns(kind);
    QStringList titles;
    for (const AnalysisColumn& c : columns)
        titles << QString::fromStdWString(c.title);
    m_list->setColumnCount(titles.size());
    m_list->setHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        m_list->setColumnWidth(i, columns[static_cast<size_t>(i)].width);
        m_list->headerItem()->setTextAlignment(i, alignOf(columns[static_cast<size_t>(i)].align));
    }
    // A kind without columns shows a bare list; showRows writes no cell text for it either.
    if (columns.empty())
        m_list->setHeaderHidden(true);

    for (const std::wstring& f : AnalysisFilters(kind))
        m_filter->addItem(QString::fromStdWString(f));
    if (m_filter->count() > 0)
        m_filter->setCurrentIndex(0);
    // Only the time-effect branch of refill reads the pickers, so they are disabled for the other
    // kinds.
    const bool dated = kind == static_cast<int>(AnalysisKind::TimeEffect);
    m_start->setEnabled(dated);
    m_end->setEnabled(dated);

    connect(m_filter, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (m_loaded)
            refill();
    });
    for (QDateEdit* picker : {m_start, m_end})
        connect(picker, &QDateEdit::dateChanged, this, [this] {
            if (m_loaded && !m_settingRange)
                refill();
        });
    // The delay lets the window appear before the database is read. With `this` as context the
    // call is dropped if the dialog is destroyed first, and the test skips it when a caller has
    // already run load.
    QTimer::singleShot(100, this, [this] {
        if (!m_loaded)
            load();
    });
}

void MonitorAnalysisDialog::load()
{
    m_points = ReadAnalysisPoints(m_path);
    if (m_kind == static_cast<int>(AnalysisKind::TimeEffect)) {
        OleDate earliest, latest;
        if (AnalysisDateRange(m_points, earliest, latest)) {
            // On a repeated load m_loaded is already true, so only this flag keeps the picker
            // signals from refilling the list with a half-set range.
            m_settingRange = true;
            // The range is set before the date, because a QDateEdit keeps its date within its
            // range.
            m_start->setDateRange(dayOf(earliest), dayOf(latest));
            m_end->setDateRange(dayOf(earliest), dayOf(latest));
            m_start->setDate(dayOf(earliest));
            m_end->setDate(dayOf(latest));
            m_settingRange = false;
        }
    }
    m_loaded = true;
    // The first list does not depend on the pickers, which keep their default dates when no date
    // range was found. They take effect with the first change of a date.
    if (m_kind == static_cast<int>(AnalysisKind::TimeEffect)) {
        // At first every observation counts.
        showRows(
            TimeEffectRows(m_points, OleDateFromParts(1970, 1, 1), OleDateFromParts(9999, 1, 1)));
        return;
    }
    refill();
}

// The filter choice is passed on as its position in the box, so the order of AnalysisFilters has
// to agree with what the row functions expect.
void MonitorAnalysisDialog::refill()
{
    switch (m_kind) {
    case static_cast<int>(AnalysisKind::Current):
        showRows(CurrentDataRows(m_points, m_filter->currentIndex()));
        break;
    case static_cast<int>(AnalysisKind::Characteristic):
        showRows(CharacteristicRows(m_points, m_filter->currentIndex()));
        break;
    // With 2020-06-18 in both pickers the span runs from 00:00:00 to 23:59:59; with midnight at
    // both ends it would shrink to a single moment.
    case static_cast<int>(AnalysisKind::TimeEffect):
        // The whole of both picked days.
        showRows(TimeEffectRows(m_points, oleOf(m_start->date(), 0, 0, 0),
                                oleOf(m_end->date(), 23, 59, 59)));
        break;
    default:
        showRows({});
        break;
    }
}

// Cells beyond the last column are dropped, and a short row leaves its remaining cells blank.
// Updates are off meanwhile, so the list is not repainted row by row.
void MonitorAnalysisDialog::showRows(const std::vector<AnalysisRow>& rows)
{
    const std::vector<AnalysisColumn> columns = AnalysisColumns(m_kind);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (const AnalysisRow& r : rows) {
        auto* item = new QTreeWidgetItem(m_list);
        for (size_t c = 0; c < r.size() && c < columns.size(); ++c) {
            item->setText(static_cast<int>(c), QString::fromStdWString(r[c]));
            item->setTextAlignment(static_cast<int>(c), alignOf(columns[c].align));
        }
    }
    m_list->setUpdatesEnabled(true);
}

} // namespace orvista
