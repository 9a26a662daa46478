#include "ProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_file = new QLabel;
    m_file->setObjectName(QStringLiteral("file"));
    m_file->hide();
    layout->addWidget(m_file);
    m_text = new QLabel(QStringLiteral("正在准备..."));
    m_bar = new QProgressBar;
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setVisible(false); // the user cannot close the window
    setFixedSize(480, 120);
}

void ProgressDialog::setText(const QString& text) { m_text->setText(text); }

void ProgressDialog::setFileName(const QString& name)
{
    m_fileName = name;
    // A long name keeps its start and its end.
    m_file->setText(m_file->fontMetrics().elidedText(name, Qt::ElideMiddle, width() - 40));
    m_file->setToolTip(name);
    m_file->setVisible(!name.isEmpty());
}

QString ProgressDialog::text() const { return m_text->text(); }

void ProgressDialog::setMarquee(bool on)
{
    m_marquee = on;
    if (on)
        m_bar->setRange(0, 0); // a running bar
    else
        m_bar->setRange(0, 100);
}

void ProgressDialog::setRange(int min, int max)
{
    m_marquee = false;
    m_bar->setRange(min, std::max(min, max));
}

void ProgressDialog::setValue(int value)
{
    m_bar->setValue(std::clamp(value, m_bar->minimum(), m_bar->maximum()));
}
