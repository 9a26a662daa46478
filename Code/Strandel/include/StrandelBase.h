// The kernel's base types in one include.
#pragma once

#include "GeoObject.h"
#include "CGeoTol.h"
#include "CGeoPoint2d.h"
#include "CGeoVector2d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoQuaternion.h"
#include "CGeoExtents2d.h"
#include "CGeoExtents3d.h"
#include "GeoUbiety.h"
#include "GeoEntity.h"
#include "GeoCompare.h"
