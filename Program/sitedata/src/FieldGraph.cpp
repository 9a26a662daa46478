/*
 * Holds the data side of coloring a body by a scalar field: sample texts stored as XML, saved
 * display settings, color bands, interpolation and dated observations. Sample files pass through
 * ParseSampleLine into SamplingText, which keeps its state as XML text and parses it afresh in
 * each call. FieldGraphSession draws samples from there by index name, or from MonitoringField by
 * date, and recomputes the value range with them. BodyFieldValues then gives a value for each
 * vertex, from its height or by inverse distance interpolation.
 */
#include "FieldGraph.h"

#include <CInterpolationIDW.h>
#include <pugixml.hpp>
#include <vyplat/Locale.h>
#include <vyplat/Text.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace orvista {

const char* const kEmptySamplingText = "<?xml version=\"1.0\" encoding=\"utf-8\"?><NodeInfo/>";
const char* const kEmptyFieldGraphText = "<?xml version=\"1.0\" encoding=\"utf-8\"?><FieldGraph/>";
const wchar_t* const kElevationIndexName = L"\x9AD8\x7A0B";

namespace {

// The casts matter: isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Split at ","; empty fields vanish (a run of separators counts as one).
std::vector<std::string> splitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    // Emptiness is tested before trimming, so a field of blanks survives as an empty string:
    // "1,,2" gives two fields, but "1, ,2" gives three.
    while (std::getline(in, field, ','))
        if (!field.empty())
            fields.push_back(trim(field));
    return fields;
}

double toNumber(const std::string& text) { return vyplat::c_strtod(text.c_str(), nullptr); }

// Sample numbers in the XML text: the form the XML library gives a double
// ("%.17g"), written and read in the C locale.
double attributeNumber(const pugi::xml_node& node, const char* name)
{
    return vyplat::c_strtod(node.attribute(name).value(), nullptr);
}

void setAttributeNumber(pugi::xml_node& node, const char* name, double value)
{
    // Appends without looking for an existing attribute, so it suits freshly made nodes. Seventeen
    // significant digits let a double come back unchanged.
    node.append_attribute(name).set_value(vyplat::c_format("%.17g", value).c_str());
}

// The document is usable either way: when the text is empty or cannot be parsed, the given empty
// form is loaded instead. False is returned just for text that was present and failed to parse.
bool parseOrEmpty(pugi::xml_document& doc, const std::string& text, const char* empty)
{
    if (!text.empty() && doc.load_string(text.c_str()))
        return true;
    doc.load_string(empty);
    return text.empty();
}

std::string docText(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

// The index element by its ID, compared as text (no query string is built
// from the name, so any character in it is safe).
pugi::xml_node findIndex(const pugi::xml_node& root, const std::string& id)
{
    for (pugi::xml_node item : root.children("Item"))
        if (id == item.attribute("ID").value())
            return item;
    // A null node tests false and reads as having no children, so callers can go on without a
    // separate check.
    return {};
}

} // namespace

bool ParseSampleLine(const std::string& line, FieldSample& sample)
{
    std::string text = line;
    // Lines of CRLF files keep their carriage return after getline. Left in place behind a
    // trailing comma, it would count as a fifth field and have the line rejected.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    const std::vector<std::string> fields = splitFields(text);
    // A sample needs exactly x, y, z and value. On failure the sample argument is left as it was,
    // and ReadSampleFile uses the result to pass over headings and other lines.
    if (fields.size() != 4)
        return false;
    sample = {toNumber(fields[0]), toNumber(fields[1]), toNumber(fields[2]), toNumber(fields[3])};
    return true;
}

// False means the file could not be opened. A file without one usable line still gives true, so
// callers must also look at samples, which are appended to what the vector already holds.
bool ReadSampleFile(const std::wstring& path, std::vector<FieldSample>& samples)
{
    std::ifstream in(vyplat::wideToUtf8(path));
    if (!in)
        return false;
    std::string line;
    FieldSample s;
    while (std::getline(in, line))
        if (ParseSampleLine(line, s))
            samples.push_back(s);
    return true;
}

