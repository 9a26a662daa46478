/*
 * Parses the text of a slope file into a SlopeFile in one forward pass over its lines. The order
 * is fixed: offset, vertex count, vertices, strip header, strips with their triangles and sliding
 * references, then attributes with one value per strip. Each section's count decides how many
 * lines it takes, so a malformed entry still uses up its line and is counted or defaulted to keep
 * later sections aligned. Text that ends early leaves a usable partial model.
 */
#include "orvista/SlopeReader.h"

#include <vyplat/Locale.h>
#include <vyplat/Text.h>

#include <climits>
#include <cmath>
#include <string_view>

namespace orvista::slope {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The file's lines, one at a time; the end of the text is the end of the
// file (a last line without its line break still counts).
class Lines {
public:
    explicit Lines(const std::string& text) : m_text(text) {}
    // The view points into the text given to the constructor, which must outlive it. A '\r' before
    // the break stays in the line and is removed later by trim.
    bool next(std::string_view& line)
    {
        if (m_at >= m_text.size())
            return false;
        size_t end = m_text.find('\n', m_at);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = m_text.substr(m_at, end - m_at);
        // After a last line without a break this lands one past the size, which is why the test
        // above uses >= and not ==.
        m_at = end + 1;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// The fields of a line: comma-separated, trimmed, empty ones left out.
std::vector<std::string> fieldsOf(std::string_view line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t comma = line.find(',', start);
        if (comma == std::string_view::npos)
            comma = line.size();
        const std::string_view field = trim(line.substr(start, comma - start));
        if (!field.empty())
            fields.emplace_back(field);
        start = comma + 1;
    }
    return fields;
}

// Negative counts become 0, so the loops they drive simply do not run.
int32_t count(const std::string& field)
{
    const int32_t n = LeadingInt(field);
    return n < 0 ? 0 : n;
}

} // namespace

// Reads an optional sign and the digits after it, ignoring whatever follows: "-12abc" gives -12
// and "abc" gives 0. Values beyond the 32-bit range are clamped to its nearest end.
int32_t LeadingInt(const std::string& field)
{
    const std::string_view s = trim(field);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Capping at 2147483648 on every digit keeps the next multiplication far inside 64 bits,
        // and leaves just enough magnitude for INT32_MIN once negated.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

double LeadingNumber(const std::string& field)
{
    const std::string text(trim(field));
    const double value = vyplat::c_strtod(text.c_str(), nullptr);
    // Infinity from an overflowing number and NaN both become 0, so coordinates and attribute
    // values are always finite.
    return std::isfinite(value) ? value : 0.0;
}

// Returns false only when the second line is not a single field. Every later shortfall returns
// true with what was read so far, and cuts within vertices or strips also set `stoppedAt`.
bool ReadSlope(const std::string& bytes, SlopeFile& file, std::wstring& error)
{
    file = SlopeFile();
    Lines lines(bytes);
    std::string_view line;

    // The first line is used up whatever it holds; only exactly three fields make it an offset.
    if (lines.next(line)) {
        const std::vector<std::string> f = fieldsOf(line);
        if (f.size() == 3) {
            file.hasOffset = true;
            for (size_t i = 0; i < 3; ++i)
                file.offset[i] = LeadingNumber(f[i]);
        }
    }
    std::vector<std::string> f;
    if (!lines.next(line) || (f = fieldsOf(line)).size() != 1) {
        error = L"第二行应当只有顶点个数一项，文件中没有边坡模型。";
        return false;
    }

    LoadSlopeData& model = file.model;
    // Vertices: as many as announced and present.
    const int32_t vertexCount = count(f[0]);
    for (int32_t i = 0; i < vertexCount; ++i) {
        if (!lines.next(line)) {
            file.stoppedAt = L"文件在顶点处结束";
            return true;
        }
        CGeDataPoint3D p{0.0, 0.0, 0.0};
        f = fieldsOf(line);
        if (f.size() == 3) {
            p.x = LeadingNumber(f[0]);
            p.y = LeadingNumber(f[1]);
            p.z = LeadingNumber(f[2]);
        } else {
            ++file.badVertexLines;
        }
        // A bad line still adds a point, since triangles refer to vertices by position and
        // dropping one would shift all that follow.
        model.surface.points.push_back(p);
    }
    const auto n = static_cast<int32_t>(model.surface.points.size());

    if (!lines.next(line))
        return true;
    f = fieldsOf(line);
    int32_t stripCount = 0;
    if (f.size() == 3) {
        stripCount = count(f[0]);
        model.countA = LeadingInt(f[1]);
        model.countB = LeadingInt(f[2]);
    }

    for (int32_t j = 0; j < stripCount; ++j) {
        if (!lines.next(line)) {
            file.stoppedAt = L"文件在土条处结束";
            return true;
        }
        f = fieldsOf(line);
        if (f.size() < 2) {
            file.stoppedAt = L"土条的首行少于两个数";
            return true;
        }
        const double p = LeadingInt(f[0]), q = LeadingInt(f[1]);
        std::vector<std::string> counts;
        // The first field is the triangle count; the fields after it are sliding references,
        // numbered from 0 within this strip. They can be resolved only after the strip's triangles
        // have been read.
        if (lines.next(line))
            counts = fieldsOf(line);
        if (counts.empty()) {
            file.stoppedAt = L"土条缺少三角形个数";
            return true;
        }
        const int32_t triangleCount = count(counts[0]);
        // The strip's triangles by their position in the file: the surface
        // triangle each became, or -1 when it was left out.
        std::vector<int32_t> kept;
        bool ended = false;
        for (int32_t t = 0; t < triangleCount; ++t) {
            if (!lines.next(line)) {
                ended = true;
                break;
            }
            f = fieldsOf(line);
            // The -1 defaults make a line without three fields fail the range test below, so both
            // kinds of bad triangle take the same path.
            std::array<int32_t, 3> tri{{-1, -1, -1}};
            if (f.size() == 3)
                tri = {{LeadingInt(f[0]), LeadingInt(f[1]), LeadingInt(f[2])}};
            bool ok = true;
            for (int32_t v : tri)
                ok = ok && v >= 0 && v < n;
            if (!ok) {
                ++file.skippedTriangles;
                kept.push_back(-1);
                continue;
            }
            // Example: with 10 surface triangles already stored and a strip of three whose second
            // is bad, `kept` becomes {10, -1, 11}. Sliding reference 2 then yields surface
            // triangle 11, while reference 1 is counted as skipped.
            kept.push_back(static_cast<int32_t>(model.surface.triangles.size()));
            model.surface.triangles.push_back(tri);
        }
        int32_t own = 0;
        for (int32_t k : kept)
            own += k >= 0;
        // The strip is recorded even if the text ended among its triangles, with the number
        // actually kept and not the number announced. This must come before the `ended` return.
        model.strips.push_back({{p, q, double(own)}});
        for (size_t i = 1; i < counts.size(); ++i) {
            const int32_t k = LeadingInt(counts[i]);
            if (k >= 0 && k < int32_t(kept.size()) && kept[size_t(k)] >= 0)
                file.sliding.push_back(kept[size_t(k)]);
            else
                ++file.skippedSlidingRefs;
        }
        if (ended) {
            file.stoppedAt = L"文件在三角形处结束";
            return true;
        }
    }

    if (!lines.next(line))
        return true;
    const int32_t attributeCount = count(std::string(line));
    const size_t strips = model.strips.size();
    for (int32_t a = 0; a < attributeCount; ++a) {
        // An attribute exists once its name was read; values the file does
        // not hold stay 0.
        if (!lines.next(line))
            break;
        model.names.push_back(vyplat::ansiToWide(std::string(trim(line))));
        model.codes.push_back(lines.next(line) ? LeadingInt(std::string(line)) : 0);
        std::vector<double> values(strips, 0.0);
        // The index is tested before next() is called; the other way round, the line after the
        // last value, which is the next attribute's name, would be swallowed.
        for (size_t j = 0; j < strips && lines.next(line); ++j)
            values[j] = LeadingNumber(std::string(line));
        model.values.push_back(std::move(values));
    }
    return true;
}

} // namespace orvista::slope
