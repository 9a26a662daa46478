/*
 * Implements a search edit with a clear button and a property cell that shows one picture of a
 * folder. The edit only reports the press with its text and leaves the clearing to its owner. In
 * the property, the button runs ChoosePicture, which asks the chooser for a path, copies the
 * picture into the folder and passes the name to SetPictureName; that reads the image, which
 * painting then stretches over the cell.
 */
#include "LibraryControls.h"

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "MaterialBrowserDialog.h"
#include "MaterialCatalogue.h"
#include "vyplat/Paths.h"

namespace Matterel {
namespace {

QString qpath(const std::wstring& s) { return QString::fromStdString(vyplat::toFsPath(s)); }

} // namespace

SearchEdit::SearchEdit(QWidget* parent)
    : QLineEdit(parent),
      m_clear(addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                        QLineEdit::TrailingPosition))
{
    m_clear->setToolTip(QStringLiteral("清除"));
    connect(m_clear, &QAction::triggered, this, [this] { emit searchCleared(text()); });
}

PictureProperty::PictureProperty(const QString& name, const std::wstring& folder, QWidget* parent)
    : QWidget(parent),
      m_name(name),
      m_folder(folder),
      m_value(QString::fromStdWString(folder)),
      m_button(new QToolButton(this))
{
    setObjectName(name);
    m_button->setText(QStringLiteral("…"));
    // The default chooser, until SetPictureChooser replaces it. Cancelling the dialog gives an
    // empty path, which ChoosePicture takes as nothing chosen.
    m_chooser = [this]() {
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), QString(), QStringLiteral("图片 (*.jpg);;所有文件(*.*)"));
        return file.toStdWString();
    };
    connect(m_button, &QToolButton::clicked, this, [this] { ChoosePicture(); });
}

void PictureProperty::SetPictureName(const std::wstring& name)
{
    m_picture = name;
    m_value = QString::fromStdWString(name);
    // Read once here; painting only scales it to the cell.
    m_image = name.empty() ? QImage() : QImage(qpath(m_folder + L"/" + name));
    update();
}

QRect PictureProperty::ValueRect() const
{
    QRect r = rect();
    // QRect's right edge is inclusive: in a 160 x 22 widget the button starts at 138, so the cell
    // ends at 137.
    r.setRight(m_button->geometry().left() - 1);
    return r;
}

bool PictureProperty::ChoosePicture()
{
    const std::wstring chosen = m_chooser ? m_chooser() : std::wstring();
    bool taken = false;
    if (!chosen.empty()) {
        const std::wstring name = GetFileName(chosen);
        // The copy must come first, because SetPictureName reads the file from the folder. If it
        // fails, the old picture stays and no signal is sent.
        if (!name.empty() && CopyPicture(chosen, m_folder + L"/" + name)) {
            SetPictureName(name);
            emit pictureChanged(m_value);
            taken = true;
        }
    }
    update();
    return taken;
}

void PictureProperty::resizeEvent(QResizeEvent* event)
{
    const int side = height();
    m_button->setGeometry(width() - side, 0, side, side);
    QWidget::resizeEvent(event);
}

QSize PictureProperty::sizeHint() const { return QSize(160, 22); }

// The picture stretched over the value cell inside a black frame, or the
// value's text when there is no picture to show.
void PictureProperty::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect cell = ValueRect();
    QImage scaled;
    if (cell.width() > 0 && cell.height() > 0 &&
        ScaleImage(m_image, scaled, cell.height(), cell.width())) {
        painter.drawImage(cell.topLeft(), scaled);
        painter.setPen(Qt::black);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
        // drawn one smaller to stay inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        return;
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(cell.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_value);
}

} // namespace Matterel
