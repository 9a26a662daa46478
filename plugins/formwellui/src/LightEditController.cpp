// The light editor's values and how they reach the three light entities.
#include "LightEditController.h"

#include "DbHostApplicationServices.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VySpLights.h"

#include <cmath>

namespace formwellui {

namespace {

// Holds the values of three lights in memory and pushes them into the database's light entities.
// load() reads the entities once, from the constructor; after that stepField(), setType() and
// resetMain() change m_lights and call apply(), which writes all three lights and asks for a
// redraw. Each entity is open only for its own pass through the loop.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

DbObjectId lightId(VyDbDatabase* db, int light)
{
    switch (light) {
    case LightEditController::kMain:
        return db->getMainLight();
    case LightEditController::kSupplementary:
        return db->getSuppLight();
    // Catches index 2, the last that load() passes.
    default:
        return db->getBackLight();
    }
}

// Reads three neighbouring fields from the given address, as store() writes them; the Field enum
// must therefore keep each such group together and in x, y, z order.
QnGePoint triple(const double* f) { return QnGePoint(f[0], f[1], f[2]); }

void store(double* f, const QnGePoint& p)
{
    f[0] = p.x;
    f[1] = p.y;
    f[2] = p.z;
}

} // namespace

QnGeMatrix lightFrame(double x, double y, double z, double v, double h)
{
    const double cv = std::cos(v * kDegree), sv = std::sin(v * kDegree);
    const double ch = std::cos(h * kDegree), sh = std::sin(h * kDegree);
    QnGeMatrix m;
    // The vectors are the columns of Rz(H) Rx(V). With V = 90 and H = 0 they are (1, 0, 0), (0, 0,
    // 1) and (0, -1, 0), so the light's own y axis points up.
    m.setCoordSystem(QnGePoint(x, y, z), QnGeVector(ch, sh, 0.0), QnGeVector(-sh * cv, ch * cv, sv),
                     QnGeVector(sh * sv, -ch * sv, cv));
    return m;
}

LightEditController::LightEditController()
{
    DbHostApplicationServices* host = dbHostApplicationServices();
    m_db = host ? host->workingDatabase() : nullptr;
    load();
}

void LightEditController::load()
{
    if (!m_db)
        return;
    for (int i = 0; i < 3; ++i) {
        Values& v = m_lights[i];
        v.id = lightId(m_db, i);
        QnDbEntity* entity = nullptr;
        // A light that is not named or cannot be opened keeps its zeros, and the next one is
        // tried.
        if (v.id.isNull() || vydbOpenQnDbEntity(entity, v.id, WqDb::kForRead) != Ncad::eOk ||
            !entity)
            continue;
        if (const VySpLight* light = VySpLight::cast(entity)) {
            store(&v.field[kX], light->GetPosition());
            store(&v.field[kAmbientR], light->GetLightAmbint());
            store(&v.field[kDiffuseR], light->GetLightDiffuse());
            store(&v.field[kSpecularR], light->GetLightSpe());
            store(&v.field[kDirX], light->GetDirection());
            v.field[kCutOff] = light->GetCutOff();
            v.field[kExponent] = light->GetExponent();
            v.type = light->GetLightType();
        }
        // Also reached when the entity is no VySpLight, since it was opened all the same.
        entity->close();
    }
}

void LightEditController::stepField(Light light, Field field, int delta)
{
    // Returns before apply(), so a bad field is neither written nor counted.
    if (field < 0 || field >= kFieldCount)
        return;
    if (delta == -1)
        m_lights[light].field[field] += m_step;
    else if (delta == 1)
        m_lights[light].field[field] -= m_step;
    apply();
}

void LightEditController::setType(Light light, int type)
{
    m_lights[light].type = type;
    apply();
}

void LightEditController::resetMain(double upX, double upY, double upZ)
{
    // An up vector of (0, 0, 1) puts the light at z = -1; its other values stay.
    m_lights[kMain].field[kX] = -upX;
    m_lights[kMain].field[kY] = -upY;
    m_lights[kMain].field[kZ] = -upZ;
    apply();
}

int LightEditController::apply()
{
    // Counted before the database test, so the count rises without a database too.
    ++m_applies;
    if (!m_db)
        return 0;
    int written = 0;
    for (const Values& v : m_lights) {
        QnDbEntity* entity = nullptr;
        if (v.id.isNull() || vydbOpenQnDbEntity(entity, v.id, WqDb::kForWrite) != Ncad::eOk ||
            !entity)
            continue;
        if (VySpLight* light = VySpLight::cast(entity)) {
            const double* f = v.field;
            // The frame is made anew from the values each time, never
            // composed with the one the light holds.
            light->SetVyDbEntityMartix(lightFrame(f[kX], f[kY], f[kZ], f[kV], f[kH]));
            light->SetPosition(triple(&f[kX]));
            light->SetLightDiffuse(triple(&f[kDiffuseR]));
            light->SetLightAmbint(triple(&f[kAmbientR]));
            light->SetLightSpe(triple(&f[kSpecularR]));
            light->SetLightType(static_cast<VySpLight::LightType>(v.type));
            light->SetDirection(triple(&f[kDirX]));
            light->SetSpotCutoff(f[kCutOff]);
            light->SetSpotExponent(f[kExponent]);
            ++written;
        }
        entity->close();
    }
    // Sent even when no light could be written.
    vyedCommand(L"redrawall");
    return written;
}

} // namespace formwellui
