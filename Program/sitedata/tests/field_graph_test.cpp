/*
 * Checks the calculations behind a coloured field on a body, without any drawing. Text lines
 * become samples, samples are kept by index name in an XML text, and their largest and smallest
 * values give the interval and the values of the colour band. The same samples are interpolated at
 * the vertices of a body, after the assembly offset has been taken off the elevation. The session
 * tests at the end run these steps together for the index and monitoring modes. The tests share no
 * fixture, but the thread count and the locale belong to the whole process, so the tests that
 * change them do so only for a limited stretch.
 */
#include "FieldGraph.h"
#include "sitedata_test_support.h"

#include <gtest/gtest.h>
#include <vyplat/CommaLocale.h>
#include <omp.h>

#include <cmath>
#include <fstream>

using namespace orvista;

// Empty fields are dropped before the count, so "1,,2,3,4" has four fields and is used, while
// three or five filled fields are refused. A word counts as a field and reads as 0 in its place.
TEST(FieldGraphSamples, SampleLinesAreSplitTrimmedAndCounted)
{
    struct Case {
        const char* line;
        bool used;
        FieldSample expected;
    };
    const Case cases[] = {
        {" 1 , 2 ,\t3 , 4 ", true, {1, 2, 3, 4}},
        {"1,,2,3,4", true, {1, 2, 3, 4}},
        {",1,2,3,4,", true, {1, 2, 3, 4}},
        {"1,2,3,4\r", true, {1, 2, 3, 4}},
        {"1,2,3", false, {}},
        {"1,2,3,4,5", false, {}},
        {"", false, {}},
        {"north,2,3,4", true, {0, 2, 3, 4}},
        {"1.5e2,-2.25,-1,-1", true, {150, -2.25, -1, -1}}, // -1 m is a real elevation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts with nines, which no expected sample contains, so a member the parser failed to
        // set would show up.
        FieldSample s{9, 9, 9, 9};
        ASSERT_EQ(ParseSampleLine(c.line, s), c.used);
        if (!c.used)
            continue;
        EXPECT_DOUBLE_EQ(s.x, c.expected.x);
        EXPECT_DOUBLE_EQ(s.y, c.expected.y);
        EXPECT_DOUBLE_EQ(s.z, c.expected.z);
        EXPECT_DOUBLE_EQ(s.value, c.expected.value);
    }
}

// Only the last dot matters: friction.angle.txt loses .txt and keeps .angle. Where no short
// extension follows that dot the whole path comes back, folders included, as with v1.2/cohesion,
// whose last dot belongs to a folder.
TEST(FieldGraphSamples, IndexNameIsFileNameWithoutShortExtension)
{
    EXPECT_EQ(SampleIndexName(L"/data/site/cohesion.csv"), L"cohesion");
    EXPECT_EQ(SampleIndexName(L"C:\\data\\friction.angle.txt"), L"friction.angle");
    EXPECT_EQ(SampleIndexName(L"/data/site/cohesion"), L"/data/site/cohesion");
    EXPECT_EQ(SampleIndexName(L"/data/v1.2/cohesion"), L"/data/v1.2/cohesion");
    EXPECT_EQ(SampleIndexName(L"/data/a.verylongext"), L"/data/a.verylongext");
}

