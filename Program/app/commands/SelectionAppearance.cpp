// The commands on the look of the selected entities: a texture or photo
// put on them and taken off again, their colour from the ribbon's colour
// button, transparency and reflectance from its sliders; and the
// monitoring charts' switches: the kind of the next charts and the
// temperature or rainfall series.
#include "AssociationPane.h"
#include "PaneParts.h"
#include "CommandHandlers.h"
#include "EntityHelpers.h"
#include "OpenedObject.h"
#include "ShellContext.h"
#include "ShellApp.h"
#include "PropertiesPane.h"
#include "Ribbon.h"
#include "SmallDialogs.h"

#include <QnDbEntity.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <VyMulSpTriMesh.h>
#include <VySpTriMesh.h>

#include <QMessageBox>

namespace {

// Runs `apply` on an open entity and on each part of a multi-mesh.
template <class Apply> void withParts(QnDbEntity* entity, Apply apply)
{
    apply(entity);
    if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity))
        for (int i = 0; i < multi->GetSubNum(); ++i)
            if (VySpTriMesh* part = multi->GetSubMesh(i))
                apply(part);
}

// Opens each entity for write, hands it to `change` and closes it again;
// null ids and entities that do not open are passed over.
template <class Change> void changeEach(const std::vector<DbObjectId>& ids, Change change)
{
    for (const DbObjectId& id : ids)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite))
            change(entity.get());
}

// The view shows the changes, and the properties pane an entity it shows.
void changed(ShellContext& shell, const std::vector<DbObjectId>& ids)
{
    if (ids.empty())
        return;
    shell.app()->command(QStringLiteral("redrawall"));
    PaneParts::of(shell).propertiesPane()->refreshIfShown(ids);
}

// A ribbon colour (red in the low byte).
unsigned long colourRef(const QColor& c)
{
    return static_cast<unsigned long>(c.red()) | static_cast<unsigned long>(c.green()) << 8 |
           static_cast<unsigned long>(c.blue()) << 16;
}

// The chart kind a chart command sets; 0 for another command.
int chartKindOf(int id)
{
    static const std::pair<int, int> kinds[] = {
        {cmd::kChartOnePoint, 1}, {cmd::kChartSeveralPoints, 2}, {cmd::kChartHorizontal, 4},
        {cmd::kChartVertical, 8}, {cmd::kChartInclinometer, 16},
    };
    for (const auto& k : kinds)
        if (k.first == id)
            return k.second;
    return 0;
}

} // namespace

