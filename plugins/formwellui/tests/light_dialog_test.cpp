// The light editor's window under a display: EDITLIGHT opens it over the
// three lights; its arrows, step, types and reset reach the lights, and the
// inverse steps bring a light's frame back.
#include "DbHostApplicationServices.h"
#include "LightEditDialog.h"
#include "OrvTesting.h"
#include "PluginTesting.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyEdCommand.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VySpLights.h"
#include "vyplat/Text.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

// Built on the first call and never deleted. Qt keeps references to argc and argv for as long as
// the application object lives, so both are static rather than locals.
QApplication* application()
{
    static int argc = 1;
    static char name[] = "FormwellUIDialogTests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// The command that opens the dialog is run by name, so its window is looked for among the
// application's top-level widgets. Hidden ones are passed over, so a dialog that was closed
// earlier is not returned.
formwellui::LightEditDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<formwellui::LightEditDialog*>(w))
            if (d->isVisible())
                return d;
    return nullptr;
}

// A missing widget is reported by its name, but the expectation does not stop the test and null is
// still returned.
template <class T> T* child(QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

class LightDialogTest : public ::testing::Test {
protected:
    // Runs once for the suite: the application must exist before any widget, and the modules must
    // be loaded before their commands are run.
    static void SetUpTestSuite()
    {
        application();
        plugintest::startRegistry();
        ASSERT_TRUE(plugintest::loadModuleList("Formwell.dll\nFormwellUI.dll\n"));
    }
    void SetUp() override
    {
        previous = vydbSetDocumentLink(&orvtest::sharedDocument());
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
    }
    // Undoes SetUp in reverse. The working database is cleared before the delete so that the
    // services are not left pointing at a freed object.
    void TearDown() override
    {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        vydbSetDocumentLink(previous);
    }
    VyDbDatabase* db = nullptr;
    VyDbDocumentLink* previous = nullptr;
};

TEST_F(LightDialogTest, ArrowsStepTypesAndInverseStepsReachTheThreeLights)
{
    auto* box = new TestEntity;
    box->hasBox = true;
    box->box.set(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1));
    ASSERT_EQ(db->addWqDbEntity(box), Ncad::eOk);
    box->close();
    vyedCommand(L"ADDTHREELIGHT");
    auto* main = VySpLight::cast(db->getMainLight().objectPtr());
    auto* supp = VySpLight::cast(db->getSuppLight().objectPtr());
    auto* back = VySpLight::cast(db->getBackLight().objectPtr());
    ASSERT_TRUE(main && supp && back);

    vyedCommand(L"EDITLIGHT");
    formwellui::LightEditDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("EditDialog"));
    // Widget names end in the light (0 main, 1 supplementary, 2 back) and then the value's index.
    EXPECT_EQ(child<QLineEdit>(dialog, "value_0_2")->text(), QStringLiteral("2"));
    EXPECT_FALSE(child<QLineEdit>(dialog, "value_0_2")->isEnabled());

    // One click on the main light's x: +100, every light written again.
    const int before = dialog->controller().applyCount();
    // The step at opening is 100, so x goes from 0 to 100; the stored position and the placement
    // matrix must both follow.
    QTest::mouseClick(child<QToolButton>(dialog, "up_0_0"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(main->GetPosition().x, 100);
    EXPECT_DOUBLE_EQ(main->GetVyDbShapeMartix().translation().x, 100);
    // The count goes up once per click, not once per light written.
    EXPECT_EQ(dialog->controller().applyCount(), before + 1);
    EXPECT_EQ(child<QLineEdit>(dialog, "value_0_0")->text(), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(back->GetVyDbShapeMartix().translation().y, 2);

    // A new step, then a colour click below 0.3.
    QLineEdit* step = child<QLineEdit>(dialog, "step");
    // Typing alone does not change the step; the button takes it over.
    step->setText(QStringLiteral("0.05"));
    QTest::mouseClick(child<QPushButton>(dialog, "applyStep"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(dialog, "down_1_5"), Qt::LeftButton);
    // 0.3 less one step of 0.05.
    EXPECT_NEAR(supp->GetLightDiffuse().x, 0.25, 1e-12);
    step->setText(QStringLiteral("abc"));
    QTest::mouseClick(child<QPushButton>(dialog, "applyStep"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(dialog->controller().step(), 0.05) << "no number: the step stays";

    // The supplementary light becomes a spot light.
    QComboBox* types = child<QComboBox>(dialog, "type_1");
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    types->setCurrentIndex(1);
    emit types->activated(1);
    EXPECT_EQ(supp->GetLightType(), VySpLight::kSpot);

    // Turn the back light by V and H and back again: its frame returns.
    step->setText(QStringLiteral("15"));
    QTest::mouseClick(child<QPushButton>(dialog, "applyStep"), Qt::LeftButton);
    const QnGeMatrix start = back->GetVyDbShapeMartix();
    // Turns about different axes do not commute: V then H has to be undone as H then V.
    QTest::mouseClick(child<QToolButton>(dialog, "up_2_3"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(dialog, "up_2_4"), Qt::LeftButton);
    const QnGeMatrix turned = back->GetVyDbShapeMartix();
    // Entries 1 and 4 are an off-diagonal pair of the 4 x 4 matrix, which a turn changes. Without
    // this check, arrows that did nothing would also pass the comparison with the start below.
    EXPECT_GT(
        std::abs(static_cast<const double*>(turned)[1] - static_cast<const double*>(start)[1]) +
            std::abs(static_cast<const double*>(turned)[4] - static_cast<const double*>(start)[4]),
        0.1);
    QTest::mouseClick(child<QToolButton>(dialog, "down_2_4"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(dialog, "down_2_3"), Qt::LeftButton);
    // The tolerance leaves room for rounding in the four turns.
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(static_cast<const double*>(back->GetVyDbShapeMartix())[k],
                    static_cast<const double*>(start)[k], 1e-12)
            << k;

    // The dialog is closed and pending events are handled while the database still exists;
    // TearDown deletes it next.
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
    QApplication::processEvents();
}

} // namespace