TEST(FieldGraphSamples, ImportCreatesThenExtendsAnIndexAndRoundTrips)
{
    sitedata_test::ScratchFolder dir;
    {
        std::ofstream f(dir.narrow(L"cohesion.csv"));
        // Of these five lines the empty one and the one with three fields are dropped. The header,
        // the sample with value 10 and the sample with value 20 remain, in this order, so file[2]
        // is the one at elevation -1.
        f << "x,y,z,value\n1,2,3,10\n\n4 , 5 , -1 , 20\n7,8,9\n";
    }
    std::vector<FieldSample> file;
    ASSERT_TRUE(ReadSampleFile(dir.file(L"cohesion.csv"), file));
    // The header line is four words: it reads as a sample at the origin.
    ASSERT_EQ(file.size(), 3u);
    EXPECT_DOUBLE_EQ(file[2].z, -1);
    std::vector<FieldSample> none;
    EXPECT_FALSE(ReadSampleFile(dir.file(L"missing.csv"), none));

    SamplingText sampling;
    // An empty text is accepted and starts an empty store, unlike the malformed text tested
    // further down.
    ASSERT_TRUE(sampling.load(""));
    sampling.addSamples(L"density", {{0, 0, 0, 1.5}});
    sampling.addSamples(SampleIndexName(dir.file(L"cohesion.csv")), file);
    sampling.addSamples(L"density", {{1, 1, 1, 2.5}}); // moves to the end
    sampling.addSamples(L"cohesion", file);            // a second import doubles the samples

    SamplingText reread;
    // The order after the four imports is traced like this: density; density, cohesion; cohesion,
    // density; density, cohesion.
    ASSERT_TRUE(reread.load(sampling.text()));
    // Each import moves its index to the end.
    EXPECT_EQ(reread.indexNames(), (std::vector<std::wstring>{L"density", L"cohesion"}));
    const std::vector<FieldSample> cohesion = reread.samples(L"cohesion");
    // Two imports of three samples. Read backwards, the values run 20, 10, 0 and then 20, 10, 0
    // again, where 0 comes from the header line.
    ASSERT_EQ(cohesion.size(), 6u);
    // Last stored first.
    EXPECT_DOUBLE_EQ(cohesion[0].value, 20);
    EXPECT_DOUBLE_EQ(cohesion[0].z, -1);
    EXPECT_DOUBLE_EQ(cohesion[1].value, 10);
    const std::vector<FieldSample> density = reread.samples(L"density");
    ASSERT_EQ(density.size(), 2u);
    EXPECT_DOUBLE_EQ(density[0].value, 2.5);
    // A name that was never stored gives an empty list and not an error.
    EXPECT_TRUE(reread.samples(L"porosity").empty());
}

TEST(FieldGraphSamples, AwkwardIndexNamesAndUnreadableTexts)
{
    SamplingText sampling;
    // The name holds both kinds of quote, so neither kind can enclose it without escaping. The
    // second index, O, equals the part before the apostrophe: a lookup cut off there would mix up
    // the two.
    const std::wstring name = L"O'Neil \"clay\" \x7C98\x805A\x529B";
    sampling.addSamples(name, {{1, 2, 3, 4}});
    sampling.addSamples(L"O", {{5, 6, 7, 8}});
    EXPECT_EQ(sampling.samples(name).size(), 1u);
    EXPECT_EQ(sampling.samples(L"O").size(), 1u);
    EXPECT_EQ(sampling.indexNames().front(), name);

    SamplingText broken;
    // A refused text leaves an empty store that still takes new samples.
    EXPECT_FALSE(broken.load("<NodeInfo><Item ID='a'>"));
    EXPECT_TRUE(broken.indexNames().empty());
    broken.addSamples(L"a", {{1, 1, 1, 1}});
    EXPECT_EQ(broken.samples(L"a").size(), 1u);

    FieldGraphSettings s;
    s.colors = {1, 2};
    // A refused text must not touch the settings passed in, so the two colours are still there.
    EXPECT_FALSE(LoadFieldGraphSettings("<FieldGraph Colors=", false, s));
    EXPECT_EQ(s.colors, (std::vector<uint32_t>{1, 2}));
    // Saving onto a malformed text does not fail: the result is a readable text that holds the new
    // colours.
    const std::string repaired = SaveFieldGraphSettings("<FieldGraph", true, s);
    FieldGraphSettings back;
    ASSERT_TRUE(LoadFieldGraphSettings(repaired, true, back));
    EXPECT_EQ(back.colors, s.colors);
}

TEST(FieldGraphSettingsText, ColorsAndModesRoundTrip)
{
    // Colours are stored as decimal numbers, and blanks around them are ignored: 65280 is
    // 0x00FF00.
    EXPECT_EQ(ParseColors("255 , 65280,16711680 "),
              (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000}));
    EXPECT_EQ(FormatColors({255, 65280, 16711680}), "255,65280,16711680");
    EXPECT_EQ(FormatColors({}), "");

    FieldGraphSettings index;
    index.smooth = true;
    index.isoline = false;
    index.indexName = L"cohesion";
    index.colors = {255, 65280, 16711680};
    // The second argument is true for elevation mode. The first is the text to build on, and what
    // the current mode does not write is carried over from it.
    const std::string text = SaveFieldGraphSettings("", false, index);

    // Elevation mode writes only the colours and keeps the other attributes.
    FieldGraphSettings elevation;
    elevation.colors = {7};
    const std::string both = SaveFieldGraphSettings(text, true, elevation);

    FieldGraphSettings readIndex;
    readIndex.isoline = true; // overwritten by "0"
    ASSERT_TRUE(LoadFieldGraphSettings(both, false, readIndex));
    EXPECT_TRUE(readIndex.smooth);
    EXPECT_FALSE(readIndex.isoline);
    EXPECT_EQ(readIndex.indexName, L"cohesion");
    // Both modes share one Colors attribute, so the colour saved in elevation mode replaces the
    // three of index mode.
    EXPECT_EQ(readIndex.colors, (std::vector<uint32_t>{7}));

    FieldGraphSettings readElevation;
    readElevation.isoline = true;
    ASSERT_TRUE(LoadFieldGraphSettings(both, true, readElevation));
    EXPECT_TRUE(readElevation.isoline); // elevation mode leaves the flags
    EXPECT_TRUE(readElevation.indexName.empty());

    // A missing attribute leaves the flag.
    FieldGraphSettings partial;
    partial.smooth = true;
    ASSERT_TRUE(LoadFieldGraphSettings("<FieldGraph Colors=\"1\"/>", false, partial));
    EXPECT_TRUE(partial.smooth);
}

