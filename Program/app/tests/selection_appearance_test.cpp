// The look of the selected entities as a user changes it through the
// ribbon on the synthetic geology model: a photo or texture put on a body
// and on a multi-mesh and taken off again after the question, the colour
// button, the transparency and reflectance sliders; and the monitoring
// charts' kind and environment-series switches.
#include "ProgramHarness.h"

#include "AssociationPane.h"
#include "DeliveryPane.h"
#include "MonitorChartWindow.h"
#include "MonitorDb.h"
#include "SmallDialogs.h"

#include <VyDbDatabase.h>
#include <VyMulSpTriMesh.h>

#include <QAbstractSeries>
#include <QChart>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <sqlite3.h>

using namespace harness;

namespace {

// Saves a view or window picture under the build tree for a person to look
// at.
void saveShot(const QImage& image, const char* name)
{
    const QString dir = QString::fromStdString(SHOT_DIR);
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + QLatin1String(name));
}

// What the tests read back of an entity (and of each part of a multi-mesh).
struct Look {
    unsigned long shown = 0; // display colour
    unsigned long own = 0;   // the entity's own colour
    unsigned transparency = 0;
    unsigned reflectance = 0;
    DbObjectId material;
    CString photo, texture;
    double photoScale = 0, textureScale = 0;
};

Look lookOf(QnDbEntity* e)
{
    Look l;
    const VyDbCmColor shown = e->color();
    l.shown = static_cast<unsigned long>(shown.red()) |
              static_cast<unsigned long>(shown.green()) << 8 |
              static_cast<unsigned long>(shown.blue()) << 16;
    l.transparency = e->transparency();
    l.reflectance = e->ReFlex();
    l.material = e->MaterialTextureTableRecordId();
    if (VyDbEntity* v = VyDbEntity::cast(e)) {
        l.own = v->GetEntColor();
        v->GetPhotoProperties(l.photo, l.photoScale);
        v->GetTextureProperties(l.texture, l.textureScale);
    }
    return l;
}

// The entity's look first, then each part's.
std::vector<Look> looksOf(const DbObjectId& id)
{
    std::vector<Look> looks;
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return looks;
    looks.push_back(lookOf(entity));
    if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity))
        for (int i = 0; i < multi->GetSubNum(); ++i)
            looks.push_back(lookOf(multi->GetSubMesh(i)));
    entity->close();
    return looks;
}

// A closed box of two triangles per side.
LoadMeshData box(double x, double y, double z, double size)
{
    LoadMeshData m;
    for (int i = 0; i < 8; ++i)
        m.points.push_back({x + (i & 1) * size, y + (i >> 1 & 1) * size, z + (i >> 2 & 1) * size});
    const std::array<int32_t, 3> faces[] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                            {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                            {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces)
        m.triangles.push_back(f);
    return m;
}

// The mean colour of the 21 x 21 block at the image's centre.
QColor centreColour(const QImage& image)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const QRgb c = image.pixel(image.width() / 2 + dx, image.height() / 2 + dy);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

// Runs `work` while the texture picker that comes up is filled in and
// confirmed (or cancelled); message boxes are answered with `button`.
std::vector<QString> pickingTexture(const QString& path, int type, bool confirm,
                                    const std::function<void()>& work,
                                    QMessageBox::StandardButton button = QMessageBox::Ok)
{
    std::vector<QString> boxes;
    answering([](QWidget* w) { return qobject_cast<TexturePickerDialog*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* d = static_cast<TexturePickerDialog*>(w);
                  d->pathEdit()->setText(path);
                  d->scaleEdit()->setText(QStringLiteral("30"));
                  d->typeBox()->setCurrentIndex(type);
                  confirm ? d->accept() : d->reject();
              },
              [&] { boxes = answeringBoxes(button, work); });
    return boxes;
}

} // namespace

