/*
 * Places a newly loaded model against the current one from points picked in the view. The group
 * buttons set which model the next picks belong to; onPickPoint stores each point, and
 * updateValues turns the points into offset, rotation and scale in the edit fields. apply checks
 * those fields, placementMatrix builds a 4 by 4 matrix from them and from the picked points, and
 * the matrix goes out by signal. The dialog moves nothing itself: its owner has to handle
 * transformEntities and zoomTo.
 */
#include "ModelPositionDialog.h"

#include "orvista/IniFile.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
QString f3(double v) { return QString::number(v, 'f', 3); }
std::array<double, 3> sub(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
}
double len(const std::array<double, 3>& a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}
} // namespace

ModelPositionDialog::ModelPositionDialog(const orvista::Box3& current, const orvista::Box3& added,
                                         bool singlePoint, const QString& configFile,
                                         QWidget* parent)
    : QDialog(parent),
      m_singlePoint(singlePoint),
      m_currentExtents(current),
      m_newExtents(added),
      m_configFile(configFile)
{
    setWindowTitle(QStringLiteral("模型定位"));
    setModal(false);
    // The dialog deletes itself when closed, so it must be made with new, and a plain pointer to
    // it is dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    auto makeGroup = [&](const QString& title, QLabel*& label, int side) {
        auto* box = new QGroupBox(title);
        auto* v = new QVBoxLayout(box);
        auto* button = new QPushButton(QStringLiteral("切换至..."));
        label = new QLabel(QStringLiteral("基点坐标："));
        label->setMinimumHeight(150);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        v->addWidget(button);
        v->addWidget(label);
        // The handler outlives makeGroup, so it takes side by value. The button does two things:
        // it directs the following picks to this model and asks the view to zoom to it.
        connect(button, &QPushButton::clicked, this, [this, side] {
            m_side = side;
            emit zoomTo(side == 0 ? m_currentExtents : m_newExtents);
        });
        groups->addWidget(box);
    };
    makeGroup(QStringLiteral("当前模型"), m_currentLabel, 0);
    makeGroup(QStringLiteral("新加载的模型"), m_newLabel, 1);
    layout->addLayout(groups);
    // The placement values and their switch stand in the dialog hidden: the
    // values follow the picks and the switch keeps its setting, but the
    // user places the model by picking points.
    auto* values = new QWidget;
    auto* grid = new QGridLayout(values);
    grid->setContentsMargins(0, 0, 0, 0);
    const char* names[5] = {"X", "Y", "Z", "旋转", "比例"};
    const char* starts[5] = {"0.0", "0.0", "0.0", "0.0", "1.0"};
    for (int i = 0; i < 5; ++i) {
        // Three label and edit pairs to a row: i = 4, the scale, lands in row 1 with its label in
        // column 2 and its edit in column 3.
        grid->addWidget(new QLabel(QString::fromUtf8(names[i])), i / 3, 2 * (i % 3));
        m_edits[i] = new QLineEdit(QString::fromLatin1(starts[i]));
        // Plain numbers only (the dialog writes them in the C locale); the
        // scale must be above zero, or the model would collapse to a point.
        auto* numbers = i == 4 ? new QDoubleValidator(0.001, 1.0e6, 6, m_edits[i])
                               : new QDoubleValidator(m_edits[i]);
        numbers->setNotation(QDoubleValidator::StandardNotation);
        numbers->setLocale(QLocale::c());
        m_edits[i]->setValidator(numbers);
        grid->addWidget(m_edits[i], i / 3, 2 * (i % 3) + 1);
    }
    values->hide();
    layout->addWidget(values);
    m_paraEdit = new QCheckBox(QStringLiteral("手工调整定位参数"));
    m_paraEdit->hide();
    m_ignoreZ = new QCheckBox(QStringLiteral("忽略高程(Z)"));
    m_ignoreZ->setChecked(true);
    layout->addWidget(m_paraEdit);
    layout->addWidget(m_ignoreZ);
    auto* buttons = new QHBoxLayout;
    auto* applyButton = new QPushButton(QStringLiteral("应用(&A)"));
    auto* exitButton = new QPushButton(QStringLiteral("退出(&E)"));
    buttons->addStretch(1);
    buttons->addWidget(applyButton);
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);
    connect(applyButton, &QPushButton::clicked, this, &ModelPositionDialog::apply);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_paraEdit, &QCheckBox::toggled, this, &ModelPositionDialog::setEditable);
    // The ParaEdit switch is kept in the configuration beside the program.
    orvista::IniFile config;
    config.load(m_configFile.toStdWString());
    m_paraEdit->setChecked(config.getInt(L"BimModelPosition", L"ParaEdit", 0) != 0);
    // Called directly because toggled is not emitted when the stored setting equals the box's
    // initial unchecked state; the fields would then stay enabled.
    setEditable(m_paraEdit->isChecked());
    // finished is emitted however the dialog ends, so the switch is saved on exit as well as on
    // closing the window.
    connect(this, &QDialog::finished, this, [this] {
        orvista::WriteIniValue(m_configFile.toStdWString(), L"BimModelPosition", L"ParaEdit",
                               m_paraEdit->isChecked() ? L"1" : L"0");
    });
}

void ModelPositionDialog::setEditable(bool on)
{
    for (QLineEdit* e : m_edits)
        e->setEnabled(on);
}

