/*
 * Meshes one IFC file twice, in this process through IfcEngine and in a child process through a
 * node script, and boils each result down to a Side whose products are keyed by instance number.
 * Compare joins the two maps on that number, judges presence and boxes product by product, then
 * triangles class by class, and leaves a Comparison that the text methods only read. A failed run
 * hands back a Side with its error set and no products, so error has to be looked at before
 * comparing. Boxes, volumes and tolerances are in file units; LengthUnitMetres supplies the factor
 * to metres.
 */
#include "IfcCrossCheck.h"

#include "IfcEngine.h"
#include "IfcStyles.h"
#include "StepFile.h"

#include <vyplat/Locale.h>
#include <vyplat/Text.h>

#include <json/json.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

namespace ifccheck {

using namespace orvista::ifc;

size_t Side::triangles() const
{
    size_t n = 0;
    for (const auto& p : products)
        n += p.second.triangles;
    return n;
}

// The result is independent of the chosen corner only for a closed mesh with consistent facing;
// for an open one it is merely a number that depends on where the first triangle starts. Each
// index must be below points.size() / 3, as nothing is checked here.
double SignedVolume(const std::vector<double>& points,
                    const std::vector<std::array<uint32_t, 3>>& triangles)
{
    if (triangles.empty())
        return 0;
    // Taken from the first corner, so that coordinates far from the origin
    // lose no digits.
    const double* o = &points[3 * size_t(triangles[0][0])];
    double volume = 0;
    for (const auto& t : triangles) {
        double p[3][3];
        for (size_t k = 0; k < 3; ++k)
            for (size_t c = 0; c < 3; ++c)
                p[k][c] = points[3 * size_t(t[k]) + c] - o[c];
        // The determinant is six times the signed volume of the tetrahedron between o and the
        // triangle, hence the division at the end. A triangle that touches o has a zero row and
        // adds nothing: for corners (0,0,0), (1,0,0), (0,1,0), (0,0,1) with o at the origin only
        // the slanted face counts, giving 1 / 6.
        volume += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                  p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                  p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    }
    return volume / 6;
}

// Works in two passes: corners are first numbered by position, because meshes may repeat a corner
// for each face, then directed edges between those numbers are counted and matched with their
// opposites.
bool ClosedMesh(const std::vector<double>& points,
                const std::vector<std::array<uint32_t, 3>>& triangles, double weld)
{
    if (triangles.empty())
        return false;
    struct Hash {
        size_t operator()(const std::array<long long, 3>& k) const
        {
            // In unsigned arithmetic: far-away corners' products overflow.
            const auto u = [&k](size_t c) { return static_cast<uint64_t>(k[c]); };
            return std::hash<uint64_t>()(u(0) * 73856093ULL ^ u(1) * 19349663ULL ^
                                         u(2) * 83492791ULL);
        }
    };
    std::unordered_map<std::array<long long, 3>, uint32_t, Hash> corners;
    std::vector<uint32_t> id(points.size() / 3);
    // Corners are snapped to a grid of pitch weld, so equal keys mean the same corner: with weld
    // 0.001, the coordinates 1.0001 and 1.0004 both become 1000.
    for (size_t i = 0; i < id.size(); ++i) {
        std::array<long long, 3> key{};
        for (size_t c = 0; c < 3; ++c)
            key[c] = std::llround(points[3 * i + c] / weld);
        // The size is taken before the insertion, so a new key gets the next free number; for a
        // known key emplace inserts nothing and returns the number given earlier.
        id[i] = corners.emplace(key, uint32_t(corners.size())).first->second;
    }
    std::unordered_map<uint64_t, int> edges; // from << 32 | to: how often
    for (const auto& t : triangles) {
        const uint32_t a = id[t[0]], b = id[t[1]], c = id[t[2]];
        // With two corners welded, the triangle has shrunk to a line whose remaining edges run to
        // and fro between the same two corners. Counting them would raise the counts of edges that
        // real neighbours share and make a closed mesh look open.
        if (a == b || b == c || c == a)
            continue;
        for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            ++edges[uint64_t(from) << 32 | to];
    }
    // Every triangle collapsed, so there is no surface left; without this test the loop below
    // would find nothing wrong and report it closed.
    if (edges.empty())
        return false;
    // Swapping the halves of the key gives the opposite edge: 3 to 7 is stored as 3 << 32 | 7 and
    // looked up as 7 << 32 | 3. A missing opposite is a hole; a count of two means a neighbour
    // faces the wrong way or more than two triangles meet there.
    for (const auto& [edge, n] : edges) {
        const auto back = edges.find(edge >> 32 | (edge & 0xFFFFFFFFull) << 32);
        if (n != 1 || back == edges.end() || back->second != 1)
            return false;
    }
    return true;
}

Peer DefaultPeer()
{
    Peer peer;
    peer.script = IFC_COMPARE_SCRIPT;
    peer.node = IFC_COMPARE_NODE;
    peer.webIfcDir = IFC_COMPARE_WEBIFC_DIR;
    // A variable that is set but empty counts as unset, so the folder from the build stays.
    if (const char* dir = std::getenv("WEBIFC_DIR"); dir && *dir)
        peer.webIfcDir = dir;
    return peer;
}

Side RunOurs(const std::string& path, int segments, bool styleParts, bool measure)
{
    Side side;
    // The factor turns a length in metres into file units: in a millimetre file 1e-6 / 0.001 gives
    // 0.001 units. This reads the file separately, before the clock starts, so it does not count
    // as import time.
    const double weld = 1e-6 / LengthUnitMetres(path); // a micrometre
    // Measuring the meshes is left out of the time.
    std::chrono::steady_clock::duration measuring{};
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    if (!engine->open(path, error)) {
        side.error = "ours cannot open " + path + ": " + error;
        return side;
    }
    bool present = false;
    if (!engine->useSchema(SchemaForFileSchema(engine->fileSchema(present), present))) {
        side.error = "ours knows no schema " + engine->fileSchema(present);
        return side;
    }
    Instance current = 0;
    // The callback holds current by reference and reads it when a line arrives, so current must be
    // set before a product is calculated. Lines logged before the first product gather under 0;
    // several for one product are joined with "; ".
    engine->setLog([&side, &current](const std::string& line) {
        std::string& r = side.reasons[current];
        r += (r.empty() ? "" : "; ") + line;
    });
    StyleBook styles;
    // Walks the class tree from IFCPRODUCT downwards, asking for the instances of one class at a
    // time.
    std::vector<std::string> stack{"IFCPRODUCT"};
    ProductGeometry g;
    while (!stack.empty()) {
        const std::string e = stack.back();
        stack.pop_back();
        for (const std::string& s : engine->subtypes(e))
            stack.push_back(s);
        // Tested after the subtypes are pushed, so skipping a class does not skip those derived
        // from it; that is why the standard-case opening is named as well.
        if (e == "IFCSPACE" || e == "IFCOPENINGELEMENT" || e == "IFCOPENINGSTANDARDCASE")
            continue;
        for (Instance p : engine->extent(e)) {
            engine->setCircleSegments(segments);
            current = p;
            if (!engine->calculateProduct(p, g) || g.triangles.empty()) {
                // No mesh came out, so find out whether there was anything to mesh. Only a product
                // whose body representations hold no items becomes bodiless; one with items is
                // left out of both sets, and Compare then counts it as missing here if web-ifc has
                // it.
                bool items = false;
                for (Instance rep : BodyRepresentations(*engine, p))
                    items = items || !Instances(engine->attribute(rep, "Items")).empty();
                if (!items)
                    side.bodiless.insert(p);
                continue;
            }
            if (styleParts)
                ProductStyleParts(*engine, styles, p, g);
            ProductMesh& m = side.products[p];
            m.cls = engine->entityName(p);
            m.triangles = g.triangles.size();
            // Box, volume and closed keep their defaults on this path, so such a side is good for
            // counts and times but not for the box test in Compare.
            if (!measure) {
                engine->cleanMemory();
                continue;
            }
            m.name = vyplat::wideToUtf8(WideText(engine->attribute(p, "Name")));
            const auto m0 = std::chrono::steady_clock::now();
            const double inf = std::numeric_limits<double>::infinity();
            // Starts inside out, so that the first corner sets both the low and the high end
            // whatever its sign.
            m.box = {inf, inf, inf, -inf, -inf, -inf};
            for (const auto& t : g.triangles)
                for (uint32_t v : t)
                    for (int k = 0; k < 3; ++k) {
                        const double x = g.points[3 * size_t(v) + size_t(k)];
                        m.box[size_t(k)] = std::min(m.box[size_t(k)], x);
                        m.box[size_t(k) + 3] = std::max(m.box[size_t(k) + 3], x);
                    }
            m.volume = SignedVolume(g.points, g.triangles);
            m.closed = ClosedMesh(g.points, g.triangles, weld);
            measuring += std::chrono::steady_clock::now() - m0;
            engine->cleanMemory();
        }
    }
    side.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0 - measuring).count();
    // This is the high-water mark of the whole process since its start, in KiB on Linux, so
    // earlier work in the same process counts too. If the call fails, the zeroed struct gives 0.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    side.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return side;
}

