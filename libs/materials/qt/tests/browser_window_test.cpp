// The material browser as a user meets it: filtering, adding pictures,
// the duplicate question, the preview and OK without a choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "../../tests/test_files.h"
#include "LibraryControls.h"
#include "MaterialBrowserDialog.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

using namespace Matterel;

// Shared with the other window tests of this program.
QApplication* application()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast this call.
    static int argc = 1;
    static char name[] = "matterel_browser_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        // The platform is chosen while QApplication is constructed, so the variable has to be set
        // before that.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Created once and not deleted here, as later tests in the same process use it through
        // qApp.
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(qApp);
}

namespace {

QString fs(const std::wstring& p) { return QString::fromStdString(vyplat::toFsPath(p)); }

// An ASSERT inside a helper leaves only the helper, so a failed save marks the test as failed but
// the test itself goes on.
void savePicture(const std::wstring& path, QColor colour, int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(fs(path), "JPG"));
}

// With VY_SCREENSHOT_DIR set, the window is also saved there as a picture.
void screenshot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("VY_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

QStringList column(QTableWidget* list, int c)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << list->item(r, c)->text();
    return out;
}

// Triggers the entry with this text as a user's click would, and records a failure if the menu has
// none.
void chooseFromMenu(QToolButton* button, const QString& text)
{
    for (QAction* a : button->menu()->actions())
        if (a->text() == text) {
            // The loop must end after the trigger: choosing a category makes the dialog delete
            // this menu together with the actions being walked.
            a->trigger();
            return;
        }
    ADD_FAILURE() << text.toStdString();
}

} // namespace

// Checks the stretch and the failure case of ScaleImage. Keeping the proportions would turn 400 by
// 100 into 128 by 32, so a red pixel in row 127 shows that the square was filled.
TEST(MatterelScale, StretchesToTheGivenSize)
{
    application();
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QImage target;
    ASSERT_EQ(ScaleImage(wide, target, 128, 128), 1);
    EXPECT_EQ(target.size(), QSize(128, 128));
    EXPECT_EQ(QColor(target.pixel(64, 127)), QColor(Qt::red)); // filled to the bottom edge
    // The 1 by 1 image stands for a target already in use, which a failed call must leave alone.
    QImage untouched(1, 1, QImage::Format_RGB32);
    EXPECT_EQ(ScaleImage(QImage(), untouched, 128, 128), 0);
    EXPECT_EQ(untouched.size(), QSize(1, 1));
}

