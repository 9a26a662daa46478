/*
 * Builds a small synthetic geology model and writes it as a new SQLite file. WriteGeoFixture
 * creates the database and its tables, and fill then adds meshes, boreholes, properties and lines
 * through one Writer, which keeps the error text for the caller. Shapes come from box, sheet and
 * prism, or from the layered solids, and all pass through Writer::mesh as a layer row, numbered
 * points and numbered triangles. The version in the options decides which rows are written and
 * how, while the tables are the same for each version. The special states, an endless view and a
 * broken triangle index, are applied after the normal content because they alter what fill has
 * written.
 */
#include "GeoFixture.h"

#include "LayeredSolids.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct P {
    double x, y, z;
};
// Zero-based indexes into Mesh::points. Writer::mesh stores a point's position in that vector as
// its XH, so these numbers also serve as the point ids in the database.
struct T {
    int a, b, c;
};
// Triangles share points by index, so points may not be reordered or dropped once triangles refer
// to them.
struct Mesh {
    std::vector<P> points;
    std::vector<T> triangles;
};

// A closed box from (x0, y0, z0) to (x1, y1, z1), outward faces.
Mesh box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    Mesh m;
    // Corners 0 to 3 go round the z0 face and 4 to 7 lie above them in the same order, so corner k
    // + 4 is over corner k.
    m.points = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Two triangles for each of the six faces. The outward winding holds only if x0 < x1, y0 < y1
    // and z0 < z1: the first triangle, 0-2-1, runs clockwise seen from above and so faces down.
    // Swapping one pair of limits turns the box inside out.
    m.triangles = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                   {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    return m;
}

// A height sheet of nx by ny cells over the square (x0, y0)-(x0+size, y0+size).
Mesh sheet(double x0, double y0, double size, int nx, int ny, double z, double relief)
{
    Mesh m;
    // Points are laid down row by row, with i running fastest, which gives point (i, j) the index
    // j * (nx + 1) + i. Both loops include their upper limit because nx cells need nx + 1 points.
    // The division below needs nx and ny above zero.
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = x0 + size * i / nx;
            const double y = y0 + size * j / ny;
            m.points.push_back({x, y, z + relief * std::sin(x * 0.05) * std::cos(y * 0.05)});
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Index of the cell's lower left corner. With nx = 10 the first cell has a = 0 and the
            // corners 0, 1, 12 and 11, giving the triangles 0-1-12 and 0-12-11, both
            // counterclockwise seen from above.
            const int a = j * (nx + 1) + i;
            m.triangles.push_back({a, a + 1, a + nx + 2});
            m.triangles.push_back({a, a + nx + 2, a + nx + 1});
        }
    return m;
}

// A six-sided prism around a vertical axis from z0 down to z1.
Mesh prism(double x, double y, double z0, double z1)
{
    Mesh m;
    // First ring: six points at z0, 60 degrees apart, 0.5 from the axis. The second ring repeats
    // their x and y at z1, so point 6 + k is directly below or above point k.
    for (int k = 0; k < 6; ++k) {
        const double a = k * 3.14159265358979323846 / 3.0;
        m.points.push_back({x + 0.5 * std::cos(a), y + 0.5 * std::sin(a), z0});
    }
    for (int k = 0; k < 6; ++k)
        m.points.push_back({m.points[k].x, m.points[k].y, z1});
    for (int k = 0; k < 6; ++k) {
        // The modulo joins the last side to the first: for k = 5 the neighbour is 0, not 6, which
        // would already belong to the other ring.
        const int n = (k + 1) % 6;
        m.triangles.push_back({k, n, 6 + n});
        m.triangles.push_back({k, 6 + n, 6 + k});
    }
    // Each cap is a fan from its ring's first point, 0 or 6. Six corners need four triangles, so k
    // stops at 4; the fans run in opposite directions because the caps face opposite ways.
    for (int k = 1; k < 5; ++k) {
        m.triangles.push_back({0, k + 1, k});
        m.triangles.push_back({6, 6 + k, 6 + k + 1});
    }
    return m;
}

