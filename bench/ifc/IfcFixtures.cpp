/*
 * Writes synthetic IFC models as STEP text, printed entity by entity through stdio. Both writers
 * first emit the same preamble, whose entity numbers below 100 cover the spatial tree, a shared
 * placement, the upward direction and the geometry context, then add their own entities from #100
 * on. Those refer back to the preamble by literal numbers such as #20 and #24, so renumbering
 * there must be carried into both writers.
 */
#include "IfcFixtures.h"

#include <cmath>
#include <cstdio>

namespace ifcbench {

namespace {

// The GlobalIds fixed here have values below 10, clear of those guid makes for the walls, which
// start at 107.
void header(FILE* f, const char* schema)
{
    std::fprintf(
        f,
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
        "FILE_NAME('bench.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('%s'));\n"
        "ENDSEC;\nDATA;\n"
        "#1=IFCPROJECT('0000000000000000000001',$,'Bench',$,$,$,$,(#24),$);\n"
        "#2=IFCSITE('0000000000000000000002',$,'Site',$,$,#20,$,$,.ELEMENT.,$,$,$,$,$);\n"
        "#3=IFCBUILDING('0000000000000000000003',$,'Building',$,$,#20,$,$,.ELEMENT.,$,$,$);\n"
        "#4=IFCBUILDINGSTOREY('0000000000000000000004',$,'Storey',$,$,#20,$,$,.ELEMENT.,0.);\n"
        "#6=IFCRELAGGREGATES('0000000000000000000006',$,$,$,#1,(#2));\n"
        "#7=IFCRELAGGREGATES('0000000000000000000007',$,$,$,#2,(#3));\n"
        "#8=IFCRELAGGREGATES('0000000000000000000008',$,$,$,#3,(#4));\n"
        "#20=IFCLOCALPLACEMENT($,#21);\n#21=IFCAXIS2PLACEMENT3D(#22,$,$);\n"
        "#22=IFCCARTESIANPOINT((0.,0.,0.));\n#23=IFCDIRECTION((0.,0.,1.));\n"
        "#24=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);\n",
        schema);
}

// A GlobalId of 22 characters from a number.
std::string guid(long n)
{
    static const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    std::string s(22, '0');
    // Fills base-64 digits from the right and leaves '0' as padding: 107 gives digit 43 ('h'),
    // then 1, so the text ends in "1h".
    for (int i = 21; i >= 0 && n > 0; --i, n /= 64)
        s[size_t(i)] = digits[n % 64];
    return s;
}

} // namespace

bool WriteWalls(const std::string& path, int walls)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    header(f, "IFC2X3");
    long id = 100;
    std::string contained;
    for (int w = 0; w < walls; ++w) {
        // The integer division starts a new row after 100 walls: wall 250 lands at x = 250, y =
        // 10.
        const double x = (w % 100) * 5.0, y = (w / 100) * 5.0;
        // A wall takes eight consecutive numbers, p to p + 7, the product itself last; the step of
        // id below must match.
        const long p = id;
        std::fprintf(
            f,
            "#%ld=IFCCARTESIANPOINT((%.3f,%.3f,0.));\n#%ld=IFCAXIS2PLACEMENT3D(#%ld,$,$);\n"
            "#%ld=IFCLOCALPLACEMENT(#20,#%ld);\n"
            "#%ld=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,4.,0.3);\n"
            "#%ld=IFCEXTRUDEDAREASOLID(#%ld,#21,#23,3.);\n"
            "#%ld=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#%ld));\n"
            "#%ld=IFCPRODUCTDEFINITIONSHAPE($,$,(#%ld));\n"
            "#%ld=IFCWALLSTANDARDCASE('%s',$,'Wall %d',$,$,#%ld,#%ld,$);\n",
            p, x, y, p + 1, p, p + 2, p + 1, p + 3, p + 4, p + 3, p + 5, p + 4, p + 6, p + 5, p + 7,
            guid(p + 7).c_str(), w, p + 2, p + 6);
        contained += (contained.empty() ? "#" : ",#") + std::to_string(p + 7);
        id += 8;
    }
    std::fprintf(
        f, "#%ld=IFCRELCONTAINEDINSPATIALSTRUCTURE('0000000000000000000009',$,$,$,(%s),#4);\n", id,
        contained.c_str());
    std::fprintf(f, "ENDSEC;\nEND-ISO-10303-21;\n");
    // fclose flushes what is still buffered, so an error at that point also returns false.
    return std::fclose(f) == 0;
}

// The grid side is rounded, so the count is approximate: 200000 gives n = 316 and 2 * 316 * 316 =
// 199712 triangles.
bool WriteTin(const std::string& path, int triangles)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    header(f, "IFC4");
    // n x n cells of two triangles each.
    const int n = std::max(1, static_cast<int>(std::lround(std::sqrt(triangles / 2.0))));
    std::fprintf(f, "#100=IFCCARTESIANPOINTLIST3D((");
    // The face indices below rely on this order: row by row, n + 1 points in a row.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            std::fprintf(f, "%s(%d.,%d.,%.3f)", (i || j) ? "," : "", i, j,
                         std::sin(i * 0.1) * std::cos(j * 0.1) * 10);
    std::fprintf(f, "),$);\n#101=IFCTRIANGULATEDFACESET(#100,$,$,(");
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Indices into the point list count from 1. With n = 1 the corners are a = 1, b = 2, c
            // = 3, d = 4, giving (1,2,4) and (1,4,3), both counter-clockwise from above and
            // sharing the diagonal a-d.
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 1, d = c + 1;
            std::fprintf(f, "%s(%d,%d,%d),(%d,%d,%d)", (i || j) ? "," : "", a, b, d, a, d, c);
        }
    std::fprintf(
        f, "),$);\n#102=IFCSHAPEREPRESENTATION(#24,'Body','Tessellation',(#101));\n"
           "#103=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));\n"
           "#104=IFCGEOGRAPHICELEMENT('000000000000000000000A',$,'Terrain',$,$,#20,#103,$,$);\n"
           "#105=IFCRELCONTAINEDINSPATIALSTRUCTURE('000000000000000000000B',$,$,$,(#104),#2);\n"
           "ENDSEC;\nEND-ISO-10303-21;\n");
    return std::fclose(f) == 0;
}

} // namespace ifcbench
