// The cut-model dialog and the body colour dialog on screen: what the tree
// shows, what OK does, and the colours the rows hand back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QPushButton>

#include "GeoCutDialogs.h"
#include "ReportCtrl.h"
#include "ViewTreeData.h"
#include "geo_cut_support.h"

namespace {

// The application is built on the first call and lives to the end of the process. argc and argv
// are static because QApplication keeps a reference to argc and goes on using both.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "cut_dialogs_test";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

class CutDialogTest : public CutTest {
protected:
    void SetUp() override
    {
        // Must come before the rest of the set-up: a QWidget cannot be created until a
        // QApplication exists.
        app();
        CutTest::SetUp();
    }
    // A failed open ends only this helper and not the calling test, since ASSERT returns from the
    // function it stands in.
    void hide(const DbObjectId& id)
    {
        QnDbEntity* e = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForWrite), Ncad::eOk);
        e->setVisibility(WqDb::kInvisible, 1);
        e->close();
    }
    // Reads the flag through an open of its own, so the answer is what is stored on the entity and
    // not what a caller remembers.
    static bool visible(const DbObjectId& id)
    {
        QnDbEntity* e = nullptr;
        vydbOpenQnDbEntity(e, id, WqDb::kForRead);
        const bool v = e->visibility() == WqDb::kVisible;
        e->close();
        return v;
    }
    static CString guidOf(const DbObjectId& id)
    {
        QnDbEntity* e = nullptr;
        vydbOpenQnDbEntity(e, id, WqDb::kForRead);
        const CString g = static_cast<VyDbEntity*>(e)->GetEntGUID();
        e->close();
        return g;
    }
};

TEST_F(CutDialogTest, ModelChoiceShowsItsEntitiesAndAnswersTheId)
{
    const DbObjectId body = addBox({0, 0, 0}, {1, 1, 1});
    hide(body);
    // This XML is to stand inside a SubXml attribute, so its brackets and quotes are written as
    // entities. Parsing the outer text turns them back into a NodeInfo element with one Item that
    // carries the body's GUID.
    const CString info = CString(L"&lt;NodeInfo&gt;&lt;Item Type=&apos;Entity&apos; ID=&apos;") +
                         guidOf(body) + L"&apos;/&gt;&lt;/NodeInfo&gt;";
    const CString xml = CString(L"<root ID='R' Type='0' Name='地质模型'>"
                                L"<Item ID='M' Type='1' Name='工程地质' SubXml='") +
                        info +
                        L"'/><Item ID='P' Type='2' Name='剖面'/>"
                        L"<Item ID='Bad' Type='1' Name='坏' SubXml='&lt;NodeInfo'/></root>";
    CutModelDialog dialog(xml, [this](const CString& g) { return host.findEntity(g); });
    dialog.show();
    EXPECT_NE(dialog.ItemOf(L"M"), nullptr);
    EXPECT_EQ(dialog.ItemOf(L"P"), nullptr); // type 2 is not offered

    // Every selection is reported with its node.
    QSignalSpy selected(&dialog, &CutModelDialog::nodeSelected);
    dialog.Tree()->setCurrentItem(dialog.ItemOf(L"Bad"));
    ASSERT_EQ(selected.count(), 1);
    // A node whose NodeInfo is no XML keeps the dialog open.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.ChosenId().IsEmpty());

    // M is chosen in the same dialog after the refused attempt, so accept() must be repeatable.
    dialog.Tree()->setCurrentItem(dialog.ItemOf(L"M"));
    EXPECT_EQ(selected.count(), 2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenId(), CString(L"M"));
    // The body was hidden before the dialog was built, so only the choice of M can have made it
    // visible.
    EXPECT_TRUE(visible(body));
}

TEST_F(CutDialogTest, ModelChoiceWithoutSelectionCancels)
{
    CutModelDialog dialog(L"<root ID='R' Type='0' Name='地质模型'/>", {});
    dialog.show();
    // Clears any row the tree may have made current by itself, so that accept() really meets the
    // case without a selection and ends as Rejected.
    dialog.Tree()->setCurrentItem(nullptr);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.ChosenId().IsEmpty());
}

TEST_F(CutDialogTest, BodyColoursTakeTheSchemeAndTheEditedTexts)
{
    const std::vector<DbObjectId> bodies = {
        addBox({0, 0, 0}, {1, 1, 1}, 0x010203ul, CString(L"粉土 ")),
        addBox({0, 0, 1}, {1, 1, 2}, 0x040506ul, CString(L"砂岩")),
        addBox({0, 0, 2}, {1, 1, 3}, 0x070809ul, CString(L"泥岩"))};
    BodyColourDialog dialog(bodies);
    dialog.show();
    auto* list = dialog.List();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("粉土"));
    // Red is the low byte: 0x040506 is listed as 6,5,4.
    EXPECT_EQ(list->item(1, 3)->text(), QStringLiteral("6,5,4"));
    EXPECT_EQ(list->ItemSwatchColor(2, 3), 0x070809ul);

    // A picker left without a choice changes nothing.
    dialog.SetSchemePicker([] { return std::vector<unsigned long>(); });
    // The picker set above takes the place of a scheme dialog, and its empty vector stands for no
    // choice.
    dialog.SchemeButton()->click();
    EXPECT_EQ(list->ItemSwatchColor(0, 3), 0x010203ul);
    // Two colours for three rows: the first comes back for the third.
    dialog.SetSchemePicker([] { return std::vector<unsigned long>{0x0000FFul, 0x00FF00ul}; });
    // Row 2 takes colour 2 % 2 = 0, which is 0x0000FF and reads 255,0,0.
    dialog.SchemeButton()->click();
    EXPECT_EQ(list->ItemSwatchColor(0, 3), 0x0000FFul);
    EXPECT_EQ(list->ItemSwatchColor(1, 3), 0x00FF00ul);
    EXPECT_EQ(list->ItemSwatchColor(2, 3), 0x0000FFul);
    EXPECT_EQ(list->item(2, 3)->text(), QStringLiteral("255,0,0"));

    // Texts of the swatch cells as the user may leave them.
    list->item(1, 3)->setText(QStringLiteral("300,0,0"));
    list->item(2, 3)->setText(QStringLiteral("1,,2"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 300 keeps only its low byte, 300 - 256 = 44. The text with an empty middle part does not
    // become a colour of its numbers but gives 0xFFF8F8.
    EXPECT_EQ(dialog.Colours(), (std::vector<unsigned long>{0x0000FFul, 44ul, 0xFFF8F8ul}));
    EXPECT_EQ(dialog.Names()[0], CString(L"粉土"));
    EXPECT_EQ(dialog.Codes()[2], CString(L"1-2"));
}

} // namespace