// Thin layer over an open connection. Its methods return false on failure and leave the reason in
// m_error. A success doesn't clear that text, so callers stop at the first failure to keep the
// message that belongs to it.
class Writer {
public:
    explicit Writer(sqlite3* db) : m_db(db) {}
    // Takes one or several statements separated by semicolons and stops at the first that fails;
    // those before it have already run.
    bool exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // The text is copied before it is freed, since SQLite allocated it and only
            // sqlite3_free may release it.
            m_error = message ? message : "sqlite error";
            sqlite3_free(message);
            return false;
        }
        return true;
    }
    // Runs a statement with "?" values: numbers as doubles or integers,
    // texts as UTF-8 (nullptr binds null).
    struct V {
        // The constructors are implicit so that a braced list can mix kinds. The C++ type picks
        // the binding: 0 is bound as an integer, 0.0 as a real, "" as an empty text and a null
        // pointer as null.
        enum K { kNull, kInt, kReal, kText } k;
        long long i = 0;
        double d = 0;
        // Borrowed, not owned; it has to stay valid until run returns.
        const char* s = nullptr;
        V(int v) : k(kInt), i(v) {}
        V(double v) : k(kReal), d(v) {}
        V(const char* v) : k(v ? kText : kNull), s(v) {}
    };
    // Only for statements that return no rows: a single step must end in SQLITE_DONE, so a select
    // that yields a row counts as a failure.
    bool run(const char* sql, std::initializer_list<V> values)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            m_error = sqlite3_errmsg(m_db);
            return false;
        }
        // SQLite numbers parameters from 1.
        int n = 1;
        for (const V& v : values) {
            if (v.k == V::kInt)
                sqlite3_bind_int64(st, n, v.i);
            else if (v.k == V::kReal)
                sqlite3_bind_double(st, n, v.d);
            else if (v.k == V::kText)
                sqlite3_bind_text(st, n, v.s, -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, n);
            ++n;
        }
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            m_error = sqlite3_errmsg(m_db);
            return false;
        }
        return true;
    }
    // Writes the layer row, then the points, then the triangles. Type, layer name and mesh name
    // together identify a mesh: the point and triangle tables have them in their primary keys, so
    // a second mesh with the same three values fails at its first point. One prepared statement is
    // reused for all rows of a table, which avoids parsing the SQL again for each point.
    bool mesh(int type, const char* layName, const char* meshName, const char* attr, const Mesh& m)
    {
        if (!run("insert into m_Res_Lay(LayType, LayName, MeshName, LayAttr) values(?,?,?,?)",
                 {type, layName, meshName, attr}))
            return false;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db,
                           "insert into m_Res_Mesh_Pts(LayType, LayName, MeshName, XH, PX, PY, PZ) "
                           "values(?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        for (size_t i = 0; i < m.points.size(); ++i) {
            // A statement that has been stepped must be reset before new values can be bound. On
            // the first pass this does nothing.
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, type);
            // SQLITE_STATIC makes no copy, so both names must outlive the statement; they do, as
            // the caller holds them for the whole call.
            sqlite3_bind_text(st, 2, layName, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, meshName, -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 4, static_cast<int>(i));
            sqlite3_bind_double(st, 5, m.points[i].x);
            sqlite3_bind_double(st, 6, m.points[i].y);
            sqlite3_bind_double(st, 7, m.points[i].z);
            if (sqlite3_step(st) != SQLITE_DONE) {
                m_error = sqlite3_errmsg(m_db);
                sqlite3_finalize(st);
                return false;
            }
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(m_db,
                           "insert into m_res_Mesh(LayType, LayName, MeshName, TriID, P0ID, P1ID, "
                           "P2ID) values(?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        for (size_t i = 0; i < m.triangles.size(); ++i) {
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, type);
            sqlite3_bind_text(st, 2, layName, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, meshName, -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 4, static_cast<int>(i));
            // The point ids are bound as doubles, in keeping with the real columns that hold them.
            sqlite3_bind_double(st, 5, m.triangles[i].a);
            sqlite3_bind_double(st, 6, m.triangles[i].b);
            sqlite3_bind_double(st, 7, m.triangles[i].c);
            if (sqlite3_step(st) != SQLITE_DONE) {
                m_error = sqlite3_errmsg(m_db);
                sqlite3_finalize(st);
                return false;
            }
        }
        sqlite3_finalize(st);
        return true;
    }
    std::string m_error;