// With n colours the interval is the range divided by n - 1, because both ends have a colour of
// their own: (10 - 2) / 4 = 2 for five. With one colour or none there is nothing to divide by, and
// the previous interval is returned.
TEST(FieldGraphBand, IntervalAndBandValues)
{
    struct Case {
        double maximum, minimum;
        size_t colors;
        double previous, interval;
        std::vector<double> values;
    };
    const Case cases[] = {
        {10, 2, 5, -1, 2.0, {10, 8, 6, 4, 2}},
        {10, 9, 5, -1, 0.25, {10, 9.75, 9.5, 9.25, 9}},
        {10, 2, 1, 3.5, 3.5, {10}}, // one colour keeps the interval
        {10, 2, 0, -1, -1, {}},
    };
    for (const Case& c : cases) {
        const double interval = BandInterval(c.maximum, c.minimum, c.colors, c.previous);
        EXPECT_DOUBLE_EQ(interval, c.interval);
        // The values descend from the maximum, one for each colour, so no colours give an empty
        // list.
        const std::vector<double> v = BandValues(c.maximum, c.minimum, interval, c.colors);
        ASSERT_EQ(v.size(), c.values.size());
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], c.values[i], 1e-12);
    }
    // A chosen interval larger than the range stops at the minimum.
    EXPECT_EQ(BandValues(10, 2, 5, 4), (std::vector<double>{10, 5, 2, 2}));
}

TEST(FieldGraphValues, AssemblyOffsetCorrection)
{
    // The offset is subtracted, so a negative one raises the elevation. An offset as small as 1e-7
    // counts as none: the comparison is tight enough to tell 10 from 9.9999999.
    EXPECT_DOUBLE_EQ(CorrectedElevation(10, 0.5), 9.5);
    EXPECT_DOUBLE_EQ(CorrectedElevation(10, -0.5), 10.5);
    EXPECT_DOUBLE_EQ(CorrectedElevation(10, 1e-7), 10);
}

TEST(FieldGraphValues, InverseDistanceMatchesPlainSum)
{
    // The last two samples share one position with different values, 2 and 100. Only the first of
    // them may count, both at that position and in the sums elsewhere.
    const std::vector<FieldSample> samples = {
        {0, 0, 0, 1}, {10, 0, 0, 5}, {0, 10, 5, -3}, {7, 7, 7, 2}, {7, 7, 7, 100}};
    std::vector<double> xyz;
    // The coordinates lie flat in one array, three numbers to a point, here on a curve that runs
    // through and beyond the samples.
    for (int i = 0; i < 200; ++i) {
        xyz.push_back(0.37 * i - 20);
        xyz.push_back(std::sin(i) * 12);
        xyz.push_back(std::cos(0.3 * i) * 6);
    }
    xyz.insert(xyz.end(), {10, 0, 0}); // on a sample
    xyz.insert(xyz.end(), {7, 7, 7});  // on the doubled sample: its first value
    std::vector<double> values;
    ASSERT_TRUE(InterpolateInverseDistance(samples, xyz, values));
    ASSERT_EQ(values.size(), 202u);
    for (size_t i = 0; i < 200; ++i) {
        double num = 0, den = 0;
        // The weight is one over the squared distance. The sum is formed here independently of the
        // tested function, as the reference for it.
        for (size_t k = 0; k < 4; ++k) { // the fifth coincides with the fourth
            const double d2 = std::pow(samples[k].x - xyz[3 * i], 2) +
                              std::pow(samples[k].y - xyz[3 * i + 1], 2) +
                              std::pow(samples[k].z - xyz[3 * i + 2], 2);
            num += samples[k].value / d2;
            den += 1 / d2;
        }
        // The tolerance grows with the value, and the added 1 keeps it usable where the value is
        // near zero.
        EXPECT_NEAR(values[i], num / den, 1e-12 * (1 + std::fabs(num / den))) << i;
    }
    // At a sample the squared distance is 0 and the weight would be infinite, so the sample's own
    // value must be taken instead of the sum.
    EXPECT_DOUBLE_EQ(values[200], 5);
    EXPECT_DOUBLE_EQ(values[201], 2);

    // Hand computation: midway between values 0 and 4, with a third sample
    // at twice the distance (weights 1, 1, 1/4): (0 + 4 + 1 * 0.25 * 8) / 2.25.
    std::vector<double> mid;
    ASSERT_TRUE(
        InterpolateInverseDistance({{-1, 0, 0, 0}, {1, 0, 0, 4}, {0, 2, 0, 8}}, {0, 0, 0}, mid));
    EXPECT_NEAR(mid[0], 6.0 / 2.25, 1e-12);

    // One sample: its value everywhere; none: refused, values untouched.
    std::vector<double> one;
    // Six numbers are two points, one of them a million units away: with a single sample the
    // distance must cancel out completely.
    ASSERT_TRUE(InterpolateInverseDistance({{5, 5, 5, 42}}, {0, 0, 0, 1e6, 0, 0}, one));
    EXPECT_EQ(one, (std::vector<double>{42, 42}));
    std::vector<double> kept{1, 2};
    EXPECT_FALSE(InterpolateInverseDistance({}, {0, 0, 0}, kept));
    EXPECT_EQ(kept, (std::vector<double>{1, 2}));
}

