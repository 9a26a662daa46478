/*
 * Runs the field-graph dialog for its three modes: elevation, physical index and monitoring. The
 * constructor builds the controls, fills the index list, reads the kept settings and ends in
 * onIndexChosen, which loads the data of the chosen index into the session. Handlers change the
 * session first and then refresh the list and the preview from it; the preview shares the same
 * session object. applyToModel copies the session into a FieldGraphApplyState for ApplyFieldGraph,
 * and both Apply and OK go through it.
 */
#include "FieldGraphDialog.h"

#include "ColourValue.h"
#include "EntityHelpers.h"
#include "FieldGraphApply.h"
#include "MonitorQueries.h"

#include <ColorScheme.h>
#include <SchemeDialogs.h>
#include <vyplat/Text.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using orvista::FieldMode;

namespace {

// Places of the two texts kept in the model. The sampling text is read by the constructor and
// written by importFiles; the settings text is read by the constructor and written by onOk. With
// other names, texts already stored would no longer be found.
const wchar_t* const kGroup = L"QnTavrel";
const wchar_t* const kSamplingKey = L"Sampling";
const wchar_t* const kFieldGraphKey = L"FieldGraph";

// Frame of the band inside the preview: 30 pixels wide, 320 high.
constexpr int kBandLeft = 10, kBandTop = 10, kBandWidth = 30, kBandHeight = 320;

QString wide(const std::wstring& text) { return QString::fromStdWString(text); }

// The time of day is dropped. An unset or unconvertible date gives a null QDate, which callers can
// test with isValid.
QDate qdateOf(const orvista::OleDate& date)
{
    int y, m, d, h, mi, s;
    if (!date.valid || !orvista::OleDateToParts(date.value, y, m, d, h, mi, s))
        return QDate();
    return QDate(y, m, d);
}

// The picked day at the time of day of the date it replaces.
orvista::OleDate oleOf(const QDate& day, const orvista::OleDate& timeOf)
{
    orvista::OleDate out = orvista::OleDateFromParts(day.year(), day.month(), day.day());
    if (out.valid && timeOf.valid) {
        // The time of day is the fraction of an OLE date: 45000.25 moved to day 45010 gives
        // 45010.25. Below zero the fraction counts away from zero, so the same time on day -2
        // gives -2.25.
        const double fraction = timeOf.value - std::floor(timeOf.value);
        out.value += out.value >= 0 ? fraction : -fraction;
    }
    return out;
}

} // namespace

// Keeps a reference, not a copy: the session must outlive the painting, and after a change to it
// update() is enough to show the new state.
FieldBandPreview::FieldBandPreview(const orvista::FieldGraphSession& session, QWidget* parent)
    : QWidget(parent),
      m_session(session)
{
    setObjectName(QStringLiteral("bandPreview"));
}

QRect FieldBandPreview::bandRect() const
{
    return QRect(kBandLeft, kBandTop, kBandWidth, kBandHeight);
}

// 130 by 350 pixels: the 90 added to the width hold the axis, the ticks and the value texts.
QSize FieldBandPreview::sizeHint() const
{
    return QSize(kBandLeft + kBandWidth + 90, kBandTop + kBandHeight + 20);
}

void FieldBandPreview::paintEvent(QPaintEvent*)
{
    const std::vector<uint32_t>& colours = m_session.colors;
    if (colours.empty())
        return;
    QPainter p(this);
    const QRect r = bandRect();
    // The band, top to bottom in band order.
    for (const orvista::BandSegment& s :
         orvista::BandPreviewSegments(r.height(), colours.size(), m_session.gradient)) {
        // Segment tops count from the top of the band, so the frame's own top is added.
        const QRect seg(r.left(), r.top() + s.top, r.width(), s.height);
        // The gradient runs down the segment from its top colour to its bottom colour; where both
        // indices are the same the segment comes out flat.
        QLinearGradient g(seg.topLeft(), seg.bottomLeft());
        g.setColorAt(0, colourOfValue(colours[s.topColor]));
        g.setColorAt(1, colourOfValue(colours[s.bottomColor]));
        p.fillRect(seg, g);
    }
    if (!m_session.scaleShown())
        return;
    // The scale: an axis beside the band, a tick per colour, long ticks with
    // the value at every fifth colour.
    const int axis = r.right() + 10;
    // QRect::right() is left + width - 1, here 39, so the axis stands at x = 49. The strip from
    // there to the widget's edge is cleared before the scale is drawn.
    p.fillRect(QRect(axis, r.top(), width() - axis, r.height() + 15), palette().window());
    p.setPen(palette().color(QPalette::WindowText));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    p.setFont(font);
    p.drawLine(axis, r.top() + r.height(), axis, r.top());
    const std::vector<double> values = m_session.bandValues();
    const std::vector<int> ticks = orvista::BandScaleTicks(r.top(), r.height(), colours.size());
    for (size_t i = 0; i < ticks.size(); ++i) {
        const bool major = i % 5 == 0;
        p.drawLine(axis, ticks[i], axis + (major ? 15 : 10), ticks[i]);
        // Ticks and values come from two separate calls, so the index is checked against the
        // values too. The text point is the baseline; 5 pixels down brings the 12 pixel text level
        // with its tick.
        if (major && i < values.size())
            p.drawText(QPoint(axis + 18, ticks[i] + 5), QString::asprintf("%.2f", values[i]));
    }
}

