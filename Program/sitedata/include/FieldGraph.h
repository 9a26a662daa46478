#pragma once
// The data behind the field graph, without the dialog: the sample files of
// physical-mechanical indexes and the "Sampling" text that keeps them, the
// "FieldGraph" settings text, the colour band (interval and band values) and
// the per-vertex field values (elevation or inverse-distance interpolation).
#include "MonitorQueries.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvista {

struct FieldSample {
    double x = 0, y = 0, z = 0, value = 0;
};

// The texts the field graph starts from when the model has none.
extern const char* const kEmptySamplingText;
extern const char* const kEmptyFieldGraphText;
// The index name of elevation mode ("高程").
extern const wchar_t* const kElevationIndexName;

// One line of a sample file: split at ",", runs of separators count as one,
// fields trimmed; exactly four fields x, y, z, value (a field that is no
// number reads 0). False for any other field count. A value of -1 is a real
// value (an elevation of -1 m) and is kept.
bool ParseSampleLine(const std::string& line, FieldSample& sample);
// Every usable line of a text file, in file order; false when the file does
// not open.
bool ReadSampleFile(const std::wstring& path, std::vector<FieldSample>& samples);
// The index name of a sample file: its name without folder and extension
// (the text after the last "." when that has at most eight characters); the
// whole path when it has no such extension.
std::wstring SampleIndexName(const std::wstring& path);

// The "Sampling" text: one element per index with its samples.
class SamplingText {
public:
    // Reads a text; an empty text starts from the empty one. A text that is
    // not well-formed also starts from the empty one and answers false (the
    // caller reports it).
    bool load(const std::string& text);
    // The index names of the text in element order, empty names left out.
    std::vector<std::wstring> indexNames() const;
    // The samples of one index, last stored first (none when the index is
    // missing or has no samples).
    std::vector<FieldSample> samples(const std::wstring& indexName) const;
    // Appends samples to the index (created when missing) and moves the
    // index element to the end of the root.
    void addSamples(const std::wstring& indexName, const std::vector<FieldSample>& samples);
    std::string text() const;

private:
    std::string m_text; // kept as text so the class stays copyable and light
};

// Imports sample files in the given order: each file that opens and gives at
// least one sample (and a non-empty index name) adds its samples to its
// index and puts the name at the top of the index list (no duplicate check).
// Answers the number of files imported; the text changes only when that is
// not zero.
int ImportSampleFiles(SamplingText& sampling, const std::vector<std::wstring>& files,
                      std::vector<std::wstring>& indexList);
// The report after an import of that many files (an error for none).
std::wstring SampleImportMessage(int imported);

// The dialog settings kept in the "FieldGraph" text.
struct FieldGraphSettings {
    bool smooth = false, isoline = false;
    std::wstring indexName;
    std::vector<uint32_t> colors; // 0x00BBGGRR, first at the top
};

// "Colors": decimal numbers joined by "," (reading trims each field).
std::vector<uint32_t> ParseColors(const std::string& text);
std::string FormatColors(const std::vector<uint32_t>& colors);

// Reads the settings from a FieldGraph text over the defaults in settings:
// the colours are replaced when the text exists; outside elevation mode
// "Smooth", "Isoline" and "PhysicalIndexName" are read when present. An empty
// text leaves everything; a text that is not well-formed leaves everything
// and answers false.
bool LoadFieldGraphSettings(const std::string& text, bool elevationMode,
                            FieldGraphSettings& settings);
// The FieldGraph text with the settings written over the existing text
// (or the empty one; also when the existing text is not well-formed).
std::string SaveFieldGraphSettings(const std::string& text, bool elevationMode,
                                   const FieldGraphSettings& settings);

// The value step between neighbouring colours: (maximum - minimum) / (n - 1);
// with fewer than two colours the previous interval stays.
double BandInterval(double maximum, double minimum, size_t colorCount, double previous);
// The value each colour stands for: v0 = maximum, v(i+1) = max(minimum, v(i) - interval).
std::vector<double> BandValues(double maximum, double minimum, double interval, size_t colorCount);
// The start values of maximum and minimum (nothing seen yet).
constexpr double kFieldMaximumStart = -1.7976931348623157e308;
constexpr double kFieldMinimumStart = 1.7976931348623157e308;

// An elevation corrected by a body's assembly offset (ignored up to 1e-6).
inline double CorrectedElevation(double z, double assemblyOffset)
{
    return (assemblyOffset > 1e-6 || assemblyOffset < -1e-6) ? z - assemblyOffset : z;
}

// Inverse-distance values (power 2, 3D distance, over every sample) at the
// points given as x, y, z triples, by the kernel's interpolation: a point
// whose squared distance to a sample is under the point tolerance takes its
// value; coincident samples count once (the first given); one sample gives
// its value everywhere. Runs in parallel; every value is computed alone, so
// the results do not depend on the thread count. False (values untouched)
// when there are no samples: the field is then undefined.
bool InterpolateInverseDistance(const std::vector<FieldSample>& samples,
                                const std::vector<double>& xyz, std::vector<double>& values);