TEST(FieldGraphValues, SameValuesInAnyThreadCountAndExactAtSamples)
{
    // Samples on the plane z = 0.5x - 0.25y with their elevation as value:
    // on sample points the value is exact; in one thread or four, identical.
    std::vector<FieldSample> samples;
    // 101 is a prime, so the 30 values of x all differ. No two samples coincide, and none is
    // dropped as a double.
    for (int i = 0; i < 30; ++i) {
        const double x = (i * 37) % 101, y = (i * 53) % 97;
        samples.push_back({x, y, 0.5 * x - 0.25 * y, 0.5 * x - 0.25 * y});
    }
    std::vector<double> xyz;
    for (int i = 0; i < 5000; ++i) {
        const double x = (i * 0.731) - 100, y = (i % 77) * 1.3;
        xyz.insert(xyz.end(), {x, y, 0.5 * x - 0.25 * y});
    }
    std::vector<double> a, b;
    // The thread count holds for the whole process, so it is kept here and put back after the
    // second run.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    ASSERT_TRUE(InterpolateInverseDistance(samples, xyz, a));
    omp_set_num_threads(4);
    ASSERT_TRUE(InterpolateInverseDistance(samples, xyz, b));
    omp_set_num_threads(threads);
    // Compared exactly, without a tolerance. If the threads shared out the sum for one point, the
    // order of adding could change its last digits.
    EXPECT_EQ(a, b);

    std::vector<double> at;
    std::vector<double> pts;
    for (const FieldSample& s : samples)
        pts.insert(pts.end(), {s.x, s.y, s.z});
    // The sample positions themselves are the points asked for, which leads through the branch for
    // a distance of zero.
    ASSERT_TRUE(InterpolateInverseDistance(samples, pts, at));
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_DOUBLE_EQ(at[i], samples[i].value);
}

