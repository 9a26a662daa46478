/*
 * Defines GeoTestMesh's macro-generated members, with VyDbEntity as base, in one source file.
 */
#include "geo_test_support.h"

VYRX_DEFINE_FULL_MEMBERS(GeoTestMesh, VyDbEntity, 1u);