// Strips the folder and an extension of up to 8 characters: "C:/data/stress.txt" gives "stress".
// Without such an extension the whole path is the name.
std::wstring SampleIndexName(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || path.size() - dot - 1 > 8)
        return path;
    const size_t slash = path.find_last_of(L"/\\");
    const size_t start = (slash == std::wstring::npos) ? 0 : slash + 1;
    // In "data.v1/file" the last dot comes before the slash, and the substring below would get a
    // meaningless length.
    if (slash != std::wstring::npos && slash > dot)
        return path; // the dot belongs to a folder name
    return path.substr(start, dot - start);
}

// The stored text is written out again from the parsed document. Text that cannot be parsed gives
// false and leaves an empty sampling, not the previous one.
bool SamplingText::load(const std::string& text)
{
    pugi::xml_document doc;
    const bool ok = parseOrEmpty(doc, text, kEmptySamplingText);
    m_text = docText(doc);
    return ok;
}

std::vector<std::wstring> SamplingText::indexNames() const
{
    pugi::xml_document doc;
    parseOrEmpty(doc, m_text, kEmptySamplingText);
    std::vector<std::wstring> names;
    for (pugi::xml_node item : doc.child("NodeInfo").children("Item"))
        if (*item.attribute("ID").value())
            names.push_back(vyplat::utf8ToWide(item.attribute("ID").value()));
    return names;
}

std::vector<FieldSample> SamplingText::samples(const std::wstring& indexName) const
{
    pugi::xml_document doc;
    parseOrEmpty(doc, m_text, kEmptySamplingText);
    std::vector<FieldSample> out;
    const pugi::xml_node index = findIndex(doc.child("NodeInfo"), vyplat::wideToUtf8(indexName));
    // Runs from the last child to the first, so samples come out in the reverse of their stored
    // order. For an unknown name the index is null, the loop does not start and the result is
    // empty.
    for (pugi::xml_node s = index.last_child(); s; s = s.previous_sibling()) {
        if (s.type() != pugi::node_element)
            continue;
        out.push_back({attributeNumber(s, "pntX"), attributeNumber(s, "pntY"),
                       attributeNumber(s, "pntZ"), attributeNumber(s, "value")});
    }
    return out;
}

// Samples for a name already present are added to those it has; a new name gets a new element.
void SamplingText::addSamples(const std::wstring& indexName,
                              const std::vector<FieldSample>& samples)
{
    pugi::xml_document doc;
    parseOrEmpty(doc, m_text, kEmptySamplingText);
    pugi::xml_node root = doc.child("NodeInfo");
    const std::string id = vyplat::wideToUtf8(indexName);
    pugi::xml_node index = findIndex(root, id);
    if (!index) {
        index = root.append_child("Item");
        index.append_attribute("ID").set_value(id.c_str());
    }
    for (const FieldSample& s : samples) {
        pugi::xml_node item = index.append_child("Item");
        setAttributeNumber(item, "pntX", s.x);
        setAttributeNumber(item, "pntY", s.y);
        setAttributeNumber(item, "pntZ", s.z);
        setAttributeNumber(item, "value", s.value);
    }
    // Moves the index to the end even if it existed before, so indexNames lists the one last added
    // to last.
    root.append_move(index);
    m_text = docText(doc);
}

std::string SamplingText::text() const { return m_text.empty() ? kEmptySamplingText : m_text; }

int ImportSampleFiles(SamplingText& sampling, const std::vector<std::wstring>& files,
                      std::vector<std::wstring>& indexList)
{
    // Work goes into a copy that replaces the caller's object once at least one file was read;
    // otherwise sampling stays untouched.
    SamplingText updated = sampling;
    int imported = 0;
    for (const std::wstring& file : files) {
        std::vector<FieldSample> samples;
        const std::wstring name = SampleIndexName(file);
        // A file that cannot be opened, holds no usable line or yields an empty name (as ".txt"
        // does) is passed over, and the others still go in.
        if (!ReadSampleFile(file, samples) || samples.empty() || name.empty())
            continue;
        ++imported;
        // Inserted at the front, so the file read last heads the list.
        indexList.insert(indexList.begin(), name);
        updated.addSamples(name, samples);
    }
    if (imported > 0)
        sampling = updated;
    return imported;
}

