// The view's picture printed as a user prints it: Ctrl+P and the print
// dialog set to print to a PDF file, quick print (which asks where to print
// when no printer is set up), and the print preview from the file menu. The
// page is read back by the PDF renderer of poppler and holds the view's
// picture, fitted to the page and centred.
#include "ProgramHarness.h"
#include "OnScreen.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace harness;

namespace {

// The first page of a PDF file as poppler renders it.
QImage renderedPage(const QString& pdf)
{
    const std::string stem = scratchDir() + "/page";
    if (run({PDFTOPPM_EXE, "-r", "40", "-png", "-singlefile", "-f", "1", "-l", "1",
             pdf.toStdString(), stem}) != 0)
        return QImage();
    return QImage(QString::fromStdString(stem + ".png")).convertToFormat(QImage::Format_RGB32);
}

// The pages of a PDF file (each page object has the type /Page).
int pageCount(const QString& pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    return int(bytes.count("/Type /Page") - bytes.count("/Type /Pages"));
}

bool isPaper(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }

// The box of what is printed on the page (all that is not white paper).
QRect printedBox(const QImage& page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!isPaper(page.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The mean difference of the colour channels between the printed picture
// and the view's picture scaled to the same size.
double meanDifference(const QImage& printed, const QImage& view)
{
    const QImage scaled =
        view.scaled(printed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    for (int y = 2; y + 2 < printed.height(); y += 2)
        for (int x = 2; x + 2 < printed.width(); x += 2) {
            const QRgb a = printed.pixel(x, y), b = scaled.pixel(x, y);
            sum += (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b))) /
                   3.0;
            ++n;
        }
    return n ? sum / n : 255;
}

} // namespace

class Printing : public ProgramUi {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
        s_app->command(QStringLiteral("operView top"));
        frame()->view()->zoomAll();
        expectModelAtCentre(grabView(), "the model to print");
    }
    static MainFrame* frame() { return s_app->mainFrame(); }

    // Runs `work` while the print dialog that comes up is set to print to
    // that PDF file and its print button is clicked.
    static bool printingToPdf(const QString& pdf, const std::function<void()>& work)
    {
        bool answered = false;
        QTimer timer;
        timer.setInterval(40);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || answered)
                return;
            if (clock.elapsed() > 30000) {
                dialog->reject();
                return;
            }
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            if (!printers || !file || !buttons)
                return;
            // The user picks printing to a PDF file and names it.
            for (int i = 0; i < printers->count(); ++i)
                if (printers->itemText(i).contains(QStringLiteral("PDF")))
                    printers->setCurrentIndex(i);
            file->setText(pdf);
            onscreen::keep(dialog->grab().toImage(), QStringLiteral("print-dialog.png"));
            answered = true;
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        timer.start();
        work();
        timer.stop();
        onscreen::settle(100);
        return answered;
    }

    // An item of the application button's menu, chosen with the mouse.
    static void chooseFromFileMenu(const char* name)
    {
        auto* fileButton =
            qobject_cast<QToolButton*>(frame()->ribbon()->cornerWidget(Qt::TopLeftCorner));
        ASSERT_NE(fileButton, nullptr);
        ASSERT_NE(frame()->action(name), nullptr) << name;
        onscreen::chooseFromMenu(fileButton, frame()->action(name));
    }

    // The page of the PDF holds the view's picture, fitted to the page and
    // centred.
    static void expectPageHoldsTheView(const QString& pdf, const QImage& view, const char* what)
    {
        ASSERT_TRUE(QFileInfo::exists(pdf)) << what;
        EXPECT_EQ(pageCount(pdf), 1) << what;
        const QImage page = renderedPage(pdf);
        ASSERT_FALSE(page.isNull()) << what << ": poppler could not render the page";
        onscreen::keep(page, QStringLiteral("%1-page.png").arg(QLatin1String(what)));
        // The page turned as the view's picture is.
        EXPECT_EQ(page.width() > page.height(), view.width() > view.height()) << what;
        const QRect box = printedBox(page);
        ASSERT_FALSE(box.isEmpty()) << what << ": the page is blank";
        // Fitted: the picture takes the page's width or height but for its
        // margins, and keeps the view's proportions; centred.
        EXPECT_TRUE(box.width() > 0.8 * page.width() || box.height() > 0.8 * page.height())
            << what << ": " << box.width() << "x" << box.height() << " on " << page.width() << "x"
            << page.height();
        EXPECT_NEAR(double(box.width()) / box.height(), double(view.width()) / view.height(), 0.03)
            << what;
        EXPECT_LE(std::abs(box.left() - (page.width() - 1 - box.right())), 2) << what;
        EXPECT_LE(std::abs(box.top() - (page.height() - 1 - box.bottom())), 2) << what;
        // It is the view's picture: the model's colour where the view has it.
        const QImage printed = page.copy(box);
        EXPECT_LT(meanDifference(printed, view), 12.0) << what;
        int modelPixels = 0;
        for (int y = 0; y < printed.height(); ++y)
            for (int x = 0; x < printed.width(); ++x)
                modelPixels += isModelColour(printed.pixel(x, y));
        EXPECT_GT(modelPixels, printed.width() * printed.height() / 20) << what;
    }
};

TEST_F(Printing, CtrlPPrintsTheViewsPictureFittedToThePage)
{
    const QImage view = grabView();
    const QString pdf = QString::fromStdString(scratchDir()) + QStringLiteral("/视图.pdf");
    frame()->activateWindow();
    QApplication::setActiveWindow(frame());
    const bool answered =
        printingToPdf(pdf, [] { QTest::keyClick(frame(), Qt::Key_P, Qt::ControlModifier); });
    ASSERT_TRUE(answered) << "Ctrl+P brought up no print dialog";
    expectPageHoldsTheView(pdf, view, "print");
    EXPECT_EQ(frame()->progress().statusText(), QStringLiteral("视图已打印"));
}

TEST_F(Printing, QuickPrintWithoutAPrinterAsksWhereToPrint)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is set up here: quick print would print on it";
    const QImage view = grabView();
    const QString pdf = QString::fromStdString(scratchDir()) + QStringLiteral("/quick.pdf");
    const bool answered = printingToPdf(pdf, [] { chooseFromFileMenu("file.printQuick"); });
    ASSERT_TRUE(answered) << "quick print without a printer asked nothing";
    expectPageHoldsTheView(pdf, view, "quick");
}

TEST_F(Printing, ThePreviewShowsThePageWithTheViewsPicture)
{
    bool seen = false;
    int modelPixels = 0, pagePixels = 0;
    QTimer timer;
    timer.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || clock.elapsed() < 800)
            return;
        timer.stop();
        seen = true;
        onscreen::settle(300);
        const QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        onscreen::keep(shot, QStringLiteral("print-preview.png"));
        EXPECT_GT(onscreen::shownShare(dialog), 0.9);
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) {
                modelPixels += isModelColour(shot.pixel(x, y));
                pagePixels += isPaper(shot.pixel(x, y));
            }
        dialog->reject();
    });
    timer.start();
    chooseFromFileMenu("file.printPreview");
    timer.stop();
    ASSERT_TRUE(seen) << "no print preview came up";
    // The preview shows a page (white paper) with the model on it.
    EXPECT_GT(pagePixels, 500);
    EXPECT_GT(modelPixels, 200);
}
