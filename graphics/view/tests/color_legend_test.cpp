// The colour legend over the view: its value labels, the bar and ticks laid
// out from the client's ramp, the value marker, the named-colour legend in
// columns, and rebuilding only when the ramp, the size or the background
// changed.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <tuple>

#include <gtest/gtest.h>
#include <osg/Geometry>
#include <osgText/Text>

#include "QnGpColorHudObject.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "VydbRibbonColor.h"
#include "view_test_support.h"

namespace {

using Label = std::tuple<std::string, float, float>;

class ColorLegendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ramp = vygsGetOrCreateRibbonColorData();
        ASSERT_NE(ramp, nullptr);
        reset();
        hud = new QnGpColorHudObject;
        hud->enable();
    }
    void TearDown() override { reset(); }
    void reset()
    {
        ramp->Clear();
        ramp->ClearLegend();
        ramp->SetEigenvalue(0, 0, false);
        ramp->SetTitle(CString());
    }

    void layOut(const osg::Vec4& background = osg::Vec4(0, 0, 0, 1))
    {
        hud->refresh(kWidth, kHeight, background);
    }
    std::vector<osg::Geometry*> geometries() const
    {
        std::vector<osg::Geometry*> found;
        for (unsigned i = 0; i < hud->contents()->getNumDrawables(); ++i)
            if (auto* g = hud->contents()->getDrawable(i)->asGeometry())
                found.push_back(g);
        return found;
    }
    // (text, x, y) of every label, in order.
    std::vector<Label> labels() const
    {
        std::vector<Label> found;
        for (unsigned i = 0; i < hud->labelContents()->getNumDrawables(); ++i)
            if (auto* t = dynamic_cast<osgText::Text*>(hud->labelContents()->getDrawable(i)))
                found.emplace_back(t->getText().createUTF8EncodedString(), t->getPosition().x(),
                                   t->getPosition().y());
        return found;
    }

    static constexpr int kWidth = 800, kHeight = 600;
    VydbRibbonColor* ramp = nullptr;
    osg::ref_ptr<QnGpColorHudObject> hud;
};

const osg::Vec3Array& verticesOf(osg::Geometry* g)
{
    return *static_cast<const osg::Vec3Array*>(g->getVertexArray());
}

const osg::Vec4Array& coloursOf(osg::Geometry* g)
{
    return *static_cast<const osg::Vec4Array*>(g->getColorArray());
}

} // namespace

