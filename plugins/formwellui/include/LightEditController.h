#pragma once
// The light editor without its window: the values of the three scene lights
// (main, supplementary, back) of the working database, changed by fixed steps
// and written back into the light entities after every change.
#include "DbObjectId.h"
#include "FormwellUIExport.h"
#include "QnGeMatrix.h"

class VyDbDatabase;

namespace formwellui {

// The frame of a light: a turn by V degrees about the x axis (tilt), then by
// H degrees about the z axis (heading), then a move to the position (x, y, z).
// A point p of the light's own frame lands at (x, y, z) + Rz(H) Rx(V) p; the
// translation is the position itself.
FORMWELLUI_API QnGeMatrix lightFrame(double x, double y, double z, double v, double h);

class FORMWELLUI_API LightEditController {
public:
    enum Light { kMain = 0, kSupplementary = 1, kBack = 2 };
    // The values one arrow steps, per light.
    enum Field {
        kX,
        kY,
        kZ,
        kV,
        kH,
        kDiffuseR,
        kDiffuseG,
        kDiffuseB,
        kAmbientR,
        kAmbientG,
        kAmbientB,
        kSpecularR,
        kSpecularG,
        kSpecularB,
        kDirX,
        kDirY,
        kDirZ,
        kCutOff,
        kExponent,
        kFieldCount
    };

    struct Values {
        double field[kFieldCount] = {};
        int type = 0; // 0 parallel, 1 spot, 2 point
        DbObjectId id;
    };

    // Takes the working database (none: every value stays 0 and nothing is
    // written) and reads the three lights it names.
    LightEditController();

    VyDbDatabase* database() const { return m_db; }
    const Values& values(Light light) const { return m_lights[light]; }
    double step() const { return m_step; }
    void setStep(double step) { m_step = step; }

    // One click: delta -1 (the up arrow) adds the step, +1 subtracts it, any
    // other delta changes nothing; then all three lights are written.
    void stepField(Light light, Field field, int delta);
    // The light's type from the list position (-1: nothing chosen); written.
    void setType(Light light, int type);
    // The main light moves to the negated up vector given; written.
    void resetMain(double upX, double upY, double upZ);
    // Writes the three lights from the values (each frame built afresh from
    // its position, V and H) and asks for a redraw. The number written.
    int apply();
    // Counts every apply, for the views that show the values.
    int applyCount() const { return m_applies; }

private:
    void load();

    VyDbDatabase* m_db = nullptr;
    Values m_lights[3];
    double m_step = 100.0;
    int m_applies = 0;
};

} // namespace formwellui
