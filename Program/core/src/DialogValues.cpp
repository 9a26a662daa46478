/*
 * Turns dialog texts and stored settings into checked numbers and back, and works out how far
 * parts move in an exploded view. The explode settings are read from one section of the
 * configuration and written back only with a valid ratio. ExplodeBasePoint turns the stored choice
 * into a point of the box from lo to hi, and ExplodeOffset scales the distance from that point
 * into a displacement.
 */
#include "orvista/DialogValues.h"

#include "orvista/IniFile.h"

#include "vyplat/Locale.h"
#include "vyplat/Text.h"

#include <cmath>

namespace orvista {

bool ParseDialogNumber(const std::wstring& text, double& value)
{
    // Parsed into a local, so that value keeps what the caller had when the text is refused.
    double v = 0.0;
    if (!vyplat::parseDoubleW(text, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::wstring FormatAltitude(double altitude) { return vyplat::c_wformat(L"%.2f", altitude); }

bool GridCellSizeValid(double metres)
{
    return std::isfinite(metres) && metres >= kGridCellMin && metres <= kGridCellMax;
}

ExplodeSettings ReadExplodeSettings(const IniFile& config)
{
    ExplodeSettings s;
    s.basePoint = config.getInt(L"VIEWPARA", L"vpbasepnt", 0);
    s.mode = config.getInt(L"VIEWPARA", L"vptype", 0);
    std::wstring scale = config.getString(L"VIEWPARA", L"vpscale", L"1.0");
    if (scale.size() > 260)
        scale.resize(260);
    // A value that is not a number reads as the prefix's number, as the
    // configuration always read it; nothing of it as 0.
    s.ratio = vyplat::c_strtod(vyplat::wideToUtf8(scale).c_str(), nullptr);
    // A text such as "1e999" overflows to infinity; it becomes 0, which ExplodeRatioValid refuses.
    if (!std::isfinite(s.ratio))
        s.ratio = 0.0;
    return s;
}

bool ExplodeRatioValid(double ratio) { return std::isfinite(ratio) && ratio > 0.0; }

bool WriteExplodeSettings(const std::wstring& configFile, const ExplodeSettings& settings)
{
    if (!ExplodeRatioValid(settings.ratio))
        return false;
    return WriteIniValue(configFile, L"VIEWPARA", L"vpbasepnt",
                         std::to_wstring(settings.basePoint)) &&
           WriteIniValue(configFile, L"VIEWPARA", L"vptype", std::to_wstring(settings.mode)) &&
           WriteIniValue(configFile, L"VIEWPARA", L"vpscale",
                         vyplat::c_wformat(L"%.3f", settings.ratio));
}

std::array<double, 3> ExplodeBasePoint(int choice, const std::array<double, 3>& lo,
                                       const std::array<double, 3>& hi)
{
    const std::array<double, 3> c = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    switch (choice) {
    case 1:
        return c;
    case 2:
        return {c[0], c[1], hi[2]};
    case 3:
        return hi;
    case 4:
        return {0.0, 0.0, 0.0};
    default:
        // Also the choice 0 that a configuration without the key gives: the box (0,0,0) to
        // (10,20,30) answers (5,10,0), choice 2 (5,10,30).
        return {c[0], c[1], lo[2]};
    }
}

std::array<double, 3> ExplodeOffset(const std::array<double, 3>& centre,
                                    const std::array<double, 3>& base, double ratio, int mode)
{
    // Centre (12,4,6), base (2,4,0) and ratio 0.5 give (5,0,3) here and (0,0,3) in any other mode.
    if (mode == 1)
        return {(centre[0] - base[0]) * ratio, (centre[1] - base[1]) * ratio,
                (centre[2] - base[2]) * ratio};
    return {0.0, 0.0, (centre[2] - base[2]) * ratio};
}

} // namespace orvista