namespace {

// Makes one shell word of any text, since popen hands the command to a shell. Within single quotes
// only the quote itself is special, so it closes, adds an escaped quote and reopens: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Changes ASCII letters only and so does not depend on the locale; web-ifc's class names must
// match the engine's upper-case ones to land in the same row.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// The largest difference of the boxes' coordinates; NaN when one is NaN.
double BoxDelta(const ProductMesh& a, const ProductMesh& b)
{
    double delta = 0;
    for (size_t k = 0; k < 6; ++k) {
        const double d = std::fabs(a.box[k] - b.box[k]);
        // Returned at once because std::max(delta, NaN) yields delta, which would hide the bad
        // coordinate.
        if (std::isnan(d))
            return d;
        delta = std::max(delta, d);
    }
    return delta;
}

} // namespace

Side RunWebIfc(const Peer& peer, const std::string& path, int segments, int warmRuns)
{
    Side side;
    std::string command = Quoted(peer.node) + " " + Quoted(peer.script) + " " + Quoted(path) +
                          " --json --segments " + std::to_string(segments);
    if (warmRuns > 0)
        command += " --warm " + std::to_string(warmRuns);
    if (!peer.webIfcDir.empty())
        command += " --webifc " + Quoted(peer.webIfcDir);
    // Error output joins the same stream, so that a failure can be quoted in side.error.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        side.error = "cannot start " + command;
        return side;
    }
    std::string out;
    char buffer[65536];
    size_t n;
    // Reads to the end before pclose: a child that fills the pipe waits for a reader, while pclose
    // waits for the child.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = pclose(pipe);
    // A child ended by a signal has no exit code; -1 sends it down the failure path below.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // popen succeeds as soon as the shell starts, so a missing node shows only here, as the
    // shell's code for a command it cannot find.
    if (code == 127) {
        side.error = "node not found (" + peer.node + "): " + out;
        return side;
    }
    // The JSON is the last line; anything before it is web-ifc's chatter.
    const size_t brace = out.rfind("\n{");
    // brace points at the line break, hence the + 1. Output that starts with the JSON has no such
    // break and is parsed whole.
    const std::string text = brace == std::string::npos ? out : out.substr(brace + 1);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    // A non-zero exit fails even if JSON was printed. The object test comes before the lookups by
    // name below, which need an object.
    if (code != 0 || !Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
        side.error = "web-ifc gave no result for " + path + " (exit " + std::to_string(code) +
                     "): " + out.substr(0, 2000);
        return side;
    }
    side.seconds = root["seconds"].asDouble();
    // The script reports bytes: 209715200 becomes 200 MiB.
    side.peakMiB = root["peakRss"].asDouble() / 1048576.0;
    const Json::Value& products = root["perProduct"];
    for (const std::string& key : products.getMemberNames()) {
        const Json::Value& p = products[key];
        const long long id = std::atoll(key.c_str());
        // A key that is no number becomes 0 and is dropped. Products without triangles are dropped
        // too, as in RunOurs, so that being in the map means having geometry on either side.
        if (id <= 0 || id > 0xFFFFFFFFll || p["triangles"].asLargestUInt() == 0)
            continue;
        ProductMesh& m = side.products[uint32_t(id)];
        m.cls = Upper(p["cls"].asString());
        m.name = p["name"].asString();
        m.triangles = size_t(p["triangles"].asLargestUInt());
        const Json::Value& box = p["box"];
        // A missing or short box leaves the remaining coordinates at zero.
        for (Json::ArrayIndex k = 0; k < 6 && box.isArray() && k < box.size(); ++k)
            m.box[k] = box[k].asDouble();
        // NaN makes every volume comparison false, so a product without a volume cannot pass as
        // the same solid, whereas 0 could match a tiny one.
        m.volume = p["volume"].isNumeric() ? p["volume"].asDouble()
                                           : std::numeric_limits<double>::quiet_NaN();
    }
    return side;
}