std::wstring SampleImportMessage(int imported)
{
    if (imported <= 0)
        return L"\x5BFC\x5165\x7269\x7406\x529B\x5B66\x6307\x6807\x5931\x8D25\xFF0C\x8BF7"
               L"\x68C0\x67E5\x6570\x636E\x6587\x4EF6\x683C\x5F0F\x662F\x5426\x6B63\x786E"
               L"\x3002";
    if (imported == 1)
        return L"\x5BFC\x5165\x7269\x7406\x529B\x5B66\x6307\x6807\x6210\x529F\x3002";
    return L"\x6210\x529F\x5BFC\x5165" + std::to_wstring(imported) +
           L"\x4E2A\x7269\x7406\x529B\x5B66\x6307\x6807\x6570\x636E\x6587\x4EF6\x3002";
}

std::vector<uint32_t> ParseColors(const std::string& text)
{
    std::vector<uint32_t> colors;
    // Colors are decimal numbers, so "255,65280" gives 255 and 65280. The test drops fields that
    // held just blanks, which splitFields lets through as empty strings.
    for (const std::string& f : splitFields(text))
        if (!f.empty())
            colors.push_back(static_cast<uint32_t>(std::strtoul(f.c_str(), nullptr, 10)));
    return colors;
}

// Writes the form ParseColors reads, with a comma before each number but the first.
std::string FormatColors(const std::vector<uint32_t>& colors)
{
    std::string out;
    for (size_t i = 0; i < colors.size(); ++i)
        out += (i ? "," : "") + std::to_string(colors[i]);
    return out;
}

bool LoadFieldGraphSettings(const std::string& text, bool elevationMode,
                            FieldGraphSettings& settings)
{
    // No saved text counts as success and keeps the settings passed in, as does text that fails to
    // parse, though that returns false.
    if (text.empty())
        return true;
    pugi::xml_document doc;
    if (!doc.load_string(text.c_str()))
        return false;
    const pugi::xml_node root = doc.child("FieldGraph");
    // Unlike the attributes below, the colors are replaced without a check, so a missing attribute
    // leaves an empty list.
    settings.colors = ParseColors(root.attribute("Colors").value());
    if (!elevationMode) {
        if (pugi::xml_attribute a = root.attribute("Smooth"))
            settings.smooth = std::string(a.value()) == "1";
        if (pugi::xml_attribute a = root.attribute("Isoline"))
            settings.isoline = std::string(a.value()) == "1";
        if (pugi::xml_attribute a = root.attribute("PhysicalIndexName"))
            settings.indexName = vyplat::utf8ToWide(a.value());
    }
    return true;
}

std::string SaveFieldGraphSettings(const std::string& text, bool elevationMode,
                                   const FieldGraphSettings& settings)
{
    pugi::xml_document doc;
    // Starts from the existing text, so attributes not written here survive. In elevation mode
    // that includes the saved smooth, isoline and index name values.
    parseOrEmpty(doc, text, kEmptyFieldGraphText);
    pugi::xml_node root = doc.child("FieldGraph");
    if (!root)
        root = doc.append_child("FieldGraph");
    // Looks the attribute up before appending, so repeated saves do not pile up duplicates.
    auto set = [&root](const char* name, const std::string& value) {
        pugi::xml_attribute a = root.attribute(name);
        if (!a)
            a = root.append_attribute(name);
        a.set_value(value.c_str());
    };
    if (!elevationMode) {
        set("Smooth", settings.smooth ? "1" : "0");
        set("Isoline", settings.isoline ? "1" : "0");
        set("PhysicalIndexName", vyplat::wideToUtf8(settings.indexName));
    }
    set("Colors", FormatColors(settings.colors));
    return docText(doc);
}

double BandInterval(double maximum, double minimum, size_t colorCount, double previous)
{
    // One color would divide by zero and none would wrap around, so the previous interval is kept.
    if (colorCount < 2)
        return previous;
    // The colors sit on both ends of the range, hence one interval fewer than colors: 100 to 0
    // with 5 colors gives 25.
    return (maximum - minimum) / static_cast<double>(colorCount - 1);
}

// Steps down from the maximum, one value per color: 100, 75, 50, 25, 0 for interval 25 and 5
// colors.
std::vector<double> BandValues(double maximum, double minimum, double interval, size_t colorCount)
{
    std::vector<double> values;
    values.reserve(colorCount);
    double v = maximum;
    for (size_t i = 0; i < colorCount; ++i) {
        values.push_back(v);
        // Clamped, so that rounding or too large an interval cannot carry a band below the
        // minimum.
        v = std::max(minimum, v - interval);
    }
    return values;
}

