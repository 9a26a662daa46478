#pragma once
// Colours and transparency of IFC products: the styles of a product's body
// items (through boolean operands, mapped items and surface models), or of
// its material for a product with a single body item, and how its
// triangles divide into parts of one style each.
#include "IfcEngine.h"

#include <memory>

namespace orvista::ifc {

struct StyleRecord {
    bool inUse = false;
    float colour[4][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
    double opacity = -1;
    double second = -1;
};

// The records of one import; the first is the default (green, 10 %
// transparent).
class StyleBook {
public:
    StyleBook();
    StyleRecord* defaultRecord() { return m_records.front().get(); }
    StyleRecord* newRecord();
    void release(StyleRecord* record);
    // The in-use record (the default excluded) with the same colour and
    // opacity; null when none.
    StyleRecord* findSame(const StyleRecord& record);

private:
    std::vector<std::unique_ptr<StyleRecord>> m_records;
};

// 0x00BBGGRR.
uint32_t RecordColour(const StyleRecord& record);
// Percent, from the opacity (rounded; an unset opacity is opaque).
int RecordTransparency(const StyleRecord& record);

struct StylePart {
    const StyleRecord* record = nullptr;
    std::vector<uint32_t> triangles; // numbers into the product's triangle list
};

// The product's parts (never empty); every triangle of the geometry stands
// in exactly one part.
std::vector<StylePart> ProductStyleParts(IfcEngine& engine, StyleBook& book, Instance product,
                                         const ProductGeometry& geometry);

// Reads a styled item into the record (both nestings of its styles: through
// presentation style assignments and naming surface styles directly).
void ReadStyledItem(IfcEngine& engine, Instance styledItem, StyleRecord& record);

} // namespace orvista::ifc