// The order matters: the preview is bound to m_session, not to start; the defaults go in before
// the kept settings; the signals are connected once the controls are filled; and the closing
// onIndexChosen needs all of this in place.
FieldGraphDialog::FieldGraphDialog(const orvista::FieldGraphSession& start,
                                   std::vector<DbObjectId> bodies,
                                   const std::wstring& monitorDbPath, std::function<void()> redraw,
                                   QWidget* parent)
    : QDialog(parent),
      m_session(start),
      m_bodies(std::move(bodies)),
      m_monitorDb(monitorDbPath),
      m_redraw(std::move(redraw))
{
    setObjectName(QStringLiteral("fieldGraphDialog"));
    resize(640, 480);
    const FieldMode mode = m_session.mode;
    setWindowTitle(mode == FieldMode::Monitoring ? QStringLiteral("监测场图")
                                                 : QStringLiteral("地质场图"));

    m_preview = new FieldBandPreview(m_session, this);
    auto* previewBox = new QGroupBox(QStringLiteral("色带预览"), this);
    (new QVBoxLayout(previewBox))->addWidget(m_preview);

    auto* params = new QGroupBox(QStringLiteral("参数"), this);
    auto* grid = new QGridLayout(params);
    grid->addWidget(new QLabel(QStringLiteral("物理学指标："), params), 0, 0);
    m_index = new QComboBox(params);
    m_index->setObjectName(QStringLiteral("indexList"));
    m_index->setMinimumWidth(160);
    grid->addWidget(m_index, 0, 1);
    m_import = new QPushButton(QStringLiteral("导入"), params);
    m_import->setObjectName(QStringLiteral("importSamples"));
    grid->addWidget(m_import, 0, 2);
    m_intervalLabel = new QLabel(QStringLiteral("等值距:"), params);
    grid->addWidget(m_intervalLabel, 1, 0);
    m_interval = new QComboBox(params);
    m_interval->setObjectName(QStringLiteral("intervalBox"));
    m_interval->setEditable(true);
    for (const char* v : {"0.01", "0.02", "0.05", "0.06", "0.08", "0.1", "0.15", "0.2",
                          "0.25", "0.5",  "0.6",  "0.8",  "1",    "1.5", "2",    "2.5",
                          "5",    "10",   "20",   "40",   "50",   "80",  "100",  "250"})
        m_interval->addItem(QString::fromLatin1(v));
    // The box only displays: it starts empty, stays disabled, and showState writes the session's
    // interval into it.
    m_interval->setCurrentIndex(-1);
    m_interval->setEnabled(false);
    m_date = new QDateEdit(params);
    m_date->setObjectName(QStringLiteral("datePicker"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(m_interval);
    valueRow->addWidget(m_date);
    grid->addLayout(valueRow, 1, 1);
    m_isolines = new QCheckBox(QStringLiteral("绘制等值线"), params);
    m_gradient = new QCheckBox(QStringLiteral("渐变"), params);
    auto* standard = new QPushButton(QStringLiteral("标准色带"), params);
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_isolines);
    flags->addWidget(m_gradient);
    flags->addWidget(standard);
    grid->addLayout(flags, 2, 0, 1, 3);
    m_list = new QTreeWidget(params);
    m_list->setObjectName(QStringLiteral("bandList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels(
        {QStringLiteral("序号"),
         mode == FieldMode::Elevation ? QStringLiteral("高程") : QStringLiteral("值"),
         QStringLiteral("颜色")});
    m_list->setColumnWidth(0, 60);
    m_list->setColumnWidth(1, 100);
    m_list->setColumnWidth(2, 200);
    grid->addWidget(m_list, 3, 0, 1, 3);

    auto* apply = new QPushButton(QStringLiteral("应用(&A)"), this);
    apply->setObjectName(QStringLiteral("applyFieldGraph"));
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QHBoxLayout;
    top->addWidget(previewBox);
    top->addWidget(params, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(buttons);

    // The controls per mode and the index list.
    m_date->setVisible(mode == FieldMode::Monitoring);
    m_interval->setVisible(mode != FieldMode::Monitoring);
    m_import->setVisible(mode != FieldMode::Elevation);
    std::vector<std::wstring> names;
    if (mode == FieldMode::Monitoring) {
        m_intervalLabel->setText(QStringLiteral("日期:"));
        orvista::ReadPointTypeNames(names, m_monitorDb);
    } else if (mode == FieldMode::Elevation) {
        m_intervalLabel->setText(QStringLiteral("等高距:"));
        names = {orvista::kElevationIndexName};
        m_index->setEnabled(false);
        // The bodies' boxes widen the range the session came with; when no body gives one, that
        // range stays.
        FieldGraphElevationRange(m_bodies, m_session.maximum, m_session.minimum);
    } else {
        // The samples are kept as text in the model. When the text cannot be read the user is told
        // and the dialog still opens, so new files can be imported.
        const CString stored = GetNamedObjectText(CString(kGroup), CString(kSamplingKey));
        if (!m_session.sampling.load(vyplat::wideToUtf8(stored.str())))
            message(QStringLiteral("物理力学指标数据无法读取，已从空数据重新开始。"),
                    QStringLiteral("提示"), true);
        names = m_session.sampling.indexNames();
    }
    std::sort(names.begin(), names.end());
    for (const std::wstring& n : names)
        m_index->addItem(wide(n));
    // Without any name nothing is selected, and onIndexChosen then only refreshes the display.
    m_index->setCurrentIndex(names.empty() ? -1 : 0);

    // The settings kept in the model; the built-in ramp when there are none.
    std::vector<unsigned long> ramp =
        Chromaven::GetColourbarByIndex(mode == FieldMode::Elevation ? 14 : 15);
    // The built-in ramp and the unset interval go in before loadSettings, so they remain for
    // whatever the stored text does not set.
    m_session.colors.assign(ramp.begin(), ramp.end());
    m_session.interval = -1;
    const CString settings = GetNamedObjectText(CString(kGroup), CString(kFieldGraphKey));
    if (!m_session.loadSettings(vyplat::wideToUtf8(settings.str())))
        message(QStringLiteral("场图设置无法读取，已使用默认设置。"), QStringLiteral("提示"), true);
    if (mode != FieldMode::Elevation && !m_session.indexName.empty()) {
        // The kept index is chosen again only if the list still has it; otherwise the first name
        // in sort order stays selected. Elevation has a single fixed name and needs no search.
        const int at = m_index->findText(wide(m_session.indexName));
        if (at >= 0)
            m_index->setCurrentIndex(at);
    }
    m_gradient->setChecked(m_session.gradient);
    m_isolines->setChecked(m_session.isolines);
    // Comes after loadSettings, because the colours and the interval may have been replaced by it.
    m_session.updateInterval();

    // activated comes only from a choice by the user, not from setCurrentIndex, so code that
    // changes the index has to call onIndexChosen itself, as importFiles does.
    connect(m_index, qOverload<int>(&QComboBox::activated), this, [this] { onIndexChosen(); });
    connect(m_import, &QPushButton::clicked, this, [this] { onImport(); });
    connect(standard, &QPushButton::clicked, this, [this] { onStandardBand(); });
    connect(m_gradient, &QCheckBox::clicked, this, [this] { onGradient(); });
    // dateChanged also fires when code sets the date or its range, so m_filling marks those
    // changes and keeps them from being taken for a choice by the user.
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            onDateChanged();
    });
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { onRowActivated(item); });
    connect(apply, &QPushButton::clicked, this, [this] { onApply(); });
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    onIndexChosen();
}

