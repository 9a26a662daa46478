// The light editor's window over its controller.
#include "LightEditDialog.h"

#include "QnGsManager.h"
#include "QnGsView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace formwellui {

namespace {

using C = LightEditController;

// Builds a grid of read-only values with arrow buttons for three lights and turns clicks into
// controller calls. The constructor walks kRows and stores one line edit per light and field in
// m_values, through which showValues() refreshes the whole grid after an arrow or reset click. A
// chosen light type goes straight to the controller, since its box already shows it. A typed step
// takes effect only through applyStep(), called by its own button and by OK.
struct RowLabel {
    const char* text;
    const char* range;
    int first;
    int count;
};

// The rows: X, Y, Z, V, H, then the colours and the spot values.
const RowLabel kRows[] = {
    {"X:", "", C::kX, 1},
    {"Y:", "", C::kY, 1},
    {"Z:", "", C::kZ, 1},
    {"V:", "", C::kV, 1},
    {"H:", "", C::kH, 1},
    {"D漫反射", "(0.0~1.0)", C::kDiffuseR, 3},
    {"A环境光", "(0.0~1.0)", C::kAmbientR, 3},
    {"S镜面光", "(0.0~1.0)", C::kSpecularR, 3},
    {"聚光灯dir", "(-1.0~1.0)", C::kDirX, 3},
    {"SpotCutOff", "(0.0~360.0)", C::kCutOff, 1},
    {"SpotExponent", "(0.0~360.0)", C::kExponent, 1},
};

// Indexed by the controller's Light values, so the order has to match that enum.
const char* const kHeadings[3] = {"主光源", "补光源", "背光源"};

// The C locale gives a decimal point in any system language, matching the parse in applyStep().
// Ten digits hide rounding noise: 0.1 + 0.2 shows as 0.3.
QString number(double value) { return QLocale::c().toString(value, 'g', 10); }

} // namespace

