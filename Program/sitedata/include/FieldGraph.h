#pragma once
// The data behind the field graph, without the dialog: the sample files of
// physical-mechanical indexes and the "Sampling" text that keeps them, the
// "FieldGraph" settings text, the colour band (interval and band values) and
// the per-vertex field values (elevation or inverse-distance interpolation).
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
// points given as x, y, z triples. A point whose squared distance to a sample
// is under 1e-10 takes its
// value; coincident samples count once; one sample gives its value
// everywhere. Runs in parallel; every value is computed alone, so the results
// do not depend on the thread count. False (values untouched) when there are
// no samples: the field is then undefined.
bool InterpolateInverseDistance(const std::vector<FieldSample>& samples,
                                const std::vector<double>& xyz, std::vector<double>& values);

} // namespace orvista