// Stores a pick for the side chosen last. With two points the picks alternate between base and
// second; with a single point each pick replaces the base.
void ModelPositionDialog::onPickPoint(double x, double y, double z)
{
    std::array<double, 3> p{{x, y, z}};
    // These are references into the members of the chosen side, so the assignments below change
    // the dialog's state and each side keeps its own turn.
    bool& nextIsBase = m_side == 0 ? m_currentNextIsBase : m_newNextIsBase;
    auto& base = m_side == 0 ? m_currentBase : m_newBase;
    auto& second = m_side == 0 ? m_currentSecond : m_newSecond;
    if (nextIsBase)
        base = p;
    else
        second = p;
    nextIsBase = m_singlePoint ? true : !nextIsBase;
    showPoints(m_side);
    // Each pick writes all five values anew, replacing anything typed into the fields.
    updateValues();
}

void ModelPositionDialog::showPoints(int side)
{
    const auto& b = side == 0 ? m_currentBase : m_newBase;
    const auto& s = side == 0 ? m_currentSecond : m_newSecond;
    QString text;
    if (m_singlePoint)
        text = QStringLiteral("基点坐标：\n\n\tx：%1\n\n\ty：%2\n\n\tz：%3")
                   .arg(f3(b[0]), f3(b[1]), f3(b[2]));
    else
        text =
            QStringLiteral(
                "基点坐标：\n\tx：%1\n\ty：%2\n\tz：%3\n\n第二点坐标：\n\tx：%4\n\ty：%5\n\tz：%6")
                .arg(f3(b[0]), f3(b[1]), f3(b[2]), f3(s[0]), f3(s[1]), f3(s[2]));
    (side == 0 ? m_currentLabel : m_newLabel)->setText(text);
}

// The offset carries the new base onto the current base: x of 10 and 4 gives 6. The scale is the
// ratio of the point distances, so 10 in the current model against 5 in the new one gives 2. The
// rotation is the angle between the two directions in radians, from 0 to pi; its sense comes from
// the axis in placementMatrix.
void ModelPositionDialog::updateValues()
{
    auto offset = sub(m_currentBase, m_newBase);
    double rotation = 0.0, scale = 1.0;
    if (!m_singlePoint) {
        auto u = sub(m_currentSecond, m_currentBase);
        auto v = sub(m_newSecond, m_newBase);
        double lu = len(u), lv = len(v);
        // Coinciding points have no direction and would divide by zero, so rotation 0 and scale 1
        // stay.
        if (lu > 0 && lv > 0) {
            double c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv);
            // Rounding can push the cosine just past 1, for which acos gives NaN; the clamp
            // prevents that.
            rotation = std::acos(std::clamp(c, -1.0, 1.0));
        }
        scale = lu > 0 && lv > 0 ? lu / lv : 1.0;
    }
    const double values[5] = {offset[0], offset[1], offset[2], rotation, scale};
    for (int i = 0; i < 5; ++i)
        m_edits[i]->setText(f3(values[i]));
}

std::array<double, 16> ModelPositionDialog::placementMatrix() const
{
    const double ox = m_edits[0]->text().toDouble();
    const double oy = m_edits[1]->text().toDouble();
    // Ignoring the elevation drops only the vertical offset; the new base then keeps its own
    // height.
    const double oz = m_ignoreZ->isChecked() ? 0.0 : m_edits[2]->text().toDouble();
    const double angle = m_edits[3]->text().toDouble();
    const double scale = m_edits[4]->text().toDouble();
    std::array<double, 3> axis{{0, 0, 1}};
    if (!m_singlePoint) {
        auto u = sub(m_currentSecond, m_currentBase);
        auto v = sub(m_newSecond, m_newBase);
        // The cross product of the new direction with the current one, so a positive angle turns
        // new towards current: from (1,0,0) to (0,1,0) the axis is (0,0,1).
        std::array<double, 3> c{
            {v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2], v[0] * u[1] - v[1] * u[0]}};
        double l = len(c);
        if (l > 0) {
            for (double& x : c)
                x /= l;
            // An axis within 0.001 radians of +Z is taken as exactly Z, so slight height
            // differences between the picks do not tilt the model. Parallel directions give no
            // axis and keep Z too.
            if (std::acos(std::clamp(c[2], -1.0, 1.0)) >= 0.001)
                axis = c;
        }
    }
    // Rotation about axis (Rodrigues), times the uniform scale.
    const double co = std::cos(angle), si = std::sin(angle), t = 1 - co;
    const double x = axis[0], y = axis[1], z = axis[2];
    const double r[3][3] = {{t * x * x + co, t * x * y - si * z, t * x * z + si * y},
                            {t * x * y + si * z, t * y * y + co, t * y * z - si * x},
                            {t * x * z - si * y, t * y * z + si * x, t * z * z + co}};
    std::array<double, 16> m{};
    for (int i = 0; i < 3; ++i) {
        double moved = 0;
        for (int j = 0; j < 3; ++j) {
            m[4 * i + j] = scale * r[i][j];
            moved += scale * r[i][j] * m_newBase[j];
        }
        const double offset[3] = {ox, oy, oz};
        // Turning and scaling happen about the new base, which then moves by the offset. With base
        // x 4, scale 2, no rotation and offset 6, moved is 8 and the translation 4 - 8 + 6 = 2, so
        // the base goes to 2 * 4 + 2 = 10. Translations sit at indices 3, 7 and 11 of the
        // row-ordered matrix.
        m[4 * i + 3] = m_newBase[i] - moved + offset[i];
    }
    m[15] = 1;
    return m;
}

void ModelPositionDialog::apply()
{
    // A value that is no usable number moves nothing: the field is chosen
    // for correction.
    for (QLineEdit* e : m_edits)
        if (!e->hasAcceptableInput()) {
            e->setFocus();
            e->selectAll();
            return;
        }
    // The transform goes out before the zoom, so that with directly connected slots the view turns
    // to the model after it has moved.
    emit transformEntities(placementMatrix());
    emit zoomTo(m_side == 0 ? m_currentExtents : m_newExtents);
}
