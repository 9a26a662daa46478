// The classification and properties panes over a loaded geology model: the
// tree shows the project and its models, unchecking hides entities,
// choosing an item reports its entities and fills the properties grid,
// picked entities select their items, and edits reach the entity.
#include "ClassTreePane.h"
#include "PropertiesPane.h"

#include "DbHostApplicationServices.h"
#include "FormwellModule.h"
#include "GeoFixture.h"
#include "GeoModelLoader.h"
#include "ShapeLoadHost.h"
#include "VyDbDatabase.h"
#include "OrvTesting.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxDynamicLinker.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

QApplication* application()
{
    static int argc = 1;
    static char name[] = "geology_panes_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(qApp);
}

// The registry is torn down once, when the program ends.
class Registry : public ::testing::Environment {
public:
    void TearDown() override
    {
        vyrxEntryPoint(kVyRxUnloadModule, nullptr);
        orvtest::unregisterClasses();
    }
};
const ::testing::Environment* const gRegistry = ::testing::AddGlobalTestEnvironment(new Registry());

class GeologyPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // The shape module is loaded once for the whole program.
        static const bool loaded = [] {
            orvtest::registerClasses();
            vyrxEntryPoint(kVyRxLoadModule, nullptr);
            return true;
        }();
        (void)loaded;
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        previous = vydbSetDocumentLink(&document);
        char tmpl[] = "/tmp/orvpanesXXXXXX";
        dir = mkdtemp(tmpl);
        const std::string path = dir + "/model.qnqmd";
        std::string error;
        ASSERT_TRUE(WriteGeoFixture(path, GeoFixtureOptions(), &error)) << error;
        GeoModelLoader loader(host);
        xml = loader.LoadGeologyModel(CString(QString::fromStdString(path).toStdWString()), ids);
        ASSERT_TRUE(loader.Report().ok);
        tree.setEntityLookup([this](const CString& guid) { return host.findEntity(guid); });
        tree.loadTreeXml(xml);
    }
    void TearDown() override
    {
        tree.clearTree();
        props.clearAll();
        vydbSetDocumentLink(previous);
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }
    // The model's root is the tree's top item.
    QTreeWidgetItem* project() { return tree.topLevelItem(0); }
    VyDbEntity* entity(const DbObjectId& id) { return dynamic_cast<VyDbEntity*>(id.objectPtr()); }

    TestDocumentLink document; // opening entities needs a current document
    VyDbDocumentLink* previous = nullptr;
    VyDbDatabase* db = nullptr;
    std::string dir;
    ShapeLoadHost host;
    std::vector<DbObjectId> ids;
    CString xml;
    // Widgets need the application: it is made before the fixture.
    bool applicationMade = application() != nullptr;
    ClassTreePane tree;
    PropertiesPane props;
};

TEST_F(GeologyPanes, TreeShowsTheProjectItsModelsAndTerrainUnchecked)
{
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(project()->text(0), QStringLiteral("KC-2026-01"));
    QTreeWidgetItem* survey = child(project(), QStringLiteral("勘察模型"));
    QTreeWidgetItem* geology = child(project(), QStringLiteral("工程地质模型"));
    ASSERT_NE(survey, nullptr);
    ASSERT_NE(geology, nullptr);
    EXPECT_NE(child(project(), QStringLiteral("水文地质模型")), nullptr);
    // The survey model holds the boreholes and the terrain, which starts
    // hidden.
    QTreeWidgetItem* terrain = survey->child(survey->childCount() - 1);
    EXPECT_EQ(terrain->checkState(0), Qt::Unchecked);
    EXPECT_EQ(geology->checkState(0), Qt::Checked);
    // Every entity of the model is reachable from the project item.
    std::vector<DbObjectId> all;
    tree.data().CollectCommonEntityIds(all, tree.itemData(project()), 0);
    EXPECT_EQ(all.size(), ids.size());
}

