#pragma once
// Smooth per-vertex normals of a triangle geometry in linear time.
#include <osg/Geometry>

namespace lumevar {

// Gives every vertex of the geometry the normalised sum of the cross
// products (normals weighted by area) of all triangle corners that lie at
// its position, exactly as osgUtil's smoothing with a crease angle of pi
// does, bit for bit: the same sums in the same order. Positions are grouped
// by their exact bits through a hash table instead of an ordered set (for
// meshes up to 32768 vertices one table sized once and kept by the calling
// thread), and no memory is taken per vertex beyond a few flat arrays.
// Geometries of other forms (strips,
// fans, quads, non-float vertices) go through osgUtil itself.
void smoothNormals(osg::Geometry& geometry);

} // namespace lumevar