class SelectionAppearance : public ProgramUi {
protected:
    void SetUp() override
    {
        openGeologyFromAbove();
        if (HasFatalFailure())
            return;
        const auto ids = frame()->view()->pickEntities(
            QPointF(frame()->view()->width() / 2.0, frame()->view()->height() / 2.0));
        ASSERT_FALSE(ids.empty());
        m_body = ids.front();
        QnDbEntity* entity = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(entity, m_body, WqDb::kForRead), Ncad::eOk);
        ASSERT_NE(VySpTriMesh::cast(entity), nullptr) << "the body under the centre is a mesh";
        entity->close();
    }
    void TearDown() override { frame()->trees().setSelection({}); }
    static MainFrame* frame() { return s_app->mainFrame(); }

    // A multi-mesh of two boxes beside the model, as an IFC reader makes
    // one.
    DbObjectId addMultiMesh()
    {
        const QnDbExtents e = GetModelExtents();
        const double x = e.maxPoint().x + 10, y = e.minPoint().y, z = e.minPoint().z;
        std::vector<VyDbEntity*> parts;
        const std::pair<LoadMeshData, unsigned long> looks[] = {{box(x, y, z, 5), 0x2040C0},
                                                                {box(x + 10, y, z, 5), 0x40C020}};
        for (const auto& [mesh, colour] : looks)
            if (VyDbEntity* part = doc()->host().make(mesh)) {
                part->SetEntColor(colour);
                parts.push_back(part);
            }
        VyDbEntity* multi = doc()->host().make(MultiMeshRecord{parts});
        for (VyDbEntity* part : parts)
            delete part;
        if (!multi)
            return DbObjectId();
        DbObjectId id;
        if (workingDatabase()->addWqDbEntity(id, multi) != Ncad::eOk) {
            delete multi;
            return DbObjectId();
        }
        multi->close();
        return id;
    }
    // A command's item in a menu button of the ribbon; null when it is not
    // there.
    static QAction* ribbonMenuItem(const QString& menu, const char* name)
    {
        for (QToolButton* b : frame()->ribbon()->findChildren<QToolButton*>())
            if (b->text() == menu && b->menu() &&
                b->menu()->actions().contains(frame()->action(name)))
                return frame()->action(name);
        return nullptr;
    }
    static QSlider* ribbonSlider(int id)
    {
        return frame()->ribbon()->findChild<QSlider*>(QStringLiteral("slider-%1").arg(id));
    }
    static QToolButton* swatch(const char* rgb)
    {
        return frame()->ribbon()->findChild<QToolButton*>(QStringLiteral("swatch-") +
                                                          QLatin1String(rgb));
    }
    static VyDbDatabase* workingDatabase() { return doc()->host().database(); }

    DbObjectId m_body;
};