TEST(ColorLegend, ValuesAreLabelledWithTwoCorrectlyRoundedDecimals)
{
    const std::pair<double, const char*> cases[] = {
        {12.3456, "12.35"}, {7, "7.00"},       {-5.5, "-5.50"},        {0.05, "0.05"},
        {-0.09, "-0.09"},   {3.14159, "3.14"}, {2.999, "3.00"},        {100, "100.00"},
        {-0.001, "0.00"},   {0, "0.00"},       {-12.345678, "-12.35"}, {1e6 + 0.125, "1000000.13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLegendValue(c.first), c.second) << c.first;
}

TEST_F(ColorLegendTest, TheBarShowsTheRampsColoursAtItsTicks)
{
    ramp->AddToColorMap(0.0, VyDbCmColor(255, 0, 0));
    ramp->AddToColorMap(5.0, VyDbCmColor(0, 255, 0));
    ramp->AddToColorMap(10.0, VyDbCmColor(0, 0, 255));
    ramp->SetSpaceBtn(1.0); // long ticks at multiples of 5
    ramp->SetTitle(CString(L"\u6df1\u5ea6"));
    layOut();
    // Rectangle (20, 20, 50, 320): the bar runs from y = 600 - 320 = 280
    // up 300 pixels, 150 per band.
    const std::vector<osg::Geometry*> drawn = geometries();
    ASSERT_EQ(drawn.size(), 2u);
    const osg::Vec3Array& bar = verticesOf(drawn[0]);
    ASSERT_EQ(bar.size(), 8u);
    EXPECT_EQ(bar[0], osg::Vec3(20, 280, 0));
    EXPECT_EQ(bar[2], osg::Vec3(50, 430, 0));
    EXPECT_EQ(bar[6], osg::Vec3(50, 580, 0));
    // Without gradient a band is flat in the colour of its upper value.
    EXPECT_EQ(coloursOf(drawn[0])[0], osg::Vec4(0, 1, 0, 1));
    EXPECT_EQ(coloursOf(drawn[0])[3], osg::Vec4(0, 1, 0, 1));
    EXPECT_EQ(coloursOf(drawn[0])[4], osg::Vec4(0, 0, 1, 1));
    const osg::Vec3Array& ticks = verticesOf(drawn[1]);
    ASSERT_EQ(ticks.size(), 8u);
    EXPECT_EQ(ticks[0], osg::Vec3(65, 280, 0)); // 0: long
    EXPECT_EQ(ticks[1], osg::Vec3(55, 280, 0));
    EXPECT_EQ(ticks[3], osg::Vec3(65, 430, 0)); // 5: long
    EXPECT_EQ(labels(), (std::vector<Label>{{"0.00", 70, 280},
                                            {"5.00", 70, 430},
                                            {"10.00", 70, 580},
                                            {"\xE6\xB7\xB1\xE5\xBA\xA6", 25, 255}}));

    // With gradient a band blends from its lower colour; a space that gives
    // no tick period draws every tick short.
    ramp->SetGradient(true);
    ramp->SetSpaceBtn(0.0);
    layOut();
    EXPECT_EQ(coloursOf(geometries()[0])[0], osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(verticesOf(geometries()[1])[0].x(), 60.0f);
    EXPECT_EQ(verticesOf(geometries()[1])[3].x(), 60.0f);
}

TEST_F(ColorLegendTest, RampsTooSmallToDrawShowNothing)
{
    for (const std::vector<double>& stops :
         {std::vector<double>{}, std::vector<double>{3.0}, std::vector<double>{1.0, 1.00005}}) {
        ramp->ClearColor();
        for (double s : stops)
            ramp->AddToColorMap(s, VyDbCmColor(10, 20, 30));
        ramp->SetTitle(CString(L"t"));
        layOut();
        EXPECT_EQ(hud->contents()->getNumDrawables(), 0u) << stops.size();
        EXPECT_EQ(hud->labelContents()->getNumDrawables(), 0u) << stops.size();
    }
}

TEST_F(ColorLegendTest, TheMarkerSitsOnTheBarAtItsValue)
{
    ramp->AddToColorMap(0.0, VyDbCmColor(255, 0, 0));
    ramp->AddToColorMap(10.0, VyDbCmColor(0, 0, 255));
    struct Case {
        double value;
        bool drawn;
        float y;
    } const cases[] = {{0.0, true, 280}, {2.5, true, 355}, {10.0, true, 580}, {10.5, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ramp->SetEigenvalue(c.value, 0x00ff00, true); // green; red is the low byte
        layOut();
        const std::vector<osg::Geometry*> drawn = geometries();
        ASSERT_EQ(drawn.size(), c.drawn ? 3u : 2u); // the marker first, then the bar
        if (!c.drawn)
            continue;
        EXPECT_EQ(verticesOf(drawn[0])[0], osg::Vec3(18, c.y - 2, 0));
        EXPECT_EQ(verticesOf(drawn[0])[2], osg::Vec3(52, c.y + 2, 0));
        EXPECT_EQ(coloursOf(drawn[0])[0], osg::Vec4(0, 1, 0, 1));
        EXPECT_EQ(std::get<2>(labels().front()), c.y);
    }
}

TEST_F(ColorLegendTest, NamedColoursStandInColumnsUnderTheirTitle)
{
    // Five names: two columns of three rows, the second holding two.
    const wchar_t* names[] = {L"\u7802\u5ca9", L"\u6ce5\u5ca9", L"Limestone layer", L"Coal",
                              L"\u82b1\u5c97\u5ca9"};
    for (const wchar_t* name : names)
        ramp->AddToColorMap(CString(name), VyDbCmColor(200, 100, 50));
    layOut(osg::Vec4(1, 1, 1, 1)); // white background: black text
    const std::vector<osg::Geometry*> drawn = geometries();
    ASSERT_EQ(drawn.size(), 2u);
    const osg::Vec3Array& swatches = verticesOf(drawn[1]); // over the black edges
    ASSERT_EQ(swatches.size(), 20u);
    // Widths 13 x 15 + 76 = 271 ("Limestone layer") and 13 x 4 + 76 = 128.
    const float x0 = kWidth - 399.0f;
    EXPECT_EQ(swatches[0], osg::Vec3(x0, 90, 0)); // row 0 at 3 x 35 - 35, 20 high
    EXPECT_EQ(swatches[12], osg::Vec3(x0 + 271, 90, 0));
    EXPECT_EQ(swatches[19], osg::Vec3(x0 + 271, 40, 0));
    EXPECT_EQ(coloursOf(drawn[1])[0], osg::Vec4(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1));
    EXPECT_EQ(verticesOf(drawn[0])[0], osg::Vec3(x0 - 1, 89, 0));
    const std::vector<Label> text = labels();
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text[0], Label("\xE5\x9B\xBE  \xE4\xBE\x8B", float(800 - 399 - 40 + 399 / 2), 120));
    // The names keep the order they were added in, numbers dropped.
    EXPECT_EQ(std::get<0>(text[1]), "\xE7\xA0\x82\xE5\xB2\xA9");
    EXPECT_EQ(std::get<0>(text[3]), "Limestone layer");
    EXPECT_EQ(std::get<0>(text[5]), "\xE8\x8A\xB1\xE5\xB2\x97\xE5\xB2\xA9");
    for (unsigned i = 0; i < hud->labelContents()->getNumDrawables(); ++i) {
        if (auto* t = dynamic_cast<osgText::Text*>(hud->labelContents()->getDrawable(i))) {
            EXPECT_EQ(t->getColor(), osg::Vec4(0, 0, 0, 1));
        }
    }
}

TEST_F(ColorLegendTest, ContentsAreBuiltAgainOnlyWhenSomethingShownChanged)
{
    ramp->AddToColorMap(0.0, VyDbCmColor(255, 0, 0));
    ramp->AddToColorMap(1.0, VyDbCmColor(0, 0, 255));
    layOut();
    const unsigned first = hud->buildCount();
    layOut();
    layOut();
    EXPECT_EQ(hud->buildCount(), first);
    osg::Drawable* kept = hud->contents()->getDrawable(0);
    ramp->AddToColorMap(2.0, VyDbCmColor(0, 255, 0));
    layOut();
    EXPECT_EQ(hud->buildCount(), first + 1);
    EXPECT_NE(hud->contents()->getDrawable(0), kept);
    hud->refresh(kWidth, kHeight + 10, osg::Vec4(0, 0, 0, 1));
    EXPECT_EQ(hud->buildCount(), first + 2);
    layOut(osg::Vec4(1, 1, 1, 1));
    EXPECT_EQ(hud->buildCount(), first + 3);
    // Switched off, nothing is drawn.
    hud->disable();
    layOut();
    EXPECT_EQ(hud->contents()->getNumDrawables(), 0u);
    EXPECT_EQ(hud->labelContents()->getNumDrawables(), 0u);
}

// The legend compares the client's ramp with its copy of the last build at
// every frame: each kind of change made in place must be found once, and the
// copy must take it.
TEST_F(ColorLegendTest, EachChangeMadeToTheRampInPlaceIsBuiltOnce)
{
    const struct {
        const char* what;
        std::function<void(VydbRibbonColor&)> change;
    } cases[] = {
        {"a stop's colour replaced",
         [](VydbRibbonColor& r) { r.AddToColorMap(1.0, VyDbCmColor(0, 255, 0)); }},
        {"a stop added", [](VydbRibbonColor& r) { r.AddToColorMap(0.5, VyDbCmColor(9, 9, 9)); }},
        {"a named colour",
         [](VydbRibbonColor& r) { r.AddToColorMap(CString(L"sand"), VyDbCmColor(9, 9, 9)); }},
        {"the title", [](VydbRibbonColor& r) { r.SetTitle(CString(L"Depth")); }},
        {"the marked value", [](VydbRibbonColor& r) { r.SetEigenvalue(0.5, 0xff, true); }},
        {"the gradient", [](VydbRibbonColor& r) { r.SetGradient(!r.GetGradient()); }},
        {"the tick spacing", [](VydbRibbonColor& r) { r.SetSpaceBtn(0.5); }},
        {"the rectangle", [](VydbRibbonColor& r) { r.SetRect(1, 40, 200); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ramp->SetRect(1, 30, 300);
        ramp->AddToColorMap(0.0, VyDbCmColor(255, 0, 0));
        ramp->AddToColorMap(1.0, VyDbCmColor(0, 0, 255));
        layOut();
        const unsigned before = hud->buildCount();
        layOut();
        ASSERT_EQ(hud->buildCount(), before);
        c.change(*ramp);
        layOut();
        layOut();
        EXPECT_EQ(hud->buildCount(), before + 1);
        const VydbRibbonColor& copy = hud->ramp();
        EXPECT_EQ(copy.colorMap(), ramp->colorMap());
        EXPECT_EQ(copy.legendMap(), ramp->legendMap());
        EXPECT_EQ(copy.GetTitle().str(), ramp->GetTitle().str());
        EXPECT_EQ(copy.GetGradient(), ramp->GetGradient());
        EXPECT_EQ(copy.GetSpaceBtn(), ramp->GetSpaceBtn());
        EXPECT_EQ(copy.GetRect().bottom, ramp->GetRect().bottom);
    }
    ramp->SetRect(1, 30, 300);
}

namespace {

// Pixels darker than mid grey in every channel inside the rectangle (x, y
// from the top-left of the image).
int darkPixels(const QImage& image, int x0, int y0, int x1, int y1)
{
    int dark = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
            const QRgb p = image.pixel(x, y);
            dark += qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128;
        }
    return dark;
}

// The difference of the channel that differs most between two pixels.
int differenceOf(QRgb p, QRgb q)
{
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q))});
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(largest, differenceOf(a.pixel(x, y), b.pixel(x, y)));
    return largest;
}

// How many pixels of two pictures of one size differ by more than a step.
int pixelsUnlike(const QImage& a, const QImage& b)
{
    int unlike = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            unlike += differenceOf(a.pixel(x, y), b.pixel(x, y)) > 1;
    return unlike;
}

} // namespace