TEST_F(GeologyPanes, UncheckingAModelHidesItsBodiesAndCheckingShowsThem)
{
    QTreeWidgetItem* geology = child(project(), QStringLiteral("工程地质模型"));
    ASSERT_NE(geology, nullptr);
    std::vector<std::pair<std::vector<DbObjectId>, bool>> calls;
    QObject::connect(&tree, &ClassTreePane::visibilityChanged,
                     [&calls](const std::vector<DbObjectId>& which, bool shown) {
                         calls.emplace_back(which, shown);
                     });
    geology->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(calls.size(), 1u);
    const auto hidden = calls[0].first;
    EXPECT_EQ(hidden.size(), 5u); // the five bodies of the fixture
    EXPECT_FALSE(calls[0].second);
    for (const DbObjectId& id : hidden) {
        VyDbEntity* e = entity(id);
        ASSERT_NE(e, nullptr) << id.asIntId() << " " << id.isPtNULL();
        EXPECT_EQ(CString(e->layer()), CString(L"工程地质模型"));
    }
    // The items below follow the check box.
    std::vector<QTreeWidgetItem*> stack{geology};
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        EXPECT_EQ(item->checkState(0), Qt::Unchecked) << item->text(0).toStdString();
        EXPECT_FALSE(tree.itemData(item)->checked);
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
    }
    geology->setCheckState(0, Qt::Checked);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].second);
    EXPECT_EQ(calls[1].first, hidden);
}

TEST_F(GeologyPanes, ChoosingABodyFillsThePropertiesAndPickingSelectsItsItem)
{
    // The first body: the first entity item below the engineering model.
    QTreeWidgetItem* body = child(project(), QStringLiteral("工程地质模型"));
    while (body && body->childCount() > 0)
        body = body->child(0);
    ASSERT_NE(body, nullptr);
    std::vector<DbObjectId> chosen;
    QString ext = QStringLiteral("?");
    QObject::connect(&tree, &ClassTreePane::itemsChosen,
                     [&](const std::vector<DbObjectId>& which, const QString& text) {
                         chosen = which;
                         ext = text;
                     });
    tree.setCurrentItem(body);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(ext.isEmpty());
    EXPECT_EQ(entity(chosen[0])->GetEntShowName(), CString(body->text(0).toStdWString()));

    props.showEntities(chosen);
    EXPECT_EQ(props.entityList()->count(), 1);
    QTreeWidget* grid = props.grid();
    ASSERT_GE(grid->topLevelItemCount(), 2);
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("常规"));
    EXPECT_EQ(grid->topLevelItem(0)->child(1)->text(0), QStringLiteral("名称"));
    EXPECT_EQ(grid->topLevelItem(0)->child(1)->text(1), body->text(0));
    // A name typed into the grid reaches the entity; the grid is built
    // again from the entity after the edit.
    grid->topLevelItem(0)->child(1)->setText(1, QStringLiteral("粉质黏土②"));
    EXPECT_EQ(entity(chosen[0])->GetEntName(), CString(L"粉质黏土②"));
    QCoreApplication::processEvents();
    EXPECT_EQ(props.grid()->topLevelItem(0)->child(1)->text(1), QStringLiteral("粉质黏土②"));
    // A transparency outside 0..90 is refused and shows the stored value.
    const QString before = props.grid()->topLevelItem(0)->child(2)->text(1);
    props.grid()->topLevelItem(0)->child(2)->setText(1, QStringLiteral("95"));
    QCoreApplication::processEvents();
    EXPECT_EQ(props.grid()->topLevelItem(0)->child(2)->text(1), before);
    // Groups and items added and deleted.
    EXPECT_TRUE(props.addGroup(QStringLiteral("现场记录")));
    EXPECT_FALSE(props.addGroup(QStringLiteral("现场记录")));
    props.grid()->setCurrentItem(props.grid()->topLevelItem(props.grid()->topLevelItemCount() - 1));
    EXPECT_TRUE(props.addItem(QStringLiteral("描述"), QStringLiteral("可塑")));
    std::vector<CString> groups;
    std::vector<std::vector<CString>> keys, values;
    entity(chosen[0])->GetExtProperties(groups, keys, values);
    ASSERT_EQ(groups.back(), CString(L"现场记录"));
    EXPECT_EQ(values.back(), std::vector<CString>{CString(L"可塑")});
    props.grid()->setCurrentItem(props.grid()->topLevelItem(props.grid()->topLevelItemCount() - 1));
    EXPECT_TRUE(props.deleteSelected());
    entity(chosen[0])->GetExtProperties(groups, keys, values);
    EXPECT_NE(groups.back(), CString(L"现场记录"));

    // Picked in the view: the entity's item becomes the selection.
    const std::vector<DbObjectId> picked = chosen;
    tree.clearSelection();
    tree.selectEntities(picked);
    ASSERT_EQ(tree.selectedItems().size(), 1);
    EXPECT_EQ(tree.selectedItems()[0], body);
}