TEST_F(SelectionAppearance, APhotoOrTextureGoesOnEveryPartAndIsClearedAfterTheQuestion)
{
    const DbObjectId multi = addMultiMesh();
    ASSERT_FALSE(multi.isNull());
    ASSERT_EQ(looksOf(multi).size(), 3u);
    const std::vector<Look> before = looksOf(m_body);
    const QColor plain = centreColour(grabView());
    // A checker picture of two colours the model has nowhere.
    const QString picture = QString::fromStdString(scratchDir()) + QStringLiteral("/格子.jpg");
    QImage checker(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.setPixel(x, y, ((x / 8 + y / 8) & 1) ? 0xFF00FF : 0x00C000);
    ASSERT_TRUE(checker.save(picture));
    QAction* texture = ribbonMenuItem(QStringLiteral("贴图"), "entity.texture");
    QAction* clear = ribbonMenuItem(QStringLiteral("贴图"), "entity.clearTexture");
    ASSERT_TRUE(texture && clear);

    // Without a selection both commands say what they need.
    frame()->trees().setSelection({});
    EXPECT_EQ(pickingTexture(picture, 0, true, [&] { texture->trigger(); }),
              std::vector<QString>{QStringLiteral("请选择需要进行贴图操作的实体。")});
    EXPECT_EQ(answeringBoxes(QMessageBox::Yes, [&] { clear->trigger(); }),
              std::vector<QString>{QStringLiteral("请选择需要进行贴图清除操作的实体。")});

    // Cancelling the picker changes nothing.
    frame()->trees().setSelection({m_body, multi});
    pickingTexture(picture, 0, false, [&] { texture->trigger(); });
    EXPECT_TRUE(looksOf(m_body)[0].material.isNull());
    EXPECT_EQ(looksOf(m_body)[0].shown, before[0].shown);

    // A photo: the body and every part of the multi-mesh show the picture
    // on white, and keep its path and scale.
    pickingTexture(picture, 0, true, [&] { texture->trigger(); });
    const Look body = looksOf(m_body)[0];
    EXPECT_FALSE(body.material.isNull());
    EXPECT_EQ(body.shown, 0xFFFFFFu);
    EXPECT_EQ(body.photo, CString(picture.toStdWString()));
    EXPECT_DOUBLE_EQ(body.photoScale, 30.0);
    EXPECT_TRUE(body.texture.IsEmpty());
    const std::vector<Look> parts = looksOf(multi);
    EXPECT_EQ(parts[0].photo, CString(picture.toStdWString()));
    EXPECT_EQ(parts[0].shown, 0xFFFFFFu);
    for (size_t i = 1; i < parts.size(); ++i) {
        EXPECT_FALSE(parts[i].material.isNull()) << "part " << i;
        EXPECT_EQ(parts[i].material, parts[1].material) << "part " << i;
    }
    EXPECT_NE(parts[1].material, body.material) << "a picture record per entity";
    const QImage photo = grabView();
    saveShot(photo, "photo-on-body.png");
    // The picture's magenta and green mix at the centre, where the body's
    // own colour was.
    const QColor mixed = centreColour(photo);
    EXPECT_GT(std::abs(mixed.red() - plain.red()) + std::abs(mixed.green() - plain.green()) +
                  std::abs(mixed.blue() - plain.blue()),
              60)
        << mixed.name().toStdString() << " was " << plain.name().toStdString();

    // A texture whose file is missing: no picture record, still white and
    // the path kept.
    const QString missing = QString::fromStdString(scratchDir()) + QStringLiteral("/不在.jpg");
    frame()->trees().setSelection({m_body});
    pickingTexture(missing, 1, true, [&] { texture->trigger(); });
    const Look gone = looksOf(m_body)[0];
    EXPECT_TRUE(gone.material.isNull());
    EXPECT_EQ(gone.shown, 0xFFFFFFu);
    EXPECT_EQ(gone.texture, CString(missing.toStdWString()));
    EXPECT_EQ(gone.photo, CString(picture.toStdWString())) << "the photo stays";

    // Clearing asks first: "No" keeps the pictures.
    frame()->trees().setSelection({m_body, multi});
    const std::vector<QString> asked = answeringBoxes(QMessageBox::No, [&] { clear->trigger(); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("贴图清除操作不可恢复，如果需要恢复，需要重新进行贴图。"
                                       "确认删除请点击‘是’。"));
    EXPECT_FALSE(looksOf(multi)[1].material.isNull());
    // "Yes" takes every picture off and gives back each one's own colour.
    answeringBoxes(QMessageBox::Yes, [&] { clear->trigger(); });
    for (const DbObjectId& id : {m_body, multi}) {
        const std::vector<Look> now = looksOf(id);
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_TRUE(now[i].material.isNull()) << i;
            EXPECT_EQ(now[i].shown, now[i].own & 0xFFFFFF) << i;
        }
        EXPECT_TRUE(now[0].photo.IsEmpty());
        EXPECT_TRUE(now[0].texture.IsEmpty());
        EXPECT_DOUBLE_EQ(now[0].photoScale, 1.0);
    }
    EXPECT_EQ(looksOf(m_body)[0].shown, before[0].shown);
    EXPECT_NE(looksOf(multi)[1].shown, 0xFFFFFFu) << "the part's own colour";
    saveShot(grabView(), "photo-cleared.png");
}

TEST_F(SelectionAppearance, TheColourButtonColoursTheSelectionAndBlackChangesNothing)
{
    const DbObjectId multi = addMultiMesh();
    ASSERT_FALSE(multi.isNull());
    // Another body stays as it is.
    DbObjectId other;
    for (const DbObjectId& id : doc()->entities())
        if (id != m_body && id != multi && !looksOf(id).empty()) {
            other = id;
            break;
        }
    const std::vector<Look> otherBefore = looksOf(other);
    frame()->trees().setSelection({m_body, multi});
    // A palette colour is applied to the selection, parts included, and
    // becomes the button's.
    QToolButton* red = swatch("ff0000");
    ASSERT_TRUE(red);
    red->click();
    for (const DbObjectId& id : {m_body, multi})
        for (const Look& l : looksOf(id)) {
            EXPECT_EQ(l.own, 0x0000FFul) << "red in the low byte";
            EXPECT_EQ(l.shown, 0x0000FFul);
        }
    EXPECT_EQ(looksOf(other)[0].own, otherBefore[0].own);
    EXPECT_EQ(frame()->ribbon()->colourButtonColour(commandNamed("entity.colour")),
              QColor(Qt::red));
    // Seen without the selection's highlight.
    frame()->trees().setSelection({});
    const QImage shot = grabView();
    frame()->trees().setSelection({m_body, multi});
    saveShot(shot, "colour-red.png");
    const QColor centre = centreColour(shot);
    // Red under the light: its highlight whitens it a little.
    EXPECT_GT(centre.red() - centre.green(), 80) << centre.name().toStdString();
    EXPECT_GT(centre.red() - centre.blue(), 80) << centre.name().toStdString();

    // Black, from the palette or by clicking the button showing it, is no
    // colour: nothing changes.
    swatch("000000")->click();
    QToolButton* button = frame()->ribbon()->colourButtons(commandNamed("entity.colour")).value(0);
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(looksOf(m_body)[0].own, 0x0000FFul);
    EXPECT_EQ(looksOf(multi)[2].own, 0x0000FFul);

    // Clicking the button applies its colour to a new selection.
    swatch("008000")->click();
    frame()->trees().setSelection({other});
    button->click();
    EXPECT_EQ(looksOf(other)[0].own, 0x008000ul);
    EXPECT_EQ(looksOf(m_body)[0].own, 0x008000ul) << "coloured before the selection changed";
}

TEST_F(SelectionAppearance, TheSlidersApplyTransparencyAndReflectanceUpTo89)
{
    const DbObjectId multi = addMultiMesh();
    ASSERT_FALSE(multi.isNull());
    frame()->trees().setSelection({m_body, multi});
    struct Case {
        std::string slider;
        int value;
        unsigned expected; // on the entity and each part afterwards
    };
    const Case cases[] = {
        {"entity.transparency", 40, 40}, {"entity.transparency", 89, 89},
        {"entity.transparency", 90, 89}, {"entity.transparency", 100, 89},
        {"entity.transparency", 0, 0},   {"entity.reflectance", 89, 89},
        {"entity.reflectance", 95, 89},  {"entity.reflectance", 12, 12},
    };
    for (const Case& c : cases) {
        QSlider* slider = ribbonSlider(commandNamed(c.slider));
        ASSERT_TRUE(slider) << c.slider;
        slider->setValue(c.value);
        for (const DbObjectId& id : {m_body, multi})
            for (const Look& l : looksOf(id))
                EXPECT_EQ(c.slider == "entity.transparency" ? l.transparency : l.reflectance,
                          c.expected)
                    << c.slider << " at " << c.value;
    }
    ribbonSlider(commandNamed("entity.transparency"))->setValue(60);
    saveShot(grabView(), "transparency-60.png");
    // With another category active there is no slider to read: the
    // command changes nothing.
    Ribbon* ribbon = frame()->ribbon();
    const int home = ribbon->currentIndex();
    const int roam = ribbon->count() - 1;
    ribbon->setTabVisible(roam, true);
    ribbon->setCurrentIndex(roam);
    EXPECT_EQ(ribbon->getSliderPos(commandNamed("entity.transparency")), -1);
    frame()->runCommand("entity.transparency");
    ribbon->setCurrentIndex(home);
    ribbon->setTabVisible(roam, false);
    EXPECT_EQ(looksOf(m_body)[0].transparency, 60u);
    ribbonSlider(commandNamed("entity.transparency"))->setValue(0);
}

// The ribbon's colour buttons and sliders by category, on a ribbon of its
// own: the active category's gives the value, every one of the id follows.
TEST_F(SelectionAppearance, RibbonColourButtonsAndSlidersAreReadOnTheActiveCategoryAndAllFollow)
{
    Ribbon ribbon;
    QWidget* first = ribbon.addCategory(QStringLiteral("常用"));
    QWidget* second = ribbon.addCategory(QStringLiteral("地质"));
    QToolButton* a = ribbon.addColourButton(ribbon.addPanel(first, QStringLiteral("甲")), 7,
                                            QStringLiteral("颜色"), Qt::red);
    QToolButton* b = ribbon.addColourButton(ribbon.addPanel(second, QStringLiteral("乙")), 7,
                                            QStringLiteral("颜色"), Qt::blue);
    QSlider* s1 = ribbon.addSlider(ribbon.addPanel(first, QStringLiteral("丙")), 9,
                                   QStringLiteral("x"), 0, 100);
    QSignalSpy moved(&ribbon, &Ribbon::sliderMoved);
    QSignalSpy chosen(&ribbon, &Ribbon::colourChosen);
    s1->setValue(30);
    EXPECT_EQ(moved.count(), 1);
    ribbon.setCurrentIndex(0);
    EXPECT_EQ(ribbon.colourButtonColour(7), QColor(Qt::red));
    EXPECT_EQ(ribbon.getSliderPos(9), 30);
    ribbon.setCurrentIndex(1);
    EXPECT_EQ(ribbon.colourButtonColour(7), QColor(Qt::blue));
    EXPECT_EQ(ribbon.getSliderPos(9), -1) << "no slider on this category";
    EXPECT_FALSE(ribbon.colourButtonColour(8).isValid());
    // Every button and slider of the id follows, without reporting a move.
    ribbon.setColourButtons(7, Qt::green);
    EXPECT_EQ(a->property("colour").value<QColor>(), QColor(Qt::green));
    EXPECT_EQ(b->property("colour").value<QColor>(), QColor(Qt::green));
    ribbon.setSliderPos(9, 55);
    EXPECT_EQ(s1->value(), 55);
    EXPECT_EQ(moved.count(), 1);
    b->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 7);
}