namespace handlers {

void entityTexture(ShellContext& shell, const Command&)
{
    const std::vector<DbObjectId> ids = FrameworkSelection();
    if (ids.empty()) {
        QMessageBox::information(shell.mainWindow(), QStringLiteral("提示"),
                                 QStringLiteral("请选择需要进行贴图操作的实体。"));
        return;
    }
    ShellApp* app = shell.app();
    TexturePickerDialog picker(app->configFile(), app->appFolder(), shell.mainWindow());
    if (picker.exec() != QDialog::Accepted)
        return;
    const CString path(picker.path().toStdWString());
    // The picker accepts only a number here; C-locale reading.
    const double scale = picker.scale().toDouble();
    const bool texture = picker.type() == 1;
    shell.progress().onProgressStatus(-2, 0, QStringLiteral("正在进行贴图...请耐心等待。"));
    for (const DbObjectId& id : ids) {
        // Null when the file is missing: the entity still turns white and
        // keeps the path, so that the picture shows once the file is there.
        const DbObjectId material = CreateMaterialTexture(4, path, scale);
        changeEach({id}, [&material](QnDbEntity* entity) { SetMeshMaterial(entity, material); });
        if (texture)
            SetEntityTextureImage(id, path, scale);
        else
            SetEntityPhotoImage(id, path, scale);
    }
    shell.app()->command(QStringLiteral("redrawall"));
    PaneParts::of(shell).propertiesPane()->refreshIfShown(ids);
    shell.progress().onProgressStatus(-1, 0);
}

void clearEntityTexture(ShellContext& shell, const Command&)
{
    const std::vector<DbObjectId> ids = FrameworkSelection();
    if (ids.empty()) {
        QMessageBox::information(shell.mainWindow(), QStringLiteral("提示"),
                                 QStringLiteral("请选择需要进行贴图清除操作的实体。"));
        return;
    }
    if (QMessageBox::warning(shell.mainWindow(), QStringLiteral("提示"),
                             QStringLiteral("贴图清除操作不可恢复，如果需要恢复，需要重新进行贴图。"
                                            "确认删除请点击‘是’。"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    shell.progress().onProgressStatus(-2, 0, QStringLiteral("正在清除贴图...请耐心等待。"));
    for (const DbObjectId& id : ids) {
        ApplyImageTexture(4, id, CString());
        SetEntityTextureImage(id, CString(), 1.0);
        SetEntityPhotoImage(id, CString(), 1.0);
    }
    // The white of the picture gives way to each entity's own colour.
    changeEach(ids, [](QnDbEntity* entity) {
        withParts(entity, [](QnDbEntity* e) {
            if (VyDbEntity* v = VyDbEntity::cast(e))
                v->setColor(v->GetEntColor(), 1);
        });
    });
    shell.app()->command(QStringLiteral("redrawall"));
    PaneParts::of(shell).propertiesPane()->refreshIfShown(ids);
    shell.progress().onProgressStatus(-1, 0);
}

void entityColour(ShellContext& shell, const Command& c)
{
    Ribbon* ribbon = &shell.part<Ribbon>();
    const QColor colour = ribbon->colourButtonColour(c.id);
    if (!colour.isValid())
        return;
    // Black reads as "no colour" and changes nothing.
    const unsigned long rgb = colourRef(colour);
    if (rgb == 0)
        return;
    ribbon->setColourButtons(c.id, colour);
    const std::vector<DbObjectId> ids = FrameworkSelection();
    changeEach(ids, [rgb](QnDbEntity* entity) { SetEntityColor(entity, rgb); });
    changed(shell, ids);
}

void entitySlider(ShellContext& shell, const Command& c)
{
    Ribbon* ribbon = &shell.part<Ribbon>();
    // -1 without a slider on the active category; read unsigned it is
    // refused with the values above 89.
    const unsigned value = static_cast<unsigned>(ribbon->getSliderPos(c.id));
    if (value > 89)
        return;
    ribbon->setSliderPos(c.id, static_cast<int>(value));
    const std::vector<DbObjectId> ids = FrameworkSelection();
    const bool transparency = c.id == cmd::kTransparency;
    changeEach(ids, [transparency, value](QnDbEntity* entity) {
        if (transparency) {
            SetEntityTransparency(entity, value);
            return;
        }
        const unsigned short v = static_cast<unsigned short>(value);
        withParts(entity, [v](QnDbEntity* e) { e->setReFlex(v, 1); });
    });
    changed(shell, ids);
}

void chartKind(ShellContext& shell, const Command& c)
{
    if (const int kind = chartKindOf(c.id))
        PaneParts::of(shell).associationPane()->setChartKind(kind);
}

bool chartKindShown(const ShellContext& shell, const Command& c)
{
    const AssociationPane* pane = PaneParts::of(shell).associationPane();
    return pane && pane->chartKind() == chartKindOf(c.id);
}

void chartSettings(ShellContext&, const Command&) {}

void environmentSeries(ShellContext& shell, const Command& c)
{
    // Turning one on turns the other off.
    bool temperature = PaneParts::of(shell).associationPane()->showsTemperature(),
         rainfall = PaneParts::of(shell).associationPane()->showsRainfall();
    if (c.id == cmd::kChartTemperature) {
        temperature = !temperature;
        if (temperature)
            rainfall = false;
    } else {
        rainfall = !rainfall;
        if (rainfall)
            temperature = false;
    }
    PaneParts::of(shell).associationPane()->showEnvironmentSeries(temperature, rainfall);
}

bool environmentSeriesShown(const ShellContext& shell, const Command& c)
{
    return c.id == cmd::kChartTemperature
               ? PaneParts::of(shell).associationPane()->showsTemperature()
               : PaneParts::of(shell).associationPane()->showsRainfall();
}

} // namespace handlers