TEST(FieldGraphMonitoring, DatesRangeSamplesAndDayStepping)
{
    const OleDate d1 = OleDateFromParts(2021, 3, 1), d3 = OleDateFromParts(2021, 3, 3);
    // Dates count in days, so this is half a second. Dates 0.4 seconds apart are the same and
    // dates 0.6 seconds apart are not.
    const double halfSecond = 0.5 / 86400;
    EXPECT_TRUE(SameFieldDate(d1, {d1.value + 0.8 * halfSecond, true}));
    EXPECT_FALSE(SameFieldDate(d1, {d1.value + 1.2 * halfSecond, true}));
    // Two invalid dates are equal whatever number they hold, and an invalid one never equals d1
    // even with the same number.
    EXPECT_TRUE(SameFieldDate({1, false}, {2, false}));
    EXPECT_FALSE(SameFieldDate(d1, {d1.value, false}));

    MonitoringField field;
    // The rows are out of order on purpose, and the last has no valid date. It must affect neither
    // the earliest and latest dates nor the samples.
    field.setObservations(
        {{d3, 1, 1, 1, 4.0}, {d1, 0, 0, 0, -2.0}, {d1, 1, 0, 0, 6.0}, {OleDate{}, 9, 9, 9, 99}});
    EXPECT_DOUBLE_EQ(field.earliest().value, d1.value);
    EXPECT_DOUBLE_EQ(field.latest().value, d3.value);
    // A date inside the range is kept even if nothing was observed on it, such as 2 March here.
    // One past the end becomes the latest date.
    EXPECT_DOUBLE_EQ(field.pickerDate({d1.value + 1, true}).value, d1.value + 1);
    EXPECT_DOUBLE_EQ(field.pickerDate({d3.value + 1, true}).value, d3.value);

    // samplesOn() updates the range passed in, so the caller has to begin with the start values. A
    // day without observations leaves them unchanged, as the second call below shows.
    double maximum = kFieldMaximumStart, minimum = kFieldMinimumStart;
    const std::vector<FieldSample> first = field.samplesOn(d1, maximum, minimum);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_DOUBLE_EQ(maximum, 6);
    EXPECT_DOUBLE_EQ(minimum, -2);

    // Stepping: from the first day to the second (no observations), then the
    // third; the latest day does not move on.
    OleDate next;
    ASSERT_TRUE(field.nextDay(d1, next));
    double m2 = kFieldMaximumStart, n2 = kFieldMinimumStart;
    EXPECT_TRUE(field.samplesOn(next, m2, n2).empty());
    EXPECT_EQ(m2, kFieldMaximumStart);
    // The same variable is both the day to start from and the result.
    ASSERT_TRUE(field.nextDay(next, next));
    EXPECT_DOUBLE_EQ(next.value, d3.value);
    OleDate unchanged = d1;
    // When there is no later day the output keeps what it held, so a caller must look at the
    // return value.
    EXPECT_FALSE(field.nextDay(d3, unchanged));
    EXPECT_DOUBLE_EQ(unchanged.value, d1.value);

    MonitoringField none; // a database without observation columns gives no rows
    none.setObservations({});
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.earliest().valid);
    EXPECT_FALSE(none.nextDay(d1, next));
}

TEST(FieldGraphBand, PreviewSegmentsAndScaleTicks)
{
    // 245 pixels, five colours: blended 4 segments (62, 61, 61, 61), flat 5 of 49.
    const std::vector<BandSegment> blended = BandPreviewSegments(245, 5, true);
    ASSERT_EQ(blended.size(), 4u);
    EXPECT_EQ(blended[0].height, 62);
    EXPECT_EQ(blended[1].top, 62);
    // The segments join without a gap: their tops are 0, 62, 123 and 184, and 184 + 61 ends
    // exactly at 245.
    EXPECT_EQ(blended[3].top + blended[3].height, 245);
    // A blended segment runs from one colour to the next, which is why five colours give only four
    // segments. The last one goes from colour 3 to colour 4.
    EXPECT_EQ(blended[3].topColor, 3u);
    EXPECT_EQ(blended[3].bottomColor, 4u);
    const std::vector<BandSegment> flat = BandPreviewSegments(245, 5, false);
    ASSERT_EQ(flat.size(), 5u);
    // A flat segment has a colour of its own, and the fifth starts at 4 * 49 = 196.
    EXPECT_EQ(flat[4].top, 196);
    EXPECT_EQ(flat[4].bottomColor, 4u);
    // A single colour fills the frame, also when blending.
    const std::vector<BandSegment> single = BandPreviewSegments(245, 1, true);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].height, 245);
    EXPECT_EQ(single[0].bottomColor, 0u);
    EXPECT_TRUE(BandPreviewSegments(245, 0, true).empty());

    // 11 colours over 245 pixels: steps of 25 for the first five, then 24.
    const std::vector<int> ticks = BandScaleTicks(30, 245, 11);
    ASSERT_EQ(ticks.size(), 11u);
    // 245 / 10 is 24 with 5 left over, and the first five steps take one pixel more: 30 + 25 = 55,
    // 30 + 5 * 25 = 155, and 155 + 5 * 24 = 275, the lower end of the frame.
    EXPECT_EQ(ticks[1], 55);
    EXPECT_EQ(ticks[5], 155);
    EXPECT_EQ(ticks[10], 275);
    // One colour has no step to divide the height by and gets the upper tick alone.
    EXPECT_EQ(BandScaleTicks(30, 245, 1), (std::vector<int>{30}));
}