namespace {

bool sql(const QString& db, const std::string& text)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open(db.toUtf8().constData(), &handle) != SQLITE_OK)
        return false;
    const bool ok = sqlite3_exec(handle, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return ok;
}

} // namespace

TEST_F(SelectionAppearance, ChartKindsApplyToTheNextChartsAndOneEnvironmentSeriesShows)
{
    // Two settlement points over four days, with the weather of those days.
    const QString db = s_app->monitorDb();
    QFile::remove(db);
    ASSERT_TRUE(orvista::CreateMonitorSchema(db.toStdWString()));
    std::string text = "INSERT INTO MonitorPointType (ID,CNAME,CHARTSTYLE) VALUES('T1','沉降',2);"
                       "INSERT INTO MonitorPoint (ID,CODE,MPTPID,PX,PY,PZ) VALUES"
                       "('P1','A','T1',0,0,0),('P2','B','T1',1,0,0);";
    for (int p = 1; p <= 2; ++p)
        for (int d = 0; d < 4; ++d)
            text += "INSERT INTO MonitorPointDatas (ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,"
                    "UPLOADDATE) VALUES('D" +
                    std::to_string(p * 10 + d) + "','P" + std::to_string(p) + "','T1'," +
                    std::to_string(44270 + d) + "," + std::to_string(-p - d) + ",'ACCVAR',44300);";
    for (int d = 0; d < 4; ++d)
        text += "INSERT INTO Environment (ID,SUVDATE,YEAR,TEMP,RAINFALL,UPLOADDATE) VALUES('E" +
                std::to_string(d) + "'," + std::to_string(44270 + d) + ",2021," +
                std::to_string(10 + d) + "," + std::to_string(3 * d) + ",44300);";
    ASSERT_TRUE(sql(db, text));
    MainFrame* f = frame();
    f->trees().loadMonitoringTreeXml(
        orvista::BuildMonitorModelTree(db.toStdWString(), L"监测模型"));
    f->runCommand("tree.monitoring");
    if (!f->associationPane()->isVisible())
        f->runCommand("pane.association");
    AssociationPane* pane = f->associationPane();
    QTreeWidgetItem* type = f->monitoringTree()->topLevelItem(0)->child(0);
    ASSERT_TRUE(type && type->childCount() == 2);

    // The kinds from the ribbon's chart menu: one checked at a time.
    const std::pair<const char*, int> table[] = {{"chart.severalPoints", 2},
                                                 {"chart.horizontal", 4},
                                                 {"chart.vertical", 8},
                                                 {"chart.inclinometer", 16},
                                                 {"chart.onePoint", 1}};
    for (const auto& k : table) {
        QAction* a = ribbonMenuItem(QStringLiteral("图表"), k.first);
        ASSERT_TRUE(a) << k.first;
        a->trigger();
        EXPECT_EQ(pane->chartKind(), k.second) << k.first;
        for (const auto& other : table)
            EXPECT_EQ(f->action(other.first)->isChecked(), other.second == k.second)
                << k.first << " / " << other.first;
    }

    // One point's history; switching the kind leaves the chart shown as it
    // is, the next points chosen are drawn in the new kind.
    type->child(0)->setSelected(true);
    orvista::MonitorChartWindow* chart = pane->chartWindow();
    ASSERT_TRUE(chart);
    const QString history = chart->chart()->title();
    EXPECT_EQ(history, QStringLiteral("沉降 监测点 [A] 观测数据历时过程线"));
    f->action("chart.horizontal")->trigger();
    EXPECT_EQ(chart->chart()->title(), history);
    type->child(1)->setSelected(true);
    EXPECT_EQ(chart->chart()->title(), QStringLiteral("沉降 监测点观测数据水平分布图"));
    f->action("chart.onePoint")->trigger();
    f->monitoringTree()->clearSelection();
    type->child(1)->setSelected(true);
    ASSERT_EQ(chart->chart()->title(), QStringLiteral("沉降 监测点 [B] 观测数据历时过程线"));

    // Temperature and rainfall: turning one on turns the other off, and
    // the chart carries the one that is on.
    QAction* temperature = ribbonMenuItem(QStringLiteral("图表"), "chart.temperature");
    QAction* rainfall = ribbonMenuItem(QStringLiteral("图表"), "chart.rainfall");
    ASSERT_TRUE(temperature && rainfall);
    struct Step {
        QAction* action;
        bool temperature, rainfall;
    };
    const Step steps[] = {{temperature, true, false},
                          {rainfall, false, true},
                          {temperature, true, false},
                          {temperature, false, false},
                          {rainfall, false, true}};
    int n = 0;
    for (const Step& s : steps) {
        s.action->trigger();
        EXPECT_EQ(f->associationPane()->showsTemperature(), s.temperature) << "step " << n;
        EXPECT_EQ(f->associationPane()->showsRainfall(), s.rainfall) << "step " << n;
        EXPECT_EQ(temperature->isChecked(), s.temperature) << "step " << n;
        EXPECT_EQ(rainfall->isChecked(), s.rainfall) << "step " << n;
        EXPECT_EQ(chart->showsTemperature(), s.temperature) << "step " << n;
        EXPECT_EQ(chart->showsRainfall(), s.rainfall) << "step " << n;
        ++n;
    }
    // The rainfall stays on the charts drawn anew.
    f->monitoringTree()->clearSelection();
    type->child(0)->setSelected(true);
    bool bars = false;
    for (QAbstractSeries* series : chart->chart()->series())
        bars |= series->name() == QStringLiteral("降雨量");
    EXPECT_TRUE(bars);
    pane->showTab(AssociationPane::kCharts);
    saveShot(pane->grab().toImage(), "chart-rainfall.png");
    rainfall->trigger();
    f->runCommand("pane.association");
    f->runCommand("tree.integrated");
    QFile::remove(db);
}