// Takes the first usable length unit of a unit assignment. A file that cannot be opened also gives
// 1, so the caller learns of that only when it opens the file itself.
double LengthUnitMetres(const std::string& path)
{
    StepFile file;
    std::string error;
    if (!file.open(path, error))
        return 1;
    // Enumerations are compared without their dots, .MILLI. as MILLI; a missing value or one of
    // another kind gives "", which matches nothing.
    auto enumText = [](const StepValue* v) {
        std::string s =
            v && v->plain().kind == StepValue::Enum ? std::string(v->plain().text) : std::string();
        s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
        return s;
    };
    // An SI unit carries its prefix as argument 2; without one the scale is 1, plain metres.
    auto siScale = [&](uint32_t unit) {
        static const std::map<std::string, double> prefixes = {
            {"KILO", 1e3},   {"HECTO", 1e2},  {"DECA", 1e1},  {"DECI", 1e-1},
            {"CENTI", 1e-2}, {"MILLI", 1e-3}, {"MICRO", 1e-6}};
        auto it = prefixes.find(enumText(file.argument(unit, 2)));
        return it == prefixes.end() ? 1.0 : it->second;
    };
    for (uint32_t i : file.instances()) {
        if (file.typeName(i) != "IFCUNITASSIGNMENT")
            continue;
        const StepValue* units = file.argument(i, 0);
        if (!units || units->plain().kind != StepValue::List)
            continue;
        for (const StepValue& u : units->plain().list) {
            if (u.plain().kind != StepValue::Ref)
                continue;
            const uint32_t unit = u.plain().ref;
            if (enumText(file.argument(unit, 1)) != "LENGTHUNIT")
                continue;
            if (file.typeName(unit) == "IFCSIUNIT")
                return siScale(unit);
            if (file.typeName(unit) == "IFCCONVERSIONBASEDUNIT") {
                // The conversion factor points to a value paired with its own SI unit, and both
                // are needed. For an inch given as 25.4 millimetres this returns 25.4 * 1e-3 =
                // 0.0254. If a piece is missing the search goes on with the next unit.
                const StepValue* measure = file.argument(unit, 3);
                const uint32_t m =
                    measure && measure->plain().kind == StepValue::Ref ? measure->plain().ref : 0;
                const StepValue* value = file.argument(m, 0);
                const StepValue* base = file.argument(m, 1);
                if (value && value->plain().isNumber() && base &&
                    base->plain().kind == StepValue::Ref &&
                    file.typeName(base->plain().ref) == "IFCSIUNIT")
                    return value->plain().number * siScale(base->plain().ref);
            }
        }
    }
    return 1;
}

