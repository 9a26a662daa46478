// An IFC wall whose opening cannot be cut out is loaded through 模型 > 加载
// as a user loads it: the wall is drawn whole, and the one warning after the
// load names it with the opening that could not be subtracted.
#include "ProgramHarness.h"
#include "OnScreen.h"

#include <QMessageBox>

#include <fstream>

using namespace harness;

TEST_F(ProgramUi, AWallKeptWholeIsNamedInTheWarningAfterTheLoad)
{
    // The opening's body is a single triangle: no closed solid to cut with.
    const std::string path = scratchDir() + "/墙 kept whole.ifc";
    std::ofstream(path, std::ios::binary)
        << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
           "FILE_NAME('w.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
           "#1=IFCPROJECT('proj',$,'P',$,$,$,$,$,$);\n"
           "#20=IFCLOCALPLACEMENT($,#21);\n#21=IFCAXIS2PLACEMENT3D(#22,$,$);\n"
           "#22=IFCCARTESIANPOINT((0.,0.,0.));\n#23=IFCDIRECTION((0.,0.,1.));\n"
           "#24=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);\n"
           "#30=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,4.,0.3);\n"
           "#31=IFCEXTRUDEDAREASOLID(#30,#21,#23,3.);\n"
           "#32=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#31));\n"
           "#33=IFCPRODUCTDEFINITIONSHAPE($,$,(#32));\n"
           "#40=IFCCARTESIANPOINTLIST3D(((0.,-1.,1.),(1.,-1.,1.),(0.,1.,2.)),$);\n"
           "#41=IFCTRIANGULATEDFACESET(#40,$,$,((1,2,3)),$);\n"
           "#42=IFCSHAPEREPRESENTATION(#24,'Body','Tessellation',(#41));\n"
           "#43=IFCPRODUCTDEFINITIONSHAPE($,$,(#42));\n"
           "#50=IFCWALL('wall-guid',$,'Holed wall',$,$,#20,#33,$,$);\n"
           "#51=IFCOPENINGELEMENT('hole-guid',$,'Hole',$,$,#20,#43,$,$);\n"
           "#52=IFCRELVOIDSELEMENT('v1',$,$,$,#50,#51);\n"
           "ENDSEC;\nEND-ISO-10303-21;\n";
    MainFrame* frame = s_app->mainFrame();
    frame->runCommand("file.close");

    // The load dialog is answered with the file; the warning box that comes
    // after the load is read, kept as a picture and closed with its button.
    QStringList texts, captions;
    bool answered = false;
    QTimer timer;
    timer.setInterval(40);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                texts << box->text();
                captions << box->windowTitle();
                QApplication::processEvents();
                onscreen::keep(onscreen::grabScreen(), QStringLiteral("ifc-kept-whole.png"));
                EXPECT_GT(onscreen::shownShare(box), 0.9);
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->reject();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || dialog->objectName() != QStringLiteral("LoadDialog") || answered)
                continue;
            if (clock.elapsed() > 30000) {
                dialog->reject();
                continue;
            }
            dialog->setDirectory(QFileInfo(QString::fromStdString(path)).absolutePath());
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(QFileInfo(QString::fromStdString(path)).fileName());
            if (dialog->selectedFiles() == QStringList{QString::fromStdString(path)}) {
                answered = true;
                static_cast<QDialog*>(dialog)->accept();
            }
        }
    });
    timer.start();
    s_app->setMessageBoxesShown(true);
    QAction* load = frame->action("model.load");
    ASSERT_NE(load, nullptr);
    load->trigger();
    s_app->setMessageBoxesShown(false);
    timer.stop();
    ASSERT_TRUE(answered);

    // The wall is loaded whole and drawn.
    ASSERT_EQ(model().count(), 1u);
    s_app->command(QStringLiteral("operView front"));
    frame->view()->zoomAll();
    const QImage view = grabView();
    onscreen::keep(view, QStringLiteral("ifc-kept-whole-view.png"));
    const int drawn =
        onscreen::countPixels(view, 3, [](QRgb c) { return (c & 0xFFFFFF) != 0x333333u; });
    EXPECT_GT(drawn, view.width() * view.height() / 9 / 10);
    EXPECT_NE(view.pixel(view.width() / 2, view.height() / 2) & 0xFFFFFF, 0x333333u);

    // One warning names the wall, why it is whole, and nothing else.
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(captions[0], QStringLiteral("警告"));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("以下 1 个构件"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("IFCWALL #50 wall-guid \"Holed wall\"")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("opening #51 could not be subtracted")))
        << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("#51 hole-guid"))) << texts[0].toStdString();
}