// The frame passes a chosen tree node on to the view and the panes; a node
// whose sender showed its attributes itself (kind 3) never reaches the
// properties pane, and no pane takes back what it sent itself.
TEST_F(SelectionAppearance, TheTreeNodeFanOutByKind)
{
    MainFrame* f = frame();
    ASSERT_TRUE(f->propertiesDock()->isVisible());
    // Two entity items of the classification tree, with their records.
    std::vector<std::pair<const CommonTreeNodeData*, DbObjectId>> items;
    for (QTreeWidgetItemIterator it(f->classPane()); *it && items.size() < 2; ++it) {
        const ViewTreeItem* d = f->classPane()->itemData(*it);
        if (!d || !d->common || !d->common->m_bEntity)
            continue;
        const DbObjectId id = doc()->findEntity(d->common->m_strID.GetString());
        if (!id.isNull())
            items.emplace_back(d->common, id);
    }
    ASSERT_EQ(items.size(), 2u);
    const auto [nodeA, a] = items[0];
    const DbObjectId b = items[1].second;
    CommonTreeNodeData delivered = *nodeA;
    delivered.m_strLayer = L"数字化交付成果";
    PropertiesPane* props = f->propertiesPane();
    const QObject* tree = f->classPane();
    const QObject* other = f->deliveryPane();
    struct Case {
        const char* what;
        int kind;
        const CommonTreeNodeData* node;
        const QObject* sender;
        bool shown;       // the properties pane shows a afterwards
        bool highlighted; // the view highlights a afterwards
        bool itemChosen;  // the classification pane selects a's item
    };
    const Case cases[] = {
        {"attributes shown by the tree", 3, nodeA, tree, false, true, false},
        {"attributes shown by another pane", 3, nodeA, other, false, true, true},
        {"chosen in the tree", 0, nodeA, tree, true, true, false},
        {"chosen in another pane", 0, nodeA, other, true, true, true},
        {"sent by the properties pane", 0, nodeA, props, false, true, true},
        {"a delivery-result item", 0, &delivered, other, false, true, true},
        {"an item without a record", 0, nullptr, other, false, true, true},
        {"another tree", 1, nodeA, other, false, false, false},
        {"sent by the frame", 0, nodeA, f, true, false, true},
    };
    for (const Case& c : cases) {
        // b shown and highlighted, nothing selected in the tree.
        f->trees().setSelection({b});
        props->showEntities({b});
        f->classPane()->selectEntities({});
        TreeNodeNotice notice;
        notice.kind = c.kind;
        notice.node = c.node;
        notice.entities = {a};
        notice.sender = c.sender;
        f->trees().notifyTreeNode(notice);
        EXPECT_EQ(props->currentEntity(), c.shown ? a : b) << c.what;
        EXPECT_EQ(f->trees().selection(), std::vector<DbObjectId>{c.highlighted ? a : b}) << c.what;
        EXPECT_EQ(f->classPane()->selectedEntities(),
                  c.itemChosen ? std::vector<DbObjectId>{a} : std::vector<DbObjectId>{})
            << c.what;
    }
}