// The coordinates are x, y, z triples, and a remainder short of three is ignored. Without samples
// it returns false and leaves values alone.
bool InterpolateInverseDistance(const std::vector<FieldSample>& samples,
                                const std::vector<double>& xyz, std::vector<double>& values)
{
    if (samples.empty())
        return false;
    std::vector<Vask::CGeoAttributePoint3d> known;
    known.reserve(samples.size());
    for (const FieldSample& s : samples)
        known.emplace_back(s.x, s.y, s.z, s.value);
    const Vask::CInterpolationIDW idw(known);
    const size_t count = xyz.size() / 3;
    std::vector<Vask::CGeoAttributePoint3d> points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i)
        points.emplace_back(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], 0.0);
    idw.calculation(points);
    values.resize(count);
    // The results are read back from the same point objects that went into calculation, so their
    // order matches the input.
    for (size_t i = 0; i < count; ++i)
        values[i] = points[i].attribute();
    return true;
}

bool BodyFieldValues(FieldMode mode, const std::vector<double>& vertices, double assemblyOffset,
                     const std::vector<FieldSample>& samples, const double* shapeMatrix,
                     std::vector<double>& values)
{
    const size_t count = vertices.size() / 3;
    // Elevation mode needs no samples: the value is the vertex's z passed through
    // CorrectedElevation.
    if (mode == FieldMode::Elevation) {
        values.resize(count);
        for (size_t i = 0; i < count; ++i)
            values[i] = CorrectedElevation(vertices[3 * i + 2], assemblyOffset);
        return true;
    }
    if (samples.empty())
        return false;
    // A copy cut to whole triples; the transformation below overwrites it and the caller's
    // vertices stay as they are.
    std::vector<double> at(vertices.begin(), vertices.begin() + static_cast<long>(3 * count));
    for (size_t i = 0; i < count; ++i) {
        double* p = &at[3 * i];
        if (mode == FieldMode::Monitoring && shapeMatrix) {
            // The matrix is read row by row with the translation in m[3], m[7] and m[11]; the last
            // four entries of a 4 x 4 matrix are not used.
            const double* m = shapeMatrix;
            // All three are saved first, since p[0] is overwritten while the other rows still need
            // the old x.
            const double x = p[0], y = p[1], z = p[2];
            p[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
            p[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
            p[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
        }
        // Applied after the matrix, so the offset acts on the transformed height, and in the modes
        // without a matrix too.
        p[2] = CorrectedElevation(p[2], assemblyOffset);
    }
    return InterpolateInverseDistance(samples, at, values);
}

// Two invalid dates count as equal, an invalid and a valid one do not. Valid dates are compared
// with a tolerance because they are fractions of days held in doubles.
bool SameFieldDate(const OleDate& a, const OleDate& b)
{
    if (a.valid != b.valid)
        return false;
    return !a.valid || std::fabs(a.value - b.value) < kOleDateHalfSecond;
}

void MonitoringField::setObservations(std::vector<TypeSeriesSample> observations)
{
    m_observations = std::move(observations);
    // Reset first, or dates from the previous observations would still stretch the range.
    m_earliest = m_latest = OleDate{};
    for (const TypeSeriesSample& o : m_observations)
        WidenDateRange(o.date, m_earliest, m_latest);
}

bool MonitoringField::inRange(const OleDate& date) const
{
    return date.valid && m_earliest.valid && date.value >= m_earliest.value &&
           date.value <= m_latest.value;
}

// Keeps the current date when the observations cover it and otherwise falls back to the latest
// one.
OleDate MonitoringField::pickerDate(const OleDate& current) const
{
    return inRange(current) ? current : m_latest;
}

// maximum and minimum are widened, not set, so the caller must give them starting values; with no
// matching observation they come back unchanged.
std::vector<FieldSample> MonitoringField::samplesOn(const OleDate& date, double& maximum,
                                                    double& minimum) const
{
    std::vector<FieldSample> out;
    for (const TypeSeriesSample& o : m_observations) {
        if (!SameFieldDate(o.date, date))
            continue;
        out.push_back({o.x, o.y, o.z, o.attribute});
        maximum = std::max(maximum, o.attribute);
        minimum = std::min(minimum, o.attribute);
    }
    return out;
}

bool MonitoringField::nextDay(const OleDate& date, OleDate& next) const
{
    // Adds one whole day and keeps the time of day: 45000.25 becomes 45001.25. An invalid date
    // stays invalid and so fails inRange, in which case next is not written.
    const OleDate candidate{date.value + 1.0, date.valid};
    if (!inRange(candidate))
        return false;
    next = candidate;
    return true;
}

// Divides the height into strips, one per color, or one per pair of neighbouring colors when
// blending. The first strips take a pixel of the remainder each, so the heights add up exactly: 10
// pixels and 4 colors give 3, 3, 2, 2, and as a gradient 4, 3, 3.
std::vector<BandSegment> BandPreviewSegments(int height, size_t colorCount, bool gradient)
{
    std::vector<BandSegment> out;
    if (colorCount == 0 || height <= 0)
        return out;
    const bool blend = gradient && colorCount > 1;
    const int s = static_cast<int>(blend ? colorCount - 1 : colorCount);
    int y = 0;
    for (int i = 0; i < s; ++i) {
        const int h = height / s + (i < height % s ? 1 : 0);
        const size_t c = static_cast<size_t>(i);
        out.push_back({y, h, c, blend ? c + 1 : c});
        y += h;
    }
    return out;
}

std::vector<int> BandScaleTicks(int top, int height, size_t colorCount)
{
    std::vector<int> ys;
    if (colorCount == 0)
        return ys;
    // One tick per color, spaced like the gradient strips: top 0, height 10 and 4 colors give 0,
    // 4, 7, 10. A single color has no steps and gives one tick at the top, which is why the
    // division below is guarded.
    const int steps = static_cast<int>(colorCount) - 1;
    int y = top;
    for (int i = 0; i <= steps; ++i) {
        ys.push_back(y);
        if (steps > 0)
            y += height / steps + (i < height % steps ? 1 : 0);
    }
    return ys;
}

void FieldGraphSession::loadIndex(const std::wstring& name)
{
    indexName = name;
    // Put back to the starting values first, or the range of the previous index would carry over
    // into the new one.
    maximum = kFieldMaximumStart;
    minimum = kFieldMinimumStart;
    samples = sampling.samples(name);
    for (const FieldSample& s : samples) {
        maximum = std::max(maximum, s.value);
        minimum = std::min(minimum, s.value);
    }
    updateInterval();
}

void FieldGraphSession::loadObservations(std::vector<TypeSeriesSample> observations)
{
    maximum = kFieldMaximumStart;
    minimum = kFieldMinimumStart;
    monitoring.setObservations(std::move(observations));
    // The order counts: the observations must be in place before a date is picked from their
    // range, and the date must be settled before its samples are taken.
    date = monitoring.pickerDate(date);
    samples = monitoring.samplesOn(date, maximum, minimum);
    updateInterval();
}

void FieldGraphSession::selectDate(const OleDate& picked)
{
    date = picked;
    maximum = kFieldMaximumStart;
    minimum = kFieldMinimumStart;
    samples = monitoring.samplesOn(date, maximum, minimum);
    // Without samples the starting values would otherwise stand as the range; zero replaces them
    // before the interval is updated.
    if (samples.empty())
        maximum = minimum = 0;
    updateInterval();
}

// Returns false at the end of the observed range and changes nothing, so a caller can step until
// then. A day inside the range without observations still counts as a step.
bool FieldGraphSession::stepDay()
{
    OleDate next;
    if (!monitoring.nextDay(date, next))
        return false;
    selectDate(next);
    return true;
}

bool FieldGraphSession::loadSettings(const std::string& text)
{
    // Filled with the current values, so that settings missing from the text keep them.
    FieldGraphSettings settings{gradient, isolines, indexName, colors};
    const bool elevation = mode == FieldMode::Elevation;
    if (!LoadFieldGraphSettings(text, elevation, settings))
        return false;
    gradient = settings.smooth;
    isolines = settings.isoline;
    // Just the name changes here; the samples stay those of the last load.
    if (!elevation)
        indexName = settings.indexName;
    colors = settings.colors;
    updateInterval();
    return true;
}

// Takes the earlier text and returns an updated one; the session itself does not change.
std::string FieldGraphSession::saveSettings(const std::string& text) const
{
    return SaveFieldGraphSettings(text, mode == FieldMode::Elevation,
                                  {gradient, isolines, indexName, colors});
}

} // namespace orvista