private:
    // Not owned: WriteGeoFixture opens and closes it.
    sqlite3* m_db;
};

// Run as one script by a single exec. Many inserts in fill name no columns, so adding, removing or
// moving a column here means changing the matching value list there. Several tables, such as
// m_o_JL and m_o_PS, stay empty. The two mesh tables are without rowid, which stores each mesh's
// rows together in index order.
const char* const kSchema =
    "create table DbVer(CurVer real, SoftVer real);"
    "create table m_x_Model(MXMC text, GcMaxZ real, GcMinZ real, GcBaseX real, GcBaseY real,"
    " ZBXMC text, GCBH text, ZbxAng real, ZbxX real, ZbxY real, ZbxZ real, GcBaseAng real,"
    " GcBaseZ real);"
    "create table m_x_Bound(XH integer, PX real, PY real);"
    "create table m_Res_Lay(LayType integer, LayName text, MeshName text, LayAttr text);"
    "create table m_jc_lay_Main(LayType integer, LayName text, MeshName text, LayAttr text);"
    "create table m_Res_Mesh_Pts(LayType integer, LayName text, MeshName text, XH integer,"
    " PX real, PY real, PZ real, primary key(LayType, LayName, MeshName, XH)) without rowid;"
    "create table m_res_Mesh(LayType integer, LayName text, MeshName text, TriID integer,"
    " P0ID real, P1ID real, P2ID real, primary key(LayType, LayName, MeshName, TriID))"
    " without rowid;"
    "create table m_o_ZK(ZKBH text, ZKLX text, ZKX real, ZKY real, ZKBG real);"
    "create table m_o_zk_dc(ZKBH text, DCDSD real, DCHD real, DCBH text);"
    "create table m_o_zk_qx(ZKBH text, QXSD real, QXFW real, QXQJ real);"
    "create table m_o_DC(DCBH text, DCLX integer, DCMC text, DCYS integer, DCBZ text);"
    "create table m_o_GZ(GZBH text, GZLX integer, GZBZ text);"
    "create table m_o_JL(JLBH text, PX real, PY real, JLBZ text);"
    "create table m_o_PS(PSBH text, PSBZ text);"
    "create table m_o_SB(SBBH text, SBBZ text);"
    "create table m_o_LX(LXBH text, LXBZ text);"
    "create table m_o_YM(YMBH text, YMBZ text);"
    "create table m_o_SW_DSLX(LXBH text, LXBZ text);"
    "create table m_o_SW_SLD(SLBH text, SLBZ text);"
    "create table m_o_SW_YSD(YSBH text, PX real, PY real, PZ real, YSBZ text);"
    "create table m_o_Property(DZLX integer, DZBH text, ZDMS text, ZDBH text, ZDVAL text);"
    "create table m_p_DiCeng(TableName text, BLBH text, BLMS text);"
    "create table m_o_zk_GZ(ZKBH text, GZBH text, QSKS real, ZZKS real, GZQX real, GZQJ real,"
    " ZZPOS real, QSPOS real, GZBZ text);"
    "create table m_o_ZK_TS(ZKBH text, TSBH text, TSSD real, TSDJ text, TSBZ text);"
    "create table m_o_PLine(PLID integer, XH integer, PX real, PY real, PZ real,"
    " PLCLOSE integer);"
    "create table m_gzw_sggl(LayName text, MeshName text, PLZXID integer, PLJMID integer,"
    " BZ text);"
    "create table m_o_XianLU(XLBH text, XH integer, PX real, PY real, PZ real);"
    "create table m_o_ZK_QY(ZKBH text, QYZBMC text, QYDSD real, QYZBVAL real);";