TEST(FieldGraphValues, BodyValuesPerMode)
{
    // A tilted plane z = 0.2x + 0.1y, assembly offset 0.5: elevation values
    // are the corrected z, linear in z; an offset of 1e-7 is ignored.
    std::vector<double> vertices;
    // The offset is added to z here, so the corrected elevation lies on the plane again. Vertex 2
    // is (6, 8, 2.5), which becomes 2.0.
    for (int i = 0; i < 6; ++i) {
        const double x = i * 3.0, y = 10.0 - i;
        vertices.insert(vertices.end(), {x, y, 0.2 * x + 0.1 * y + 0.5});
    }
    std::vector<double> elevation;
    // Elevation mode needs neither samples nor a matrix: the corrected z is itself the value.
    ASSERT_TRUE(BodyFieldValues(FieldMode::Elevation, vertices, 0.5, {}, nullptr, elevation));
    ASSERT_EQ(elevation.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(elevation[i], 0.2 * vertices[3 * i] + 0.1 * vertices[3 * i + 1], 1e-12);
    std::vector<double> tiny;
    ASSERT_TRUE(BodyFieldValues(FieldMode::Elevation, vertices, 1e-7, {}, nullptr, tiny));
    EXPECT_DOUBLE_EQ(tiny[0], vertices[2]);

    // Index mode interpolates at the corrected z: a sample placed at the
    // corrected position of vertex 2 gives its value there exactly.
    const std::vector<FieldSample> samples = {{6, 8, 2.0, 7}, {100, 100, 100, -5}};
    std::vector<double> index;
    ASSERT_TRUE(BodyFieldValues(FieldMode::PhysicalIndex, vertices, 0.5, samples, nullptr, index));
    EXPECT_DOUBLE_EQ(index[2], 7);
    std::vector<double> untouched{1};
    // Index mode has no value to give without samples, so the call is refused and the output stays
    // as it was.
    EXPECT_FALSE(BodyFieldValues(FieldMode::PhysicalIndex, vertices, 0.5, {}, nullptr, untouched));
    EXPECT_EQ(untouched, (std::vector<double>{1}));

    // Monitoring mode moves the vertex by the shape matrix first: a shift of
    // (-6, -8, 0) puts vertex 4 (12, 6) onto the sample at (6, -2).
    const double shift[16] = {1, 0, 0, -6, 0, 1, 0, -8, 0, 0, 1, 0, 0, 0, 0, 1};
    // The elevation of vertex 4 with the offset already taken off. The sample must lie at this
    // height, or the vertex would not meet it exactly.
    const double z4 = 0.2 * 12 + 0.1 * 6;
    std::vector<double> monitored;
    ASSERT_TRUE(BodyFieldValues(FieldMode::Monitoring, vertices, 0.5,
                                {{6, -2, z4, 3}, {0, 0, -50, 9}}, shift, monitored));
    EXPECT_DOUBLE_EQ(monitored[4], 3);
}

TEST(FieldGraphSamples, ImportOfSeveralFilesCountsUsableOnes)
{
    sitedata_test::ScratchFolder dir;
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the import reads it.
    std::ofstream(dir.narrow(L"cohesion.csv")) << "1,2,3,4\n5,6,7,8\n";
    std::ofstream(dir.narrow(L"empty.txt")) << "1,2,3\n";
    std::ofstream(dir.narrow(L"density.txt")) << "0,0,0,2.5\n";
    SamplingText sampling;
    std::vector<std::wstring> list{L"older"};
    const int n = ImportSampleFiles(sampling,
                                    {dir.file(L"cohesion.csv"), dir.file(L"empty.txt"),
                                     dir.file(L"missing.csv"), dir.file(L"density.txt"),
                                     dir.file(L"cohesion.csv")},
                                    list);
    // Files with no usable line and missing files do not count, but a file named twice counts
    // twice: cohesion, density, cohesion.
    EXPECT_EQ(n, 3);
    // The new names stand before the older one, and a repeated import is listed again. The store
    // in contrast has one entry for each name, with the 2 + 2 samples of cohesion together.
    EXPECT_EQ(list, (std::vector<std::wstring>{L"cohesion", L"density", L"cohesion", L"older"}));
    EXPECT_EQ(sampling.samples(L"cohesion").size(), 4u);
    EXPECT_EQ(sampling.indexNames(), (std::vector<std::wstring>{L"density", L"cohesion"}));
    // The message shows the count only when it is above one; one file and none have wordings of
    // their own.
    EXPECT_EQ(SampleImportMessage(n), L"成功导入3个物理力学指标数据文件。");
    EXPECT_EQ(SampleImportMessage(1), L"导入物理力学指标成功。");

    // Nothing usable: the text and the list stay as they were.
    const std::string before = sampling.text();
    EXPECT_EQ(ImportSampleFiles(sampling, {dir.file(L"empty.txt")}, list), 0);
    EXPECT_EQ(sampling.text(), before);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(SampleImportMessage(0), L"导入物理力学指标失败，请检查数据文件格式是否正确。");
}

TEST(FieldGraphSamples, ACommaLocaleWritesAndReadsTheTextOfTheCLocale)
{
    sitedata_test::ScratchFolder dir;
    // The second line has a number with an exponent and 0.1, which has no exact binary form and so
    // shows how many digits are written.
    std::ofstream(dir.narrow(L"cohesion.csv")) << "12.5,3.25,-1.75,0.125\n1e-3,0.1,2,3\n";
    std::vector<std::wstring> list;
    SamplingText plain;
    ASSERT_EQ(ImportSampleFiles(plain, {dir.file(L"cohesion.csv")}, list), 1);
    // The XML library's own form of a double: "%.17g".
    EXPECT_NE(plain.text().find(R"(<Item pntX="12.5" pntY="3.25" pntZ="-1.75" value="0.125"/>)"),
              std::string::npos)
        << plain.text();
    // 17 significant digits are enough to restore a double exactly, which is why the samples can
    // be compared with EXPECT_EQ at the end.
    EXPECT_NE(plain.text().find(R"(pntX="0.001" pntY="0.10000000000000001" pntZ="2" value="3")"),
              std::string::npos)
        << plain.text();

    // From here on the decimal sign is a comma. The plain text had to be made before this line to
    // serve as the reference.
    vyplat_testing::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed (tools/install-deps.sh)";
    SamplingText commaText;
    ASSERT_EQ(ImportSampleFiles(commaText, {dir.file(L"cohesion.csv")}, list), 1);
    // A number formatted by the locale would be written 12,5, and one parsed by it would stop at
    // the point and give 12. The files also use the comma as separator, so both directions must
    // ignore the locale.
    EXPECT_EQ(commaText.text(), plain.text());
    SamplingText reread;
    ASSERT_TRUE(reread.load(plain.text()));
    const std::vector<FieldSample> samples = reread.samples(L"cohesion");
    ASSERT_EQ(samples.size(), 2u);
    // Last stored first.
    EXPECT_EQ(samples[1].x, 12.5);
    EXPECT_EQ(samples[1].y, 3.25);
    EXPECT_EQ(samples[1].z, -1.75);
    EXPECT_EQ(samples[1].value, 0.125);
    EXPECT_EQ(samples[0].x, 1e-3);
    EXPECT_EQ(samples[0].y, 0.1);
}

TEST(FieldGraphSession, IndexModeBandFromTheChosenIndexSamples)
{
    // Mode and colours are set before loadIndex(), because the interval depends on the number of
    // colours: (10 - 2) / 4 = 2.
    FieldGraphSession s;
    s.mode = FieldMode::PhysicalIndex;
    s.colors = {1, 2, 3, 4, 5};
    s.sampling.addSamples(L"cohesion", {{0, 0, 0, 10}, {1, 0, 0, 2}, {2, 0, 0, 6}});
    s.loadIndex(L"cohesion");
    EXPECT_EQ(s.indexName, L"cohesion");
    ASSERT_EQ(s.samples.size(), 3u);
    EXPECT_DOUBLE_EQ(s.samples.front().value, 6); // last stored first
    EXPECT_DOUBLE_EQ(s.maximum, 10);
    EXPECT_DOUBLE_EQ(s.minimum, 2);
    EXPECT_DOUBLE_EQ(s.interval, 2);
    EXPECT_TRUE(s.bandShown());
    EXPECT_TRUE(s.scaleShown());
    EXPECT_EQ(s.bandValues(), (std::vector<double>{10, 8, 6, 4, 2}));

    // An index without samples: no samples, start values, nothing shown.
    FieldGraphSession none;
    none.mode = FieldMode::PhysicalIndex;
    none.colors = {1, 2, 3};
    none.loadIndex(L"cohesion");
    EXPECT_TRUE(none.samples.empty());
    // Three colours alone are not enough: band and scale stay hidden until there are samples to
    // give a range.
    EXPECT_FALSE(none.bandShown());
    EXPECT_FALSE(none.scaleShown());
}

TEST(FieldGraphSession, MonitoringDatesAndDayStepping)
{
    const OleDate d1 = OleDateFromParts(2021, 3, 1), d3 = OleDateFromParts(2021, 3, 3);
    FieldGraphSession s;
    s.mode = FieldMode::Monitoring;
    s.colors = {1, 2, 3};
    // A picker outside the observations' range moves to the latest date.
    s.date = OleDateFromParts(2020, 1, 1);
    s.loadObservations({{d1, 0, 0, 0, -2.0}, {d1, 1, 0, 0, 6.0}, {d3, 1, 1, 1, 4.0}});
    EXPECT_DOUBLE_EQ(s.date.value, d3.value);
    ASSERT_EQ(s.samples.size(), 1u);
    EXPECT_DOUBLE_EQ(s.maximum, 4);
    // On the latest date applying leaves the picker where it is.
    EXPECT_FALSE(s.stepDay());
    EXPECT_DOUBLE_EQ(s.date.value, d3.value);

    // From the first day: the next has no observations (range 0 .. 0), the
    // one after has.
    s.selectDate(d1);
    EXPECT_EQ(s.samples.size(), 2u);
    // Three colours over the range -2 to 6 give (6 + 2) / 2 = 4.
    EXPECT_DOUBLE_EQ(s.interval, 4);
    ASSERT_TRUE(s.stepDay());
    EXPECT_TRUE(s.samples.empty());
    // The session replaces the start values by 0 for a day without observations, while
    // MonitoringField leaves them in place.
    EXPECT_EQ(s.maximum, 0);
    EXPECT_EQ(s.minimum, 0);
    ASSERT_TRUE(s.stepDay());
    EXPECT_DOUBLE_EQ(s.date.value, d3.value);
    EXPECT_EQ(s.samples.size(), 1u);

    // A point type without observations keeps the start values.
    FieldGraphSession empty;
    empty.mode = FieldMode::Monitoring;
    empty.loadObservations({});
    EXPECT_TRUE(empty.samples.empty());
    // With no observations at all there is no range, so the scale is not shown.
    EXPECT_FALSE(empty.scaleShown());
}

TEST(FieldGraphSession, SettingsReadAndWrittenByMode)
{
    FieldGraphSession index;
    index.mode = FieldMode::PhysicalIndex;
    index.colors = {9};
    // The colour set before is replaced. The apostrophe in the name has to survive reading here
    // and the two saves below.
    ASSERT_TRUE(index.loadSettings("<FieldGraph Smooth=\"1\" Isoline=\"0\" "
                                   "PhysicalIndexName=\"c'o\" Colors=\" 255 , 65280,16711680\"/>"));
    EXPECT_TRUE(index.gradient);
    EXPECT_FALSE(index.isolines);
    EXPECT_EQ(index.indexName, L"c'o");
    EXPECT_EQ(index.colors, (std::vector<uint32_t>{255, 65280, 16711680}));
    // Not well-formed: refused, the state stays.
    EXPECT_FALSE(index.loadSettings("<FieldGraph Colors="));
    EXPECT_EQ(index.colors.size(), 3u);

    // Elevation mode reads and writes only the colours.
    FieldGraphSession elevation;
    // No mode is set on this session, and it acts as elevation mode: the gradient flag and the
    // name in the text are passed over.
    elevation.indexName = kElevationIndexName;
    ASSERT_TRUE(elevation.loadSettings(index.saveSettings("")));
    EXPECT_FALSE(elevation.gradient);
    EXPECT_EQ(elevation.indexName, kElevationIndexName);
    EXPECT_EQ(elevation.colors, index.colors);
    elevation.colors = {1, 2};
    // The index settings are the base, and only the colours are written over them. The last
    // session therefore finds the name and the gradient of one mode with the colours of the other.
    const std::string both = elevation.saveSettings(index.saveSettings(""));
    FieldGraphSession back;
    back.mode = FieldMode::PhysicalIndex;
    ASSERT_TRUE(back.loadSettings(both));
    EXPECT_EQ(back.indexName, L"c'o");
    EXPECT_TRUE(back.gradient);
    EXPECT_EQ(back.colors, (std::vector<uint32_t>{1, 2}));
}

TEST(FieldGraphSession, ObservationColumnsAreDetected)
{
    sitedata_test::ScratchFolder dir;
    // An empty path means that the database could not be built, and the test is then skipped, not
    // failed.
    const std::wstring reference = sitedata_test::ReferenceDatabase(dir);
    if (reference.empty())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    EXPECT_FALSE(HasObservationChangeColumns(reference));
    ASSERT_TRUE(sitedata_test::Sql(reference, "ALTER TABLE MonitorPointDatas ADD CURVAR DOUBLE;"
                                              "ALTER TABLE MonitorPointDatas ADD ACCVAR DOUBLE;"
                                              "ALTER TABLE MonitorPointDatas ADD SPEED DOUBLE;"));
    // The answer follows the table as it stands now, so adding the columns to the same file
    // changes it. A missing file simply gives false.
    EXPECT_TRUE(HasObservationChangeColumns(reference));
    EXPECT_FALSE(HasObservationChangeColumns(dir.file(L"missing.db")));
}