LightEditDialog::LightEditDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("EditDialog"));
    setObjectName(QStringLiteral("LightEditDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    for (int light = 0; light < 3; ++light) {
        auto* heading = new QLabel(QString::fromUtf8(kHeadings[light]), this);
        // Each light spans two columns: 1 and 2, 3 and 4, 5 and 6. Column 0 is left for the labels
        // and column 7 for the ranges.
        grid->addWidget(heading, 0, 1 + light * 2, 1, 2);
    }
    auto* reset = new QPushButton(QStringLiteral("重置"), this);
    reset->setObjectName(QStringLiteral("reset"));
    grid->addWidget(reset, 0, 0);
    int row = 1;
    // The counts add up to 5 + 4 * 3 + 2 = 19, which is kFieldCount. Every slot of m_values must
    // be filled here, because showValues() uses them all without a null test.
    for (const RowLabel& label : kRows) {
        // The grid row runs on across the labels while k starts again for each one.
        for (int k = 0; k < label.count; ++k, ++row) {
            const int field = label.first + k;
            static const char* const parts[3] = {"R", "G", "B"};
            QString text = QString::fromUtf8(label.text);
            // Groups of three get a suffix per row: X, Y, Z for the direction, R, G, B for the
            // colours. For k = 1 these are Y and G.
            if (label.count == 3)
                text += QStringLiteral(" ") + (field >= C::kDirX && field <= C::kDirZ
                                                   ? QString(QChar(u'X' + k))
                                                   : QString::fromLatin1(parts[k]));
            grid->addWidget(new QLabel(text, this), row, 0);
            for (int light = 0; light < 3; ++light) {
                auto* value = new QLineEdit(this);
                value->setReadOnly(true);
                value->setEnabled(false);
                // The name carries light and field, so value_0_3 is V of the main light.
                value->setObjectName(QStringLiteral("value_%1_%2").arg(light).arg(field));
                m_values[light][field] = value;
                auto* up = new QToolButton(this);
                up->setArrowType(Qt::UpArrow);
                up->setObjectName(QStringLiteral("up_%1_%2").arg(light).arg(field));
                auto* down = new QToolButton(this);
                down->setArrowType(Qt::DownArrow);
                down->setObjectName(QStringLiteral("down_%1_%2").arg(light).arg(field));
                auto* cell = new QHBoxLayout;
                cell->addWidget(value);
                cell->addWidget(up);
                cell->addWidget(down);
                grid->addLayout(cell, row, 1 + light * 2, 1, 2);
                // Typed copies for the lambdas to capture by value; the loop variables are gone
                // when a click arrives.
                const auto which = static_cast<C::Light>(light);
                const auto f = static_cast<C::Field>(field);
                // The up arrow is the control's delta -1, the down arrow +1.
                connect(up, &QToolButton::clicked, this, [this, which, f] {
                    m_controller.stepField(which, f, -1);
                    showValues();
                });
                connect(down, &QToolButton::clicked, this, [this, which, f] {
                    m_controller.stepField(which, f, 1);
                    showValues();
                });
            }
            // The range stands once per group, beside its first row, and is left out when empty.
            if (k == 0 && *label.range)
                grid->addWidget(new QLabel(QString::fromUtf8(label.range), this), row, 7);
        }
    }

    auto* bottom = new QHBoxLayout;
    m_step = new QLineEdit(number(m_controller.step()), this);
    m_step->setObjectName(QStringLiteral("step"));
    auto* validator = new QDoubleValidator(this);
    // The same locale as in applyStep(), so both agree on what the decimal point is.
    validator->setLocale(QLocale::c());
    m_step->setValidator(validator);
    auto* applyStepButton = new QPushButton(QStringLiteral("步长应用"), this);
    applyStepButton->setObjectName(QStringLiteral("applyStep"));
    connect(applyStepButton, &QPushButton::clicked, this, [this] { applyStep(); });
    bottom->addWidget(m_step);
    bottom->addWidget(applyStepButton);
    for (int light = 0; light < 3; ++light) {
        bottom->addWidget(new QLabel(QStringLiteral("灯光类型"), this));
        auto* types = new QComboBox(this);
        types->setObjectName(QStringLiteral("type_%1").arg(light));
        types->addItems(
            {QStringLiteral("平行光源"), QStringLiteral("聚光灯"), QStringLiteral("点光源")});
        // The stored type is used as the list index, so the items must stay in the order parallel,
        // spot, point.
        types->setCurrentIndex(m_controller.values(static_cast<C::Light>(light)).type);
        m_types[light] = types;
        bottom->addWidget(types);
        // activated comes only from a user's choice, so setting the index above writes nothing to
        // the lights.
        connect(types, QOverload<int>::of(&QComboBox::activated), this, [this, light](int index) {
            m_controller.setType(static_cast<C::Light>(light), index);
        });
    }
    layout->addLayout(bottom);
    connect(reset, &QPushButton::clicked, this, [this] {
        // Without a view there is no up vector, and the main light stays where it is.
        if (QnGsView* view = vygsGetGsView(0)) {
            const QnGeVector up = view->upVector();
            m_controller.resetMain(up.x, up.y, up.z);
        }
        showValues();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyStep();
        accept();
    });
    // Only closes the window; the lights were already written at each click.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    showValues();
}

void LightEditDialog::showValues()
{
    for (int light = 0; light < 3; ++light)
        for (int field = 0; field < C::kFieldCount; ++field)
            m_values[light][field]->setText(
                number(m_controller.values(static_cast<C::Light>(light)).field[field]));
}

void LightEditDialog::applyStep()
{
    // A text that is no number leaves the step as it was.
    bool ok = false;
    // The validator lets unfinished text such as a lone minus sign stand in the box, so the parse
    // is checked again; on failure the current step is shown once more.
    const double step = QLocale::c().toDouble(m_step->text(), &ok);
    if (ok)
        m_controller.setStep(step);
    else
        m_step->setText(number(m_controller.step()));
}

void openLightEditor()
{
    // Widgets need a QApplication. The cast gives null both without any application and with a
    // plain QCoreApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Made on the heap because show() returns at once; closing the window deletes it through the
    // attribute below.
    auto* dialog = new LightEditDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace formwellui