// Returns false at the first failed statement; the ok chain skips everything after it, so m_error
// still describes the original cause. Must run inside the caller's transaction and before the
// damage options. Meshes stay in local coordinates, within the 200 by 200 square for the main
// model, whatever the version.
bool fill(Writer& w, const GeoFixtureOptions& o)
{
    const double v = o.version;
    // Below this limit borehole collars include the model's base point, and from it on they are
    // relative. Version 1.14 puts ZK1 at kGeoFixtureBaseX + 60, version 1.15 at 60. Only collars
    // change; the meshes do not.
    const bool absoluteCollars = v < 1.145;
    const double bx = absoluteCollars ? kGeoFixtureBaseX : 0.0;
    const double by = absoluteCollars ? kGeoFixtureBaseY : 0.0;
    // Decides where property names go: into the property rows themselves, or into m_p_DiCeng,
    // where they are found by code.
    const bool named = v > 1.115;

    bool ok = w.run("insert into DbVer(CurVer, SoftVer) values(?, ?)", {v, 3.2}) &&
              w.run("insert into m_x_Model values(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    {"合成地质模型", 150.0, -60.0, kGeoFixtureBaseX, kGeoFixtureBaseY, "CGCS2000",
                     "KC-2026-01", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    // Four corners in order around the square; the first is not repeated at the end.
    const double bound[4][2] = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
    for (int i = 0; ok && i < 4; ++i)
        ok = w.run("insert into m_x_Bound values(?,?,?)", {i, bound[i][0], bound[i][1]});
    if (!ok)
        return false;

    // Terrain and engineering geology.
    ok = w.mesh(1, "DB", "地表地形面", "{\"ATTR_COLOR\":65280,\"ATTR_TMD\":0.3,\"坡度\":\"缓\"}",
                sheet(0, 0, 200, 10, 10, 100, 2)) &&
         w.mesh(103, "Q4", "粉质黏土",
                "{\"ATTR_COLOR\":3381708,\"ATTR_TMD\":0.255,\"ATTR_BH\":\"Q4\",\"ATTR_MC\":"
                "\"粉质黏土\",\"备注\":\"可塑\"}",
                box(0, 0, 90, 200, 200, 98)) &&
         w.mesh(102, "J1", "砂岩上段", "{\"ATTR_COLOR\":6728413,\"ATTR_BH\":\"J1\"}",
                box(0, 0, 80, 200, 200, 90)) &&
         w.mesh(102, "J1", "砂岩下段", "{\"ATTR_COLOR\":6728413,\"ATTR_BH\":\"J1\"}",
                box(0, 0, 70, 200, 200, 80)) &&
         w.mesh(102, "T3", "灰岩", "", box(0, 0, 40, 200, 200, 70)) &&
         w.mesh(4, "F1", "F1断层面", "{\"ATTR_BH\":\"F1\",\"ATTR_MC\":\"F1断层面\"}",
                sheet(90, 0, 20, 2, 20, 70, 0));
    // Bulk bodies for larger files. Each sheet lies 0.1 below the previous one and has the same
    // relief, so they run parallel and never cross.
    for (int b = 0; ok && b < o.extraBodies; ++b) {
        char lay[32], name[32];
        std::snprintf(lay, sizeof lay, "B%03d", b);
        std::snprintf(name, sizeof name, "体%03d", b);
        // Cells along one side, rounded down, so the result can fall short of the requested count.
        // For 1000 triangles n is 22 and the other side is 500 / 22 = 22 cells, which gives 968.
        // The fallback to 1 below avoids a division by zero when n is 0.
        const int n = static_cast<int>(std::sqrt(o.bodyTriangles / 2.0));
        ok = w.mesh(102, lay, name, "{\"ATTR_COLOR\":8421504}",
                    sheet(0, 0, 200, n, o.bodyTriangles / 2 / (n > 0 ? n : 1), 60 - b * 0.1, 1.5));
    }
    if (!ok)
        return false;
    if (v >= 1.185) {
        ok = w.mesh(11, "SW1", "地下水位面", "{\"ATTR_BH\":\"SW1\",\"ATTR_TMD\":0.5}",
                    sheet(0, 0, 200, 4, 4, 95, 0.5)) &&
             w.mesh(11002, "SL1", "集中渗流带1", "{\"ATTR_BH\":\"SL1\"}",
                    box(95, 0, 50, 105, 200, 85)) &&
             w.mesh(13000, "III", "III级围岩", "{\"WYFJ_DJ\":\"III\"}",
                    box(20, 20, 45, 180, 180, 75)) &&
             w.mesh(12000, "SD", "隧洞", "", box(0, 95, 60, 200, 105, 66));
        // The prisms match the borehole tables. ZK1's collar is at 101, so its strata ending at
        // depths 5 and 12 reach down to 96 and 89, and those depths are the mesh names. The mesh
        // named 3.5 is a thin disc from 97.6 to 97.4, centred on 101 - 3.5 = 97.5.
        if (ok && o.boreholeLayers) {
            ok = w.mesh(201, "ZK1", "5", "{\"ATTR_BH\":\"Q4\",\"ATTR_MC\":\"粉质黏土\"}",
                        prism(60, 60, 101, 96)) &&
                 w.mesh(201, "ZK1", "12", "{\"ATTR_BH\":\"J1\",\"ATTR_MC\":\"砂岩\"}",
                        prism(60, 60, 96, 89)) &&
                 w.mesh(201, "ZK2", "8", "{\"ATTR_BH\":\"Q4\",\"ATTR_MC\":\"粉质黏土\"}",
                        prism(120, 80, 100.5, 92.5)) &&
                 w.mesh(203, "ZK1", "3.5", "{\"ATTR_BH\":\"SW1\"}", prism(60, 60, 97.6, 97.4));
        }
    }
    if (ok && v >= 1.195) {
        ok = w.mesh(12001, "1号硐室", "主洞", "", box(40, 90, 60, 160, 110, 68)) &&
             w.run("insert into m_gzw_sggl values(?,?,?,?,?)",
                   {"1号硐室", "主洞", 1, 2, "{\"冠号\":\"DK\",\"里程\":1250.5}"});
        const double axis[3][3] = {{40, 100, 62}, {100, 100, 62}, {160, 100, 62}};
        for (int i = 0; ok && i < 3; ++i)
            ok = w.run("insert into m_o_PLine values(?,?,?,?,?,?)",
                       {1, i, axis[i][0], axis[i][1], axis[i][2], 0});
        const double sect[5][2] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}};
        for (int i = 0; ok && i < 5; ++i)
            ok = w.run("insert into m_o_PLine values(?,?,?,?,?,?)",
                       {2, i, sect[i][0], sect[i][1], 0.0, 1});
    }
    if (!ok)
        return false;

    // Boreholes: ZK1 and ZK3 vertical, ZK2 inclined.
    ok =
        w.run("insert into m_o_ZK values(?,?,?,?,?)", {"ZK1", "技术孔", bx + 60, by + 60, 101.0}) &&
        w.run("insert into m_o_ZK values(?,?,?,?,?)", {"ZK2", "斜孔", bx + 120, by + 80, 100.5}) &&
        w.run("insert into m_o_ZK values(?,?,?,?,?)", {"ZK3", "鉴别孔", bx + 150, by + 150, 99.0});
    // Depths are measured to the bottom of each stratum, in rising order within a hole. Thickness
    // is the difference from the row before, as in 12 - 5 = 7, except for ZK1's last row, which
    // holds 0 although the depth grows by 8.
    const struct {
        const char* hole;
        double bottom, thickness;
        const char* code;
    } strata[] = {{"ZK1", 5, 5, "Q4"}, {"ZK1", 12, 7, "J1"}, {"ZK1", 20, 0, "T3"},
                  {"ZK2", 8, 8, "Q4"}, {"ZK2", 16, 8, "J1"}, {"ZK3", 4, 4, "Q4"},
                  {"ZK3", 10, 6, "J1"}};
    for (const auto& s : strata)
        ok = ok && w.run("insert into m_o_zk_dc values(?,?,?,?)",
                         {s.hole, s.bottom, s.thickness, s.code});
    ok = ok && w.run("insert into m_o_zk_qx values(?,?,?,?)", {"ZK2", 10.0, 45.0, 80.0}) &&
         w.run("insert into m_o_zk_qx values(?,?,?,?)", {"ZK2", 16.0, 45.0, 75.0});
    ok = ok &&
         w.run("insert into m_o_DC values(?,?,?,?,?)", {"Q4", 1, "粉质黏土", 3381708, "第四系"}) &&
         w.run("insert into m_o_DC values(?,?,?,?,?)", {"J1", 0, "砂岩", 6728413, ""}) &&
         w.run("insert into m_o_DC values(?,?,?,?,?)", {"T3", 0, "灰岩", 8421504, ""});
    // The kind and object say what the property belongs to: 0 with a stratum code, 5 with a
    // borehole. Values are texts, even those that look like numbers.
    const struct {
        int kind;
        const char* object;
        const char* name;
        const char* code;
        const char* value;
    } props[] = {{0, "Q4", "颜色", "P05", "黄褐色"}, {0, "Q4", "地层编号", "P01", "Q4"},
                 {0, "Q4", "含水率", "P20", "23.5"}, {0, "Q4", "天然重度γ(kN/m3)", "P12", "19.2"},
                 {0, "J1", "地层编号", "P01", "J1"}, {0, "J1", "岩性名称", "P02", "砂岩"},
                 {5, "ZK1", "孔深", "K01", "20"}};
    for (const auto& p : props)
        ok = ok && w.run("insert into m_o_Property values(?,?,?,?,?)",
                         {p.kind, p.object, named ? p.name : nullptr, p.code, p.value});
    // With the names left null above, this table is the only place that has them. Rows are keyed
    // by table and code, not by object, so P01, used by both Q4 and J1, is written twice; the
    // table has no key that would refuse it.
    if (!named) {
        for (const auto& p : props)
            ok = ok && w.run("insert into m_p_DiCeng values(?,?,?)",
                             {p.kind == 0 ? "m_o_DC" : "m_o_ZK", p.code, p.name});
    }
    ok = ok &&
         w.run("insert into m_o_GZ values(?,?,?)",
               {"F1", 1, "{\"走向\":\"NE30\",\"倾角\":\"65\"}"}) &&
         w.run("insert into m_o_SW_SLD values(?,?)", {"SL1", "{\"渗透系数\":\"1e-3\"}"});
    if (ok && v >= 1.185)
        ok = w.run("insert into m_o_SW_YSD values(?,?,?,?,?)",
                   {"YS1", 80.0, 90.0, 60.0, "{\"流量\":\"2.5L/s\"}"});
    if (ok && v >= 1.155) {
        ok = w.run("insert into m_o_ZK_QY values(?,?,?,?)", {"ZK1", "含水率", 3.0, 23.5}) &&
             w.run("insert into m_o_ZK_QY values(?,?,?,?)", {"ZK1", "含水率", 8.0, 18.1}) &&
             w.run("insert into m_o_ZK_QY values(?,?,?,?)", {"ZK3", "含水率", 2.0, 25.0}) &&
             w.run("insert into m_o_ZK_QY values(?,?,?,?)", {"ZK1", "密度", 3.0, 1.9}) &&
             w.run("insert into m_o_ZK_QY values(?,?,?,?)", {"ZK3", "密度", 2.0, 1.9});
    }
    if (ok && o.layeredSolids) {
        layeredsolids::Options lo;
        lo.turnDegrees = o.turnDegrees;
        lo.seed = o.seed;
        int place = 0;
        for (layeredsolids::Kind kind : layeredsolids::kAllKinds) {
            // Places are handed out in the order of kAllKinds, so the place table needs at least
            // one entry per kind. Adding a kind means adding a place.
            const GeoFixtureModelPlace at = kGeoFixtureModelPlaces[place++];
            const layeredsolids::Model model = layeredsolids::make(kind, lo);
            // Copies a body into this file's mesh form and moves it to its place in plan only;
            // heights stay as generated.
            auto meshOf = [&](const layeredsolids::Body& body) {
                Mesh m;
                for (const layeredsolids::Point& p : body.points)
                    m.points.push_back({p.x + at.x, p.y + at.y, p.z});
                for (const layeredsolids::Triangle& t : body.triangles)
                    m.triangles.push_back({t[0], t[1], t[2]});
                return m;
            };
            const char* layer = layeredsolids::nameOf(kind);
            // The solids of one kind share a layer and differ by mesh name, so body names must be
            // unique within a model. Each surface below gets a layer of its own, named from the
            // kind and the body. That temporary string lives until the call ends, which the
            // uncopied binding in mesh relies on.
            for (const layeredsolids::Body& body : model.solids)
                ok = ok && w.mesh(102, layer, body.name.c_str(), "{\"ATTR_COLOR\":10526880}",
                                  meshOf(body));
            for (const layeredsolids::Body& body : model.surfaces)
                ok = ok && w.mesh(4, (std::string(layer) + " " + body.name).c_str(),
                                  body.name.c_str(), "", meshOf(body));
        }
    }
    const double route[4][3] = {{10, 100, 64}, {60, 100, 64}, {120, 100, 64}, {190, 100, 64}};
    for (int i = 0; ok && i < 4; ++i)
        ok = w.run("insert into m_o_XianLU values(?,?,?,?,?)",
                   {"XL1", i, route[i][0], route[i][1], route[i][2]});
    // The second route reuses the first two points of the first, moved 20 along y: (10, 120) and
    // (60, 120).
    for (int i = 0; ok && i < 2; ++i)
        ok = w.run("insert into m_o_XianLU values(?,?,?,?,?)",
                   {"XL2", i, route[i][0], route[i][1] + 20, route[i][2]});
    return ok;
}

} // namespace