// Steps reach the status bar's progress element at the display's pace:
// a burst of steps shows fewer than it sends, the newest comes on the next
// frame, and an end drops what still waits.
TEST_F(SelectionAppearance, ProgressStepsAreShownAtTheDisplaysPace)
{
    MainFrame* f = frame();
    int shown = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &f->progress(), &ProgressController::statusTextChanged, [&shown] { ++shown; });
    const int steps = 1000;
    f->progress().onProgressStatus(0, steps);
    shown = 0;
    for (int i = 1; i <= steps; ++i)
        f->progress().onProgressStatus(i, steps, QStringLiteral("步骤 %1").arg(i));
    // The first step of the run shows at once.
    EXPECT_GE(shown, 1);
    EXPECT_LT(shown, steps);
    QElapsedTimer clock;
    clock.start();
    while (f->progress().stepPending() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(f->progress().stepPending());
    EXPECT_EQ(f->progress().statusText(), QStringLiteral("步骤 1000"));
    auto* bar = f->statusBar()->findChild<QProgressBar*>(QStringLiteral("progress"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), steps);

    // Two quick steps and the end: the second never shows.
    f->progress().onProgressStatus(1, steps, QStringLiteral("第一步"));
    f->progress().onProgressStatus(2, steps, QStringLiteral("第二步"));
    f->progress().onProgressStatus(-1, 0);
    EXPECT_FALSE(f->progress().stepPending());
    EXPECT_FALSE(f->progress().barShown());
    EXPECT_EQ(f->progress().statusText(), QStringLiteral("就绪"));
    QObject::disconnect(counting);
}