void FieldGraphDialog::message(const QString& text, const QString& caption, bool error)
{
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
                    QMessageBox::Ok, this);
    box.exec();
}

// The check boxes reach the session only here. Ticking the contour lines has no handler of its
// own, so that flag waits for the next call from onGradient or applyToModel.
void FieldGraphDialog::readControls()
{
    m_session.gradient = m_gradient->isChecked();
    m_session.isolines = m_isolines->isChecked();
}

// Loads the data of the selected index by mode, then shows the result. It also serves as the
// general reload after an import or a new standard band.
void FieldGraphDialog::onIndexChosen()
{
    if (m_index->currentIndex() < 0) {
        showState();
        return;
    }
    const std::wstring name = m_index->currentText().toStdWString();
    switch (m_session.mode) {
    case FieldMode::Monitoring: {
        m_session.indexName = name;
        std::vector<orvista::TypeSeriesSample> observations;
        if (!orvista::HasObservationChangeColumns(m_monitorDb))
            message(QStringLiteral("监测模型数据中没有累积变化量，无法生成监测场图。"),
                    QStringLiteral("提示"), false);
        else
            observations = orvista::ReadTypeAccumulatedSeries(name, m_monitorDb);
        // Runs with an empty series too, when the change columns are missing, so the session is
        // told of the new type in either case.
        m_session.loadObservations(std::move(observations));
        m_filling = true;
        const QDate low = qdateOf(m_session.monitoring.earliest());
        const QDate high = qdateOf(m_session.monitoring.latest());
        // The range comes before the date, because the date edit holds a date within the range in
        // force: one outside the range of the former type would be cut to its limit.
        if (low.isValid() && high.isValid())
            m_date->setDateRange(low, high);
        if (m_session.date.valid)
            m_date->setDate(qdateOf(m_session.date));
        m_filling = false;
        break;
    }
    case FieldMode::Elevation:
        m_session.indexName = orvista::kElevationIndexName;
        // The height range was measured in the constructor, so only the interval is worked out
        // again.
        m_session.updateInterval();
        break;
    case FieldMode::PhysicalIndex:
        if (m_session.sampling.indexNames().empty()) {
            message(QStringLiteral("物理学指标信息为空。"), QStringLiteral("错误"), true);
            return;
        }
        m_session.loadIndex(name);
        break;
    }
    showState();
}