// The order of the passes matters: the first fills the class rows, the second settles each row's
// verdict, and the last lists triangle differences only for classes whose verdict is off.
Comparison Compare(const Side& theirs, const Side& ours, double share, double boxTolerance,
                   double tinyVolume)
{
    Comparison c;
    std::map<std::string, ClassRow> classes;
    // The union of both sides' numbers, sorted, so each product is visited once and the
    // differences come out in ascending order.
    std::set<uint32_t> ids;
    for (const auto& p : theirs.products)
        ids.insert(p.first);
    for (const auto& p : ours.products)
        ids.insert(p.first);
    for (uint32_t id : ids) {
        const auto t = theirs.products.find(id);
        const auto o = ours.products.find(id);
        const ProductMesh& any = t != theirs.products.end() ? t->second : o->second;
        // Only web-ifc can have put such a number in the set. Leaving before the class row is
        // touched keeps its triangles out of the class totals.
        if (o == ours.products.end() && ours.bodiless.count(id)) {
            Difference d;
            d.id = id;
            d.cls = any.cls;
            d.name = any.name;
            d.theirs = (long long)any.triangles;
            d.what = "not a body";
            c.differences.push_back(std::move(d));
            ++c.notBodies;
            continue;
        }
        // Our class name wins when both sides have the product, so it is counted in one row even
        // if the two name its class differently.
        ClassRow& row = classes[o != ours.products.end() ? o->second.cls : any.cls];
        Difference d;
        d.id = id;
        d.cls = o != ours.products.end() ? o->second.cls : any.cls;
        d.name = any.name;
        if (t != theirs.products.end()) {
            ++row.products[0];
            row.triangles[0] += t->second.triangles;
            d.theirs = (long long)t->second.triangles;
        }
        if (o != ours.products.end()) {
            ++row.products[1];
            row.triangles[1] += o->second.triangles;
            d.ours = (long long)o->second.triangles;
        }
        if (t == theirs.products.end()) {
            d.what = "only ours";
            ++c.onlyOurs;
        } else if (o == ours.products.end()) {
            d.what = "only web-ifc";
            ++c.onlyTheirs;
        } else {
            d.boxDelta = BoxDelta(t->second, o->second);
            // A NaN box is off too.
            if (!(d.boxDelta <= boxTolerance)) {
                d.what = "box";
                ++c.boxOff;
            }
        }
        // A product that differs only in its triangle count is dropped here too, since whether
        // that matters depends on the class as a whole.
        if (d.what.empty())
            continue;
        const auto r = ours.reasons.find(id);
        if (r != ours.reasons.end())
            d.reason = r->second;
        c.differences.push_back(std::move(d));
    }
    // The products of each class whose triangle counts differ: the same
    // solid when ours is closed and holds web-ifc's volume.
    auto sameVolume = [tinyVolume](double theirs, double ours) {
        // The larger allowance applies. With tinyVolume 1000, a volume of 500,000 would be allowed
        // 500 by its share and so gets 1000; one of 2,000,000 gets 2000.
        return std::fabs(ours - theirs) <= std::max(kVolumeShare * std::fabs(theirs), tinyVolume);
    };
    std::map<std::string, std::vector<uint32_t>> counted; // class: products off in count
    for (const auto& [id, o] : ours.products) {
        const auto t = theirs.products.find(id);
        if (t != theirs.products.end() && t->second.triangles != o.triangles)
            counted[o.cls].push_back(id);
    }
    for (auto& [cls, row] : classes) {
        row.cls = cls;
        const double diff = std::fabs(double(row.triangles[1]) - double(row.triangles[0]));
        // With share 0.02 and 1000 triangles there, 985 here pass (15 <= 20) and 975 do not. The
        // second test matters once share reaches 1, where 12 against 0 would otherwise pass.
        row.ok = diff <= share * double(row.triangles[0]) &&
                 (row.triangles[0] > 0) == (row.triangles[1] > 0);
        // Fewer triangles, no product missing on either side, every product
        // whose count differs the same solid.
        if (!row.ok && row.triangles[1] < row.triangles[0] && row.triangles[1] > 0 &&
            row.products[0] == row.products[1]) {
            bool same = true;
            double largest = 0;
            for (uint32_t id : counted[cls]) {
                const ProductMesh& t = theirs.products.at(id);
                const ProductMesh& o = ours.products.at(id);
                // One open mesh or one volume that is off spoils the whole class, since the excuse
                // is meant for the class total.
                same = same && o.closed && sameVolume(t.volume, o.volume);
                largest = std::max(largest, std::fabs(o.volume - t.volume) / std::fabs(t.volume));
            }
            if (same) {
                // The only place that sets sameSolids, so it implies ok; report and notes rely on
                // it to tell this pass from an ordinary one.
                row.ok = row.sameSolids = true;
                row.productsRetriangulated = counted[cls].size();
                row.largestVolumeShare = largest;
            }
        }
        if (!row.ok)
            ++c.classesOff;
        c.classes.push_back(row);
    }
    // Within a class that is off, the products whose counts differ, with
    // their volumes and whether ours is closed.
    for (const auto& [id, o] : ours.products) {
        const auto t = theirs.products.find(id);
        // Every product of ours was given a row under its own class in the first pass, so this
        // lookup adds none. A product already listed for its box can appear again here with its
        // triangles.
        if (t == theirs.products.end() || t->second.triangles == o.triangles || classes[o.cls].ok)
            continue;
        Difference d;
        d.id = id;
        d.cls = o.cls;
        d.name = o.name;
        d.theirs = (long long)t->second.triangles;
        d.ours = (long long)o.triangles;
        d.boxDelta = BoxDelta(t->second, o);
        d.volumes[0] = t->second.volume;
        d.volumes[1] = o.volume;
        d.closed = o.closed;
        d.what = "triangles";
        const auto r = ours.reasons.find(id);
        if (r != ours.reasons.end())
            d.reason = r->second;
        c.differences.push_back(std::move(d));
    }
    return c;
}