TEST(ColorLegendOnScreen, TheBarShowsTheRampsColoursInTheWindowAndInExportedImages)
{
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ramp->Clear();
    ramp->AddToColorMap(0.0, VyDbCmColor(255, 0, 0));
    ramp->AddToColorMap(1.0, VyDbCmColor(0, 255, 0));
    ramp->AddToColorMap(2.0, VyDbCmColor(0, 0, 255));
    viewtest::TempFolder dir;
    viewtest::HostedView v(320, 400, nullptr);
    v.kernel->setBackgroundColor(255, 255, 255);
    ASSERT_NE(v.kernel->sceneObject()->colorLegend(), nullptr);
    // The bar: x 20 .. 50, from 320 pixels above the bottom of the window
    // (y = 80 from the top) down to 20 from the top; the band of 0 .. 1
    // (green without gradient) below the band of 1 .. 2 (blue).
    const auto expectBar = [](const QImage& image, int height) {
        const int bottom = image.height() - (height - 320); // bar's lower end, from the top
        const QRgb low = image.pixel(35, bottom - 75);
        const QRgb high = image.pixel(35, bottom - 225);
        EXPECT_EQ(low & 0xFFFFFF, 0x00FF00u) << std::hex << low;
        EXPECT_EQ(high & 0xFFFFFF, 0x0000FFu) << std::hex << high;
        // Outside the bar the background.
        EXPECT_EQ(image.pixel(10, bottom - 75) & 0xFFFFFF, 0xFFFFFFu);
    };
    // The labels "0.00", "1.00" and "2.00" right of the bar, black on white,
    // at its lower end, its middle and its upper end.
    const auto expectLabels = [](const QImage& image, int height) {
        const int bottom = image.height() - (height - 320);
        for (int step = 0; step < 3; ++step)
            EXPECT_GT(
                darkPixels(image, 70, bottom - 150 * step - 10, 130, bottom - 150 * step + 10), 15)
                << step;
        EXPECT_EQ(darkPixels(image, 0, 0, 17, image.height()), 0);
    };
    const QImage window = v.grab();
    expectBar(window, 400);
    expectLabels(window, 400);
    ASSERT_TRUE(v.kernel->exportImage(dir / "legend.png", 640, 500));
    const QImage exported = viewtest::loadImage(dir / "legend.png");
    expectBar(exported, 500);
    expectLabels(exported, 500);
    ramp->Clear();
    // An empty ramp shows nothing.
    const QImage empty = v.grab();
    EXPECT_EQ(empty.pixel(35, 400 - 80 - 75) & 0xFFFFFF, 0xFFFFFFu);
}