// Replaces whatever is at the path. On failure the file is removed again, so a half-written model
// is never left behind under normal conditions, and the reason goes to error unless that is null.
// On success error is not touched.
bool WriteGeoFixture(const std::string& path, const GeoFixtureOptions& options, std::string* error)
{
    // An existing database would keep its tables, and the create statements would then fail. A
    // missing file is fine, so the result is ignored.
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. The message belongs to
        // that connection and has to be read before it is closed; closing a null one does nothing.
        if (error)
            *error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return false;
    }
    // The order of the steps below matters. The page size takes effect only before the first table
    // is written, and the journal and synchronous settings must come before begin. One transaction
    // around all inserts spares a commit per row. Without a journal nothing can be rolled back,
    // hence the removal on failure. The view replaces m_x_Bound after fill has used it as a table;
    // x starts at 1 and grows, so a reader waits for x < 0 in vain. The damaged mesh is a box with
    // points 0 to 7, so index 1000000 matches none.
    Writer w(db);
    // Small pages keep the small models small; large ones keep SQLite's.
    const bool ok = (options.extraBodies > 0 || w.exec("pragma page_size=512;")) &&
                    w.exec("pragma journal_mode=off; pragma synchronous=off; begin;") &&
                    w.exec(kSchema) && fill(w, options) &&
                    (!options.endlessView ||
                     w.exec("drop table m_x_Bound; create view m_x_Bound as with recursive "
                            "c(x) as (select 1 union all select x + 1 from c) select x as XH, "
                            "0 as PX, 0 as PY from c where x < 0;")) &&
                    (!options.damagedMesh ||
                     w.exec("update m_res_Mesh set P1ID = 1000000 where LayName = 'J1' and "
                            "MeshName = '砂岩上段';")) &&
                    w.exec("commit;");
    // The text is the Writer's own copy, so it doesn't depend on the connection staying open.
    if (!ok && error)
        *error = w.m_error;
    // Closed before the removal, as some platforms refuse to delete an open file.
    sqlite3_close(db);
    if (!ok)
        std::remove(path.c_str());
    return ok;
}