// An interval of zero or less, such as the starting -1, counts as unset and leaves the box as it
// is; 2.5 is shown as 2.500. While the session has no band to show, the list keeps its rows.
void FieldGraphDialog::showState()
{
    if (m_session.interval > 0)
        m_interval->setEditText(QString::asprintf("%.3f", m_session.interval));
    if (m_session.bandShown())
        fillBandList();
    m_preview->update();
}

// Needs one band value per colour, as values[i] is read without a check; showState and
// setBandColour call it only when bandShown is true. Row i stands for colour i, and onRowActivated
// relies on that, so the rows must not be sorted. The number shown is one higher: row 0 reads 1.
void FieldGraphDialog::fillBandList()
{
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    const std::vector<double> values = m_session.bandValues();
    for (size_t i = 0; i < m_session.colors.size(); ++i) {
        const QColor c = colourOfValue(m_session.colors[i]);
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::number(i + 1));
        item->setText(1, QString::asprintf("%.3f", values[i]));
        QPixmap swatch(24, 12);
        swatch.fill(c);
        item->setIcon(2, QIcon(swatch));
        item->setData(2, Qt::UserRole, m_session.colors[i]);
        item->setText(2, QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()));
    }
    m_list->setUpdatesEnabled(true);
}

// Blending changes only how the band is painted, not its colours or values, so the list is not
// filled again.
void FieldGraphDialog::onGradient()
{
    readControls();
    m_preview->update();
}

void FieldGraphDialog::onDateChanged()
{
    if (m_index->currentIndex() < 0 || m_session.mode != FieldMode::Monitoring)
        return;
    // The control holds only a day, so the time of day is taken over from the session's present
    // date.
    m_session.selectDate(oleOf(m_date->date(), m_session.date));
    showState();
}

void FieldGraphDialog::onStandardBand()
{
    const std::vector<unsigned long> chosen = Chromaven::ColourbarView(CString());
    // An empty answer keeps the present colours. A new band can have another number of colours,
    // which spreads the range over other steps, so the interval is worked out again.
    if (!chosen.empty()) {
        m_session.colors.assign(chosen.begin(), chosen.end());
        m_session.updateInterval();
    }
    m_preview->update();
    // Runs whether or not a band was chosen: it reads the data of the index again and brings the
    // list up to date.
    onIndexChosen();
}

void FieldGraphDialog::setBandColour(int row, uint32_t colour)
{
    // Rows outside the band and an unchanged colour are ignored. The number of colours stays the
    // same, so the interval needs no update.
    if (row < 0 || static_cast<size_t>(row) >= m_session.colors.size() ||
        m_session.colors[static_cast<size_t>(row)] == colour)
        return;
    m_session.colors[static_cast<size_t>(row)] = colour;
    if (m_session.bandShown())
        fillBandList();
    m_preview->update();
}