namespace {

void labelsShownFromTheirImageLookAsTextsDrawnInEveryFrame(int samples)
{
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ramp->Clear();
    ramp->ClearLegend();
    for (int i = 0; i <= 10; ++i)
        ramp->AddToColorMap(100.0 * i, VyDbCmColor(25 * i, 120, 250 - 25 * i));
    ramp->SetTitle(CString(L"Depth \u6df1\u5ea6"));
    // The marker's label lies over the label of 300: their boxes join.
    ramp->SetEigenvalue(310.0, 0x0000ff, true);
    for (const wchar_t* name : {L"Sandstone", L"Mudstone", L"Coal", L"Chalk"})
        ramp->AddToColorMap(CString(name), VyDbCmColor(200, 100, 50));
    viewtest::HostedView v(800, 600, nullptr, samples);
    v.kernel->setBackgroundColor(255, 255, 255);
    QnGpColorHudObject* legend = v.kernel->sceneObject()->colorLegend();
    ASSERT_NE(legend, nullptr);

    const QImage fromImage = v.grab();
    const unsigned draws = legend->labelImageDraws();
    EXPECT_GE(draws, 1u);
    v.grab();
    v.grab();
    EXPECT_EQ(legend->labelImageDraws(), draws) << "the labels' image was drawn again unchanged";
    legend->setLabelImage(false);
    const QImage direct = v.grab();
    legend->setLabelImage(true);
    // The image keeps each label's colour multiplied by its coverage in
    // bytes: a pixel may differ by that rounding, one step. Over a
    // multisampled frame buffer, texts drawn there have the edges of their
    // glyph quads multisampled, the image does not: a few pixels along those
    // edges differ more (124 in this picture).
    if (samples == 0)
        EXPECT_LE(largestDifference(fromImage, direct), 1)
            << "labels look otherwise when shown from their image";
    else
        EXPECT_LT(pixelsUnlike(fromImage, direct), 300)
            << "labels look otherwise when shown from their image";
    // Black text on white: the value labels right of the bar (x 70 on),
    // from 280 up to 580 pixels above the bottom, are drawn; left of the
    // bar there is nothing dark.
    EXPECT_GT(darkPixels(fromImage, 70, 600 - 585, 140, 600 - 275), 300);
    EXPECT_GT(darkPixels(fromImage, 70, 600 - 285, 140, 600 - 275), 15); // "0.00"
    EXPECT_GT(darkPixels(fromImage, 70, 600 - 585, 140, 600 - 575), 15); // "1000.00"
    EXPECT_GT(darkPixels(fromImage, 20, 600 - 265, 140, 600 - 245), 15); // the title
    EXPECT_EQ(darkPixels(fromImage, 0, 0, 17, 600), 0);
    // The named colours' title and names at the lower right, nothing else
    // dark right of the bar's labels.
    EXPECT_GT(darkPixels(fromImage, 500, 600 - 110, 620, 600 - 60), 30);
    EXPECT_GT(darkPixels(fromImage, 380, 600 - 60, 800, 600), 30);
    EXPECT_EQ(darkPixels(fromImage, 150, 0, 800, 600 - 120), 0);
    EXPECT_EQ(darkPixels(direct, 150, 0, 800, 600 - 120), 0);

    // A change to the ramp draws the image again, once.
    v.grab();
    const unsigned before = legend->labelImageDraws();
    ramp->SetTitle(CString(L"Height"));
    v.grab();
    v.grab();
    EXPECT_EQ(legend->labelImageDraws(), before + 1);
    ramp->Clear();
    ramp->ClearLegend();
    ramp->SetEigenvalue(0, 0, false);
    ramp->SetTitle(CString());
}

} // namespace

// The labels are drawn into an image once per build and shown from it: the
// window must look as when the texts are drawn in every frame, the image be
// drawn again only after a change, and the labels stand where they belong;
// in a window drawn with and without multisampling.
TEST(ColorLegendOnScreen, LabelsShownFromTheirImageLookAsTextsDrawnInEveryFrame)
{
    for (int samples : {0, 4}) {
        SCOPED_TRACE(samples);
        labelsShownFromTheirImageLookAsTextsDrawnInEveryFrame(samples);
    }
}