std::string Comparison::summary() const
{
    return std::to_string(onlyTheirs) + " products only web-ifc meshes (" +
           std::to_string(notBodies) + " more from other representations than a body), " +
           std::to_string(onlyOurs) + " only ours, " + std::to_string(boxOff) + " boxes off, " +
           std::to_string(classesOff) + " classes off in triangles";
}

std::string Comparison::report() const
{
    std::string out;
    char line[512];
    vyplat::c_snprintf(line, sizeof line, "%-34s %9s %9s %10s %10s\n", "class", "products",
                       "(ours)", "triangles", "(ours)");
    out += line;
    for (const ClassRow& r : classes) {
        vyplat::c_snprintf(line, sizeof line, "%-34s %9zu %9zu %10zu %10zu%s\n", r.cls.c_str(),
                           r.products[0], r.products[1], r.triangles[0], r.triangles[1],
                           r.sameSolids ? "  <- fewer, same solids"
                           : r.ok       ? ""
                                        : "  <- off");
        out += line;
    }
    if (!differences.empty()) {
        vyplat::c_snprintf(line, sizeof line, "%-13s %-30s %-8s %9s %9s %11s  %s\n", "difference",
                           "class", "#id", "web-ifc", "ours", "box delta", "name");
        out += line;
    }
    for (const Difference& d : differences) {
        // Counts become text first, so that a side without geometry, held as -1, prints as a dash.
        const std::string id = "#" + std::to_string(d.id);
        const std::string theirs = d.theirs < 0 ? "-" : std::to_string(d.theirs);
        const std::string ours = d.ours < 0 ? "-" : std::to_string(d.ours);
        vyplat::c_snprintf(line, sizeof line, "%-13s %-30s %-8s %9s %9s %11.4g  %s\n",
                           d.what.c_str(), d.cls.c_str(), id.c_str(), theirs.c_str(), ours.c_str(),
                           d.boxDelta, d.name.c_str());
        out += line;
        if (d.what == "triangles") {
            vyplat::c_snprintf(line, sizeof line,
                               "              volume web-ifc %.9g, ours %.9g (%s)\n", d.volumes[0],
                               d.volumes[1], d.closed ? "closed" : "open");
            out += line;
        }
        // Appended directly rather than through the fixed line buffer, as the joined log lines can
        // be of any length.
        if (!d.reason.empty())
            out += "              ours: " + d.reason + "\n";
    }
    return out;
}

std::string Comparison::notes() const
{
    std::string out;
    for (const ClassRow& r : classes) {
        if (!r.sameSolids)
            continue;
        // The stored share is a fraction, so 0.0004 prints as 0.04 %.
        out += vyplat::c_format("%s: %zu triangles here, %zu in web-ifc; the %zu products whose "
                                "counts differ are closed here and their volumes within %.3g %% "
                                "of web-ifc's\n",
                                r.cls.c_str(), r.triangles[1], r.triangles[0],
                                r.productsRetriangulated, 100 * r.largestVolumeShare);
    }
    return out;
}

} // namespace ifccheck