void FieldGraphDialog::onRowActivated(QTreeWidgetItem* item)
{
    const int row = m_list->indexOfTopLevelItem(item);
    if (row < 0)
        return;
    const QColor c = QColorDialog::getColor(
        colourOfValue(m_session.colors[static_cast<size_t>(row)]), this, QStringLiteral("颜色"));
    // Cancelling the colour dialog gives an invalid colour, and the row keeps its own.
    if (c.isValid())
        setBandColour(row, colourValue(c));
}

void FieldGraphDialog::onImport()
{
    QFileDialog dialog(this, QStringLiteral("加载物理力学指标数据文件"));
    dialog.setObjectName(QStringLiteral("sampleFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("物理力学指标数据文件(*.txt *.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<std::wstring> files;
    for (const QString& f : dialog.selectedFiles())
        files.push_back(f.toStdWString());
    importFiles(files);
}

// Reads the files into the session's samples, stores them and chooses an imported index. When no
// file could be imported, neither the stored text nor the list changes.
void FieldGraphDialog::importFiles(const std::vector<std::wstring>& files)
{
    std::vector<std::wstring> added;
    const int imported = orvista::ImportSampleFiles(m_session.sampling, files, added);
    const QString text = wide(orvista::SampleImportMessage(imported));
    if (imported == 0) {
        message(text, QStringLiteral("提示"), true);
        return;
    }
    // The samples go into the model at once, not on OK, so cancelling the dialog later does not
    // take the import back.
    SetNamedObjectText(CString(vyplat::utf8ToWide(m_session.sampling.text())), CString(kGroup),
                       CString(kSamplingKey));
    message(text, QStringLiteral("提示"), false);
    // Each imported name goes on top of the list; the last one is chosen.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        m_index->insertItem(0, wide(*it));
    // The names were inserted from the back: for A, B in added, B goes in first and A above it, so
    // row 0 and the choice is A. setCurrentIndex does not emit activated, hence the direct call
    // below.
    m_index->setCurrentIndex(0);
    onIndexChosen();
}

bool FieldGraphDialog::applyToModel()
{
    readControls();
    FieldGraphApplyState state;
    state.mode = m_session.mode;
    state.gradient = m_session.gradient;
    state.isolines = m_session.isolines;
    state.indexName = m_session.indexName;
    state.colors = m_session.colors;
    state.maximum = m_session.maximum;
    state.minimum = m_session.minimum;
    state.interval = m_session.interval;
    state.samples = m_session.samples;
    if (m_session.mode == FieldMode::Monitoring) {
        // A date without samples counts as done: nothing is coloured or redrawn, but true lets
        // onApply step on past it.
        if (state.samples.empty())
            return true;
        // Monitoring colours what is visible at this moment, gathered anew on each apply; the
        // other modes use the bodies given to the constructor.
        CollectVisibleEntityIds(state.bodies);
    } else {
        state.bodies = m_bodies;
    }
    // Only a negative answer is a failure. Zero, when no body could be coloured, still redraws,
    // since the ramp has changed.
    if (ApplyFieldGraph(state) < 0) {
        // Inverse distance needs at least one sample.
        message(QStringLiteral("物理学指标信息为空。"), QStringLiteral("错误"), true);
        return false;
    }
    // The callback may be left empty, and calling an empty std::function would throw.
    if (m_redraw)
        m_redraw();
    return true;
}

void FieldGraphDialog::onApply()
{
    if (!applyToModel())
        return;
    // Monitoring: each apply moves on to the next day.
    if (m_session.mode == FieldMode::Monitoring && m_session.stepDay()) {
        // The model was coloured before the step, so the dialog now shows the day the next apply
        // will use. The flag keeps setDate from selecting that day a second time through
        // onDateChanged.
        m_filling = true;
        m_date->setDate(qdateOf(m_session.date));
        m_filling = false;
        showState();
    }
}

void FieldGraphDialog::onOk()
{
    // OK colours the model as Apply does; a field graph that cannot be
    // made keeps the dialog open.
    if (!applyToModel())
        return;
    // Settings are stored only here, after the colouring succeeded; Apply and Cancel leave the
    // stored text alone. It is read afresh and handed to saveSettings, which gives the text to
    // write back.
    const CString existing = GetNamedObjectText(CString(kGroup), CString(kFieldGraphKey));
    SetNamedObjectText(
        CString(vyplat::utf8ToWide(m_session.saveSettings(vyplat::wideToUtf8(existing.str())))),
        CString(kGroup), CString(kFieldGraphKey));
    accept();
}