enum class FieldMode { Elevation, PhysicalIndex, Monitoring };

// The field value of every vertex of one body, in vertex order, from its raw
// vertices (x, y, z triples) and its assembly offset: elevation mode takes
// the corrected z; index mode interpolates the samples at (x, y, corrected z);
// monitoring mode first moves each vertex by the body's shape matrix (16
// values, row-major, acting on column vectors; none for the identity), then
// interpolates at (x, y, corrected z). False, values untouched, when an
// interpolating mode has no samples.
bool BodyFieldValues(FieldMode mode, const std::vector<double>& vertices, double assemblyOffset,
                     const std::vector<FieldSample>& samples, const double* shapeMatrix,
                     std::vector<double>& values);

// Two dates are the same when both are invalid, or both valid and less than
// half a second apart.
bool SameFieldDate(const OleDate& a, const OleDate& b);

// The observations of one monitoring point type and the dates they cover:
// the date picker's range and the samples of one date.
class MonitoringField {
public:
    void setObservations(std::vector<TypeSeriesSample> observations);
    bool empty() const { return m_observations.empty(); }
    // The picker's range: the earliest and the latest valid date.
    const OleDate& earliest() const { return m_earliest; }
    const OleDate& latest() const { return m_latest; }
    // The picker's date after a new point type: kept when within the range,
    // otherwise the latest date.
    OleDate pickerDate(const OleDate& current) const;
    bool inRange(const OleDate& date) const;
    // The observations of a date as samples; maximum and minimum follow the
    // values and are left as they were when none matches.
    std::vector<FieldSample> samplesOn(const OleDate& date, double& maximum, double& minimum) const;
    // The next day when it lies within the range (ends included).
    bool nextDay(const OleDate& date, OleDate& next) const;

private:
    std::vector<TypeSeriesSample> m_observations;
    OleDate m_earliest, m_latest;
};

// Where the band preview puts its segments inside a frame of the given
// height: with blending n - 1 segments from colour i to i + 1, otherwise n
// flat ones (a single colour is one flat segment either way). Each segment is
// height / s high, the first height mod s one pixel more.
struct BandSegment {
    int top = 0, height = 0;
    size_t topColor = 0, bottomColor = 0;
};
std::vector<BandSegment> BandPreviewSegments(int height, size_t colorCount, bool gradient);
// The y of each colour's tick on the band scale, from top down over the
// given height: steps of height / (n - 1), the first height mod (n - 1) one
// pixel more. A single colour has its tick at the top.
std::vector<int> BandScaleTicks(int top, int height, size_t colorCount);

// The state of the field-graph dialog and what its controls do to it,
// without the controls: the band (colours, range, interval), the samples of
// the chosen index or date, and the texts it reads and writes. The dialog
// reads the database and shows the results.
class FieldGraphSession {
public:
    FieldMode mode = FieldMode::Elevation;
    bool gradient = false, isolines = false;
    std::wstring indexName;
    std::vector<uint32_t> colors; // 0x00BBGGRR, first at the top
    double maximum = kFieldMaximumStart, minimum = kFieldMinimumStart;
    double interval = -1;
    std::vector<FieldSample> samples;
    SamplingText sampling;
    MonitoringField monitoring;
    OleDate date; // the date picker's date (monitoring mode)

    // The band list and its values are shown once the interval is positive.
    bool bandShown() const { return interval > 0 && !colors.empty(); }
    // The scale is drawn once maximum and minimum hold values.
    bool scaleShown() const
    {
        return maximum != kFieldMaximumStart && minimum != kFieldMinimumStart;
    }
    std::vector<double> bandValues() const
    {
        return BandValues(maximum, minimum, interval, colors.size());
    }
    // (maximum - minimum) / (n - 1); one colour keeps the interval.
    void updateInterval() { interval = BandInterval(maximum, minimum, colors.size(), interval); }

    // Physical-index mode: the samples of an index of the Sampling text,
    // last stored first; maximum and minimum follow them (start values when
    // the index has none).
    void loadIndex(const std::wstring& name);
    // Monitoring mode: a point type's observations; the picker's range, its
    // date kept when inside it, else the latest; the samples of that date
    // (maximum and minimum keep their start values when none matches).
    void loadObservations(std::vector<TypeSeriesSample> observations);
    // Monitoring mode: the samples of another date; maximum and minimum are
    // both 0 when none matches.
    void selectDate(const OleDate& date);
    // After applying in monitoring mode: the next day when it lies within
    // the picker's range (its samples selected); false at the end.
    bool stepDay();

    // The FieldGraph text read over the current state (colours replaced,
    // and outside elevation mode the flags and the index name); false when
    // the text is not well-formed (the state is left).
    bool loadSettings(const std::string& text);
    // The FieldGraph text with the current state written over `text`.
    std::string saveSettings(const std::string& text) const;
};

} // namespace orvista