TEST_F(GeologyPanes, TheProjectItemShowsItsAttributesAndSeveralEntitiesSortByName)
{
    QString ext;
    QObject::connect(&tree, &ClassTreePane::itemsChosen,
                     [&ext](const std::vector<DbObjectId>&, const QString& text) { ext = text; });
    tree.setCurrentItem(project());
    ASSERT_FALSE(ext.isEmpty());
    props.showExtAttributes(ext);
    EXPECT_EQ(props.entityList()->count(), 0);
    ASSERT_EQ(props.grid()->topLevelItemCount(), 1);
    QTreeWidgetItem* group = props.grid()->topLevelItem(0);
    ASSERT_GE(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("坐标系名称"));
    // Several entities: the list is sorted by name, the first is shown.
    props.showEntities(ids);
    ASSERT_EQ(props.entityList()->count(), int(ids.size()));
    for (int i = 1; i < props.entityList()->count(); ++i)
        EXPECT_LE(props.entityList()->itemText(i - 1), props.entityList()->itemText(i));
    EXPECT_EQ(props.grid()->topLevelItem(0)->child(1)->text(1), props.entityList()->itemText(0));
}

TEST_F(GeologyPanes, ANewCategoryWithNothingChosenGoesBelowTheTopItemAndIsSaved)
{
    tree.setCurrentItem(nullptr);
    ViewTreeItem* added = tree.addCategory();
    ASSERT_NE(added, nullptr);
    // A second top-level item would be left out of the written tree.
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    EXPECT_EQ(top->child(top->childCount() - 1)->text(0), QStringLiteral("新建类别"));
    EXPECT_EQ(tree.currentItem(), tree.widgetItem(added));
    EXPECT_NE(tree.data().GetCommonTreeXml().Find(L"新建类别"), -1);
    // Deleting the project's branch answers every entity of the model.
    std::vector<DbObjectId> gone = tree.deleteBranch(project());
    std::sort(gone.begin(), gone.end());
    std::vector<DbObjectId> all = ids;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(gone, all);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(GeologyPanes, AShiftClickSelectsTheRangeOnTheAnchorsLevelOnly)
{
    // The project's models (one level) with the engineering model's bodies
    // (the level below) shown between them.
    QTreeWidgetItem* survey = child(project(), QStringLiteral("勘察模型"));
    QTreeWidgetItem* engineering = child(project(), QStringLiteral("工程地质模型"));
    QTreeWidgetItem* hydro = child(project(), QStringLiteral("水文地质模型"));
    ASSERT_NE(survey, nullptr);
    ASSERT_NE(engineering, nullptr);
    ASSERT_NE(hydro, nullptr);
    tree.resize(400, 1200);
    tree.show();
    project()->setExpanded(true);
    survey->setExpanded(false);
    engineering->setExpanded(true);
    hydro->setExpanded(false);
    QCoreApplication::processEvents();
    QTreeWidgetItem* body = engineering->child(0);
    auto click = [this](QTreeWidgetItem* item, Qt::KeyboardModifiers mods) {
        const QPoint at = tree.visualItemRect(item).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
            QCoreApplication::sendEvent(tree.viewport(), &e);
        }
    };
    // A chosen body stays chosen: it is not of the anchor's level. The
    // first item chosen with Ctrl is the anchor.
    click(body, Qt::NoModifier);
    click(survey, Qt::ControlModifier);
    ASSERT_TRUE(body->isSelected());
    ASSERT_TRUE(survey->isSelected());
    click(hydro, Qt::ShiftModifier);
    EXPECT_TRUE(survey->isSelected());
    EXPECT_TRUE(engineering->isSelected());
    EXPECT_TRUE(hydro->isSelected());
    EXPECT_TRUE(body->isSelected());
    EXPECT_FALSE(engineering->child(1)->isSelected());
    EXPECT_FALSE(project()->isSelected());
    // A shorter range from the same anchor leaves the rest of the level.
    click(engineering, Qt::ShiftModifier);
    EXPECT_TRUE(survey->isSelected());
    EXPECT_TRUE(engineering->isSelected());
    EXPECT_FALSE(hydro->isSelected());
    EXPECT_EQ(tree.data().selection().size(), size_t(3));
    // Folding a branch lets go of what it holds.
    engineering->setExpanded(false);
    EXPECT_FALSE(body->isSelected());
}

} // namespace
