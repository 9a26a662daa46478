#pragma once
// What the cut-model dialog and the geology body colour dialog do without
// their windows: the geology tree shown for the choice of a model, the
// model's entities made visible once it is chosen, the rows of the colour
// list, and the colour texts of its swatch cells.
#include <functional>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "vyplat/CString.h"

class CViewTreeData;

namespace geocut {

// The geology tree of the XML with the items of type 2 below its first top
// item (and their branches) taken out; other top items stay as they are.
void LoadCutModelTree(CViewTreeData& tree, const CString& xml);

// Makes the entity items of a node's NodeInfo XML ("//Item[@Type='Entity']",
// last to first) visible again, found by their ID through `find`; a slope
// takes the standard slope colours (built-in ramp 17). False, nothing
// changed, when the text is not XML.
bool ShowModelEntities(const CString& nodeInfoXml,
                       const std::function<DbObjectId(const CString& guid)>& find);

// One row of the body colour list.
struct BodyColourRow {
    CString code; // trailing white space removed
    CString name;
    unsigned long colour = 0; // 0x00BBGGRR
};

// The colour a row takes when its text is not three numbers, and the first
// row's when its entity cannot be read (red 248, green 248, blue 255).
constexpr unsigned long kFallbackColour = 0xFFF8F8ul;

// One row per body: its code and name, and its colour (a body that cannot
// be read takes the colour of the row before).
std::vector<BodyColourRow> BodyColourRows(const std::vector<DbObjectId>& bodies);

// "r,g,b" of a packed colour.
std::wstring ColourText(unsigned long colour);
// The packed colour of a swatch text: exactly three decimal numbers between
// commas (empty pieces are dropped, white space around a number is
// allowed), each taken modulo 256; anything else gives kFallbackColour.
unsigned long ParseColourText(const std::wstring& text);
// Row i takes scheme[i mod n]; an empty scheme changes nothing.
void ApplyScheme(std::vector<unsigned long>& colours, const std::vector<unsigned long>& scheme);

} // namespace geocut
