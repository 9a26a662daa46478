/*
 * Three small modal dialogs that turn typed text into checked numbers. The altitude and grid
 * dialogs copy their public members into the edits when shown and write them back only on a valid
 * OK, so Cancel leaves the caller's values alone. The explode dialog instead loads its settings
 * from the configuration file when constructed and saves them on OK. An accept() that finds bad
 * input reports it and returns without calling QDialog::accept, which keeps the dialog open.
 */
#include "ViewDialogs.h"

#include "orvista/IniFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The dialog's buttons at its foot, with their texts.
QDialogButtonBox* addButtons(QDialog* dialog, QVBoxLayout* layout, const QString& ok,
                             const QString& cancel)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(cancel);
    // accept is virtual, so connecting the base's pointer still runs each dialog's own checks.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

// A number of an edit; false, with a message over the dialog and the edit
// focused, when it is no number.
bool readNumber(QDialog* dialog, QLineEdit* edit, double& value)
{
    if (orvista::ParseDialogNumber(edit->text().toStdWString(), value))
        return true;
    QMessageBox::critical(dialog, QStringLiteral("错误"), QStringLiteral("请输入一个数字。"));
    edit->setFocus();
    // With the text selected, the user's next typing replaces the refused input.
    edit->selectAll();
    return false;
}

// Fifteen significant digits keep typed decimals readable: 0.1 shows as "0.1", where seventeen
// would show 0.10000000000000001.
QString number(double value) { return QString::number(value, 'g', 15); }

} // namespace

AltitudeDialog::AltitudeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AltitudeDialog"));
    setWindowTitle(QStringLiteral("水平剖切高程"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_edit = new QLineEdit(this);
    form->addRow(QStringLiteral("请输入高程："), m_edit);
    layout->addLayout(form);
    addButtons(this, layout, QStringLiteral("确定"), QStringLiteral("取消"));
}

// Filling the edit here rather than in the constructor lets the caller set altitude after creating
// the dialog.
void AltitudeDialog::showEvent(QShowEvent* e)
{
    m_edit->setText(QString::fromStdWString(orvista::FormatAltitude(altitude)));
    QDialog::showEvent(e);
}

void AltitudeDialog::accept()
{
    // Text that is not a number is refused, never read as 0.
    double value = 0.0;
    if (!readNumber(this, m_edit, value))
        return;
    // The text decides: OK on an unedited field returns the altitude as it was displayed, not with
    // the decimals the display dropped.
    altitude = value;
    QDialog::accept();
}

GridDialog::GridDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GridDialog"));
    setWindowTitle(QStringLiteral("栅格参数"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_length = new QLineEdit(this);
    m_width = new QLineEdit(this);
    form->addRow(QStringLiteral("单元栅格长度(m)："), m_length);
    form->addRow(QStringLiteral("单元栅格宽度(m)："), m_width);
    layout->addLayout(form);
    addButtons(this, layout, QStringLiteral("确定"), QStringLiteral("取消"));
}

void GridDialog::showEvent(QShowEvent* e)
{
    m_length->setText(number(cellLength));
    m_width->setText(number(cellWidth));
    QDialog::showEvent(e);
}

void GridDialog::accept()
{
    // Both numbers go into locals first, so a good length with a bad width changes neither member.
    double length = 0.0, width = 0.0;
    // Length is checked before width, and the first failure ends the check, so the user sees one
    // message at a time with the focus in the edit it concerns.
    for (auto [edit, value] :
         {std::pair<QLineEdit*, double*>{m_length, &length}, {m_width, &width}}) {
        if (!readNumber(this, edit, *value))
            return;
        if (!orvista::GridCellSizeValid(*value)) {
            QMessageBox::critical(this, QStringLiteral("错误"),
                                  QStringLiteral("请输入一个介于 %1 和 %2 之间的数。")
                                      .arg(number(orvista::kGridCellMin))
                                      .arg(number(orvista::kGridCellMax)));
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    cellLength = length;
    cellWidth = width;
    QDialog::accept();
}

ExplodeParamDialog::ExplodeParamDialog(const QString& configFile, QWidget* parent)
    : QDialog(parent),
      m_configFile(configFile)
{
    setObjectName(QStringLiteral("ExplodeParamDialog"));
    setWindowTitle(QStringLiteral("爆炸图参数"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The position in the list is the stored setting, for this box and the mode box alike;
    // reordering the entries would change the meaning of saved files.
    m_base = new QComboBox(this);
    m_base->addItems({QStringLiteral("底面中心点"), QStringLiteral("中心点"),
                      QStringLiteral("顶面中心点"), QStringLiteral("左下角"),
                      QStringLiteral("原点")});
    m_mode = new QComboBox(this);
    m_mode->addItems({QStringLiteral("纵向"), QStringLiteral("径向")});
    m_ratio = new QLineEdit(this);
    form->addRow(QStringLiteral("基点："), m_base);
    form->addRow(QStringLiteral("方式："), m_mode);
    form->addRow(QStringLiteral("位移比例(到基点距离的倍数)："), m_ratio);
    layout->addLayout(form);
    addButtons(this, layout, QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)"));

    orvista::IniFile config;
    config.load(configFile.toStdWString());
    m_settings = orvista::ReadExplodeSettings(config);
    // An index outside the lists selects no item, as the lists would.
    m_base->setCurrentIndex(m_settings.basePoint < m_base->count() ? m_settings.basePoint : -1);
    m_mode->setCurrentIndex(m_settings.mode < m_mode->count() ? m_settings.mode : -1);
    m_ratio->setText(number(m_settings.ratio));
}

void ExplodeParamDialog::accept()
{
    double ratio = 0.0;
    if (!readNumber(this, m_ratio, ratio))
        return;
    if (!orvista::ExplodeRatioValid(ratio)) {
        QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("输入的值应该大于0。"));
        m_ratio->setFocus();
        return;
    }
    // m_settings changes only after the ratio has passed both checks, so settings() keeps the
    // loaded values after a refused OK or a Cancel.
    m_settings.basePoint = m_base->currentIndex();
    m_settings.mode = m_mode->currentIndex();
    // Kept with three decimals, and taken as kept.
    m_settings.ratio = std::round(ratio * 1000.0) / 1000.0;
    // A failed write only warns: the dialog still closes as accepted, and the caller gets the new
    // settings.
    if (!orvista::WriteExplodeSettings(m_configFile.toStdWString(), m_settings))
        QMessageBox::warning(this, QStringLiteral("警告"),
                             QStringLiteral("无法保存爆炸图参数：%1").arg(m_configFile));
    QDialog::accept();
}
