#pragma once
// The sky box: a cube-mapped sky read from six images of a folder, drawn
// first and at the far plane on a sphere that stays centred on the eye, with
// its cube map turned against the view so that the sky stays fixed to the
// world while the camera turns.
#include <string>

#include <osg/ClearNode>
#include <osg/TextureCubeMap>

#include "LumevarExport.h"

namespace SkyBox {

// The six images "front.jpg" (+X), "back.jpg" (-X), "down.jpg" (+Y),
// "up.jpg" (-Y), "left.jpg" (+Z) and "right.jpg" (-Z) of the folder (a
// separator is added when the folder has none) as a cube map; null when any
// of them cannot be read.
LUMEVAR_API osg::ref_ptr<osg::TextureCubeMap> readCubeMap(const std::string& folder);
// The sky's root node over readCubeMap(folder); null without a cube map.
LUMEVAR_API osg::ref_ptr<osg::ClearNode> createSkyBox(const std::string& folder);

} // namespace SkyBox
