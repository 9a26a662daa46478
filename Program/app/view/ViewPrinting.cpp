/*
 * Turns a still image of the 3D view into one printed page. A command grabs the image first, then
 * builds a printer whose orientation follows that image, and hands both to paintFitted, which does
 * the drawing. The preview reaches paintFitted through a signal rather than by a direct call.
 * Because the image is taken before a dialog opens, later changes in the view do not reach the
 * page.
 */
#include "ViewPrinting.h"

#include "ModelView.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace viewprint {

namespace {

// The view's picture now: the frame it shows, drawn anew.
QImage viewPicture(ModelView* view)
{
    return view ? view->grabFramebuffer().convertToFormat(QImage::Format_RGB32) : QImage();
}

} // namespace

void preparePrinter(QPrinter& printer, const QImage& picture)
{
    printer.setDocName(QStringLiteral("岫衡BIM汇景浏览器"));
    // A square picture gives a portrait page, since only a strictly wider one turns it. This has
    // to be settled before painting begins, because paintFitted takes its area from the page.
    printer.setPageOrientation(picture.width() > picture.height() ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
}

bool paintFitted(QPrinter& printer, const QImage& picture)
{
    if (picture.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's window is the page's printable area.
    const QRect area = painter.viewport();
    // A 2000x1000 picture in a 5000x7000 area grows to 5000x2500; the target then starts at x 0
    // and y (7000 - 2500) / 2 = 2250.
    const QSize size = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - size.width()) / 2,
                       area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    return painter.end();
}

Outcome printWithDialog(ModelView* view, QWidget* parent)
{
    const QImage picture = viewPicture(view);
    if (picture.isNull())
        return Outcome::Failed;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, picture);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setWindowTitle(QStringLiteral("打印"));
    // There is only one page, so a page range would mean nothing.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return Outcome::Cancelled;
    return paintFitted(printer, picture) ? Outcome::Printed : Outcome::Failed;
}

Outcome printQuick(ModelView* view, QWidget* parent)
{
    // The dialog route grabs its own picture, so this test comes before the grab.
    if (QPrinterInfo::defaultPrinter().isNull())
        return printWithDialog(view, parent);
    const QImage picture = viewPicture(view);
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    preparePrinter(printer, picture);
    // A null view needs no test of its own: paintFitted refuses the null picture and the outcome
    // is Failed.
    return paintFitted(printer, picture) ? Outcome::Printed : Outcome::Failed;
}

void preview(ModelView* view, QWidget* parent)
{
    const QImage picture = viewPicture(view);
    if (picture.isNull())
        return;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, picture);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // The preview may ask for the page repeatedly, and each time the same picture is painted.
    // Capturing it by reference holds because exec() below blocks while the picture is in scope.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&picture](QPrinter* p) { paintFitted(*p, picture); });
    dialog.exec();
}

} // namespace viewprint
