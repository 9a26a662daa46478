#pragma once
// The values of the program's small dialogs and the checks they make before
// they close: the altitude of a horizontal cut, the cell size of a grid cut
// and the exploded view's settings (kept in section "VIEWPARA" of the
// configuration file).
#include <array>
#include <string>

namespace orvista {

class IniFile;

// A number typed into a dialog (C locale, blanks around it allowed); false
// for a text that is not a whole number, or one that is not finite.
bool ParseDialogNumber(const std::wstring& text, double& value);

// The altitude as the altitude dialog shows it: two decimals.
std::wstring FormatAltitude(double altitude);

// Grid cells are 0.1 to 1000 metres long and wide.
constexpr double kGridCellMin = 0.1;
constexpr double kGridCellMax = 1000.0;
bool GridCellSizeValid(double metres);

// The exploded view's settings: the base point (0 bottom centre, 1 centre,
// 2 top centre, 3 the upper corner, 4 the origin), the mode (1 spreads along
// all three axes, any other value only vertically) and the displacement
// ratio (a multiple of the distance to the base point).
struct ExplodeSettings {
    int basePoint = 0;
    int mode = 0;
    double ratio = 1.0;
};
// Reads "vpbasepnt", "vptype" and "vpscale" (defaults 0, 0 and 1.0).
ExplodeSettings ReadExplodeSettings(const IniFile& config);
// Only ratios above 0 are taken.
bool ExplodeRatioValid(double ratio);
// Writes the three keys ("%d", "%d", "%.3f"); false when the file could not
// be written or the ratio is refused.
bool WriteExplodeSettings(const std::wstring& configFile, const ExplodeSettings& settings);

// The base point of the exploded view for the model's extents; choices
// above 4 (and below 0) take the bottom centre.
std::array<double, 3> ExplodeBasePoint(int choice, const std::array<double, 3>& lo,
                                       const std::array<double, 3>& hi);
// The offset of a body whose bounds have the centre given.
std::array<double, 3> ExplodeOffset(const std::array<double, 3>& centre,
                                    const std::array<double, 3>& base, double ratio, int mode);

} // namespace orvista
