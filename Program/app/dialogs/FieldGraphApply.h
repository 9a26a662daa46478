#pragma once
// The field graph applied to the working database: the client colour ramp
// takes the band, and every triangle-mesh body shows one field value per
// vertex (elevation, or inverse distance from the samples).
#include "FieldGraph.h"

#include <DbObjectId.h>

#include <string>
#include <vector>

struct FieldGraphApplyState {
    orvista::FieldMode mode = orvista::FieldMode::Elevation;
    bool gradient = false, isolines = false;
    std::wstring indexName;
    std::vector<uint32_t> colors; // 0x00BBGGRR, first at the top
    double maximum = orvista::kFieldMaximumStart, minimum = orvista::kFieldMinimumStart;
    double interval = -1;
    std::vector<DbObjectId> bodies; // the entities to colour
    std::vector<orvista::FieldSample> samples;
};

// The highest top and lowest bottom of the triangle-mesh bodies' bounding
// boxes, each corrected by the body's assembly offset; false (range left)
// when no body gives one.
bool FieldGraphElevationRange(const std::vector<DbObjectId>& bodies, double& maximum,
                              double& minimum);

// Fills the client colour ramp from the band and switches every body that
// opens for write and is a triangle mesh to field-graph display with its
// values. Answers the number of bodies coloured; an interpolating mode
// without samples colours nothing (the field is undefined) and answers -1.
int ApplyFieldGraph(const FieldGraphApplyState& state);