// Runs one dialog through a whole session on a library in a temporary folder. The steps build on
// each other: later row counts, questions and icons depend on the pictures added before.
TEST(MatterelBrowserWindow, FiltersAddsAndAsksLikeTheUserExpects)
{
    application();
    const std::wstring dir = vyplat::makeUniqueFolder(vyplat::tempFolder() + L"matwindow-");
    ASSERT_FALSE(dir.empty());
    const std::wstring root = dir + L"/Materials/";
    for (const wchar_t* sub : {L"2.0", L"Photo/1/Mats", L"Textures/1/Mats"})
        ASSERT_TRUE(vyplat::makeFolderPath(root + sub));
    // Three materials are listed but just oak.jpg is written below, so the other two serve as the
    // cases with a missing photo.
    testfiles::write(root + L"2.0/QnPhysicalMaterial.json",
                     vyplat::wideToAnsi(L"{ \"K1\" : { \"ID\" : \"K1\", \"名称\" : "
                                        L"\"通用.木材.橡木\", \"贴图\" : \"oak.jpg\" },"
                                        L"  \"K2\" : { \"ID\" : \"K2\", \"名称\" : "
                                        L"\"通用.石材.花岗岩\", \"贴图\" : \"granite.jpg\" },"
                                        L"  \"K3\" : { \"ID\" : \"K3\", \"名称\" : "
                                        L"\"地质.岩石.砂岩\", \"贴图\" : \"sand.jpg\" } }"));
    savePicture(root + L"Photo/1/Mats/oak.jpg", QColor(200, 120, 40));
    MaterialCatalogue catalogue(root);
    ASSERT_EQ(catalogue.Load(), CatalogueStatus::eOk);
    MaterialBrowser browser(catalogue);
    MaterialBrowserDialog dialog(browser);
    int asked = 0;
    bool answer = false;
    // Replaces the message box, which would block the test. The answer stays false, so a duplicate
    // is counted as asked about but not overwritten.
    dialog.SetQuestion([&](const std::wstring& text, const std::wstring&) {
        ++asked;
        EXPECT_EQ(text, L"发现1个重名文件，点击‘是’降覆盖这些文件，点击‘否’忽略这些文件。");
        return answer;
    });
    QStringList warnings;
    dialog.SetWarning([&](const QString& text, const QString&) { warnings << text; });
    dialog.show();
    // The isVisible checks below hold for child widgets only once the window itself is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(column(dialog.List(), 1), (QStringList{"橡木", "花岗岩", "砂岩"}));
    // The first row is shown: its name and picture in the preview.
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("通用.木材.橡木"));
    const QImage preview = dialog.Preview()->pixmap().toImage();
    ASSERT_EQ(preview.size(), QSize(128, 128));
    // JPEG changes colours slightly, so the red value of 200 is compared with a tolerance of 12.
    EXPECT_NEAR(QColor(preview.pixel(64, 64)).red(), 200, 12);
    // Its photo is a property showing the picture; it has no texture, so
    // that property is not there.
    EXPECT_TRUE(dialog.PictureField()->isVisible());
    EXPECT_FALSE(dialog.PictureField()->isEnabled());
    EXPECT_EQ(dialog.PictureField()->PictureName(), L"oak.jpg");
    EXPECT_FALSE(dialog.TextureField()->isVisible());
    {
        const QImage cell = dialog.PictureField()->grab().toImage();
        const QRect value = dialog.PictureField()->ValueRect();
        // The centre shows the picture's colour, while the corner belongs to the black frame drawn
        // around it.
        EXPECT_NEAR(QColor(cell.pixel(value.center())).red(), 200, 12);
        EXPECT_EQ(QColor(cell.pixel(value.topLeft())), QColor(Qt::black));
    }

    chooseFromMenu(dialog.CategoryButton(), QStringLiteral("通用"));
    EXPECT_EQ(column(dialog.List(), 1), (QStringList{"橡木", "花岗岩"}));
    chooseFromMenu(dialog.SubcategoryButton(), QStringLiteral("石材"));
    EXPECT_EQ(column(dialog.List(), 1), QStringList{"花岗岩"});
    // Choosing the entry for all categories also resets the subcategory, so the search that
    // follows runs over all three materials.
    chooseFromMenu(dialog.CategoryButton(), QStringLiteral("<所有>"));
    dialog.SearchEdit()->setText(QStringLiteral("岩"));
    // The search looks at the full name. The character occurs in 花岗岩 and in 地质.岩石.砂岩, but nowhere
    // in 通用.木材.橡木.
    EXPECT_EQ(column(dialog.List(), 1), (QStringList{"花岗岩", "砂岩"}));
    // The search edit's button empties the search.
    QString reported;
    QObject::connect(dialog.SearchEdit(), &SearchEdit::searchCleared,
                     [&](const QString& text) { reported = text; });
    dialog.SearchEdit()->ClearAction()->trigger();
    // The signal carries the text as it was before clearing, while the edit itself is already
    // empty by the next check.
    EXPECT_EQ(reported, QStringLiteral("岩"));
    EXPECT_TRUE(dialog.SearchEdit()->text().isEmpty());
    EXPECT_EQ(dialog.List()->rowCount(), 3);
    // A material whose photo is missing shows no photo property.
    dialog.ShowRow(1);
    EXPECT_FALSE(dialog.PictureField()->isVisible());
    dialog.ShowRow(0);

    // plain.jpg goes in as 通用.自定义.plain; a second time it is asked about.
    savePicture(dir + L"/plain.jpg", Qt::green);
    dialog.AddPictures({dir + L"/plain.jpg"});
    Json::Value m;
    ASSERT_TRUE(catalogue.FindByName(vyplat::wideToUtf8(L"通用.自定义.plain"), m));
    EXPECT_FALSE(QImage(fs(root + L"Photo/1/Mats/通用.自定义.plain.jpg")).isNull());
    EXPECT_EQ(asked, 0);
    // The name plain has no category of its own and no category is chosen, so the defaults are put
    // in front and a fourth row appears.
    EXPECT_EQ(dialog.List()->rowCount(), 4);
    // The first call left a file at the destination, so this one takes the duplicate path and asks
    // once.
    dialog.AddPictures({dir + L"/plain.jpg"});
    EXPECT_EQ(asked, 1);

    // The icon view shows photos, or after the switch the textures made
    // from them; a material without a texture shows no picture.
    savePicture(root + L"Textures/1/Mats/oak-T.jpg", QColor(30, 60, 220));
    // Gives three distinct answers: the centre colour, an invalid colour for a row without an
    // icon, and magenta for a row that is not there. A missing row therefore cannot pass as a
    // missing picture.
    auto iconColour = [&](const QString& text) {
        for (int i = 0; i < dialog.Icons()->count(); ++i)
            if (dialog.Icons()->item(i)->text() == text) {
                const QImage icon = dialog.Icons()->item(i)->icon().pixmap(96, 96).toImage();
                return icon.isNull() ? QColor() : QColor(icon.pixel(48, 48));
            }
        return QColor(Qt::magenta);
    };
    dialog.SetViewStyle(1);
    EXPECT_TRUE(dialog.Icons()->isVisible());
    EXPECT_NEAR(iconColour(QStringLiteral("橡木")).red(), 200, 12);
    // The texture was written after the list was first filled. The switch clears the cached
    // thumbnails and reads the texture from disk.
    dialog.SetImageType(1);
    EXPECT_NEAR(iconColour(QStringLiteral("橡木")).blue(), 220, 12);
    EXPECT_FALSE(iconColour(QStringLiteral("花岗岩")).isValid());
    dialog.SetImageType(0);
    dialog.SetViewStyle(0);
    // Four, not five: the refused duplicate did not add another material.
    EXPECT_EQ(catalogue.Materials().size(), 4u);
    screenshot(&dialog, "material-browser.png");

    // OK without a chosen row warns and stays open.
    dialog.List()->clearSelection();
    dialog.accept();
    EXPECT_EQ(warnings, QStringList{"请选择一个有效的材质项"});
    EXPECT_TRUE(dialog.isVisible());
    // The row is looked up by name, so the test does not depend on where the added material was
    // sorted in.
    const int granite = column(dialog.List(), 1).indexOf(QStringLiteral("花岗岩"));
    ASSERT_GE(granite, 0);
    // A real click is needed, since the dialog listens to cellClicked and selecting the row in
    // code would not emit it.
    QTest::mouseClick(dialog.List()->viewport(), Qt::LeftButton, {},
                      dialog.List()->visualItemRect(dialog.List()->item(granite, 1)).center());
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Result()["ID"].asString(), "K2");
    vyplat::removeFolderTree(dir);
}
