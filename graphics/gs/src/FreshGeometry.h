#pragma once
// Geometries built for the scene before any graphics context has drawn them.
#include <osg/BufferObject>
#include <osg/Geometry>

namespace lumevar {

// A new geometry whose per-context lists (display lists, vertex array
// states) start empty and grow to the context that first draws it: setting
// each array of a fresh geometry would otherwise walk a slot for every
// context the scene graph could ever open.
inline osg::ref_ptr<osg::Geometry> newGeometry()
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->resizeGLObjectBuffers(0);
    return geometry;
}

// Gives a triangle list's vertices and indices the buffer objects the
// geometry would give them when they are set (one vertex buffer for its
// per-vertex arrays, one element buffer), made at once instead of searched
// for among the geometry's arrays at every set.
inline void giveBufferObjects(osg::Array* vertices, osg::DrawElements* elements)
{
    if (vertices && !vertices->getVertexBufferObject()) {
        osg::ref_ptr<osg::VertexBufferObject> buffer = new osg::VertexBufferObject;
        buffer->resizeGLObjectBuffers(0);
        vertices->setVertexBufferObject(buffer.get());
    }
    if (elements && !elements->getElementBufferObject()) {
        osg::ref_ptr<osg::ElementBufferObject> buffer = new osg::ElementBufferObject;
        buffer->resizeGLObjectBuffers(0);
        elements->setElementBufferObject(buffer.get());
    }
}

// Sets per-vertex normals, sharing the vertices' buffer object as the
// geometry would find it for them.
inline void setVertexNormals(osg::Geometry& geometry, osg::Array* normals)
{
    osg::Array* vertices = geometry.getVertexArray();
    if (normals && vertices && !normals->getVertexBufferObject() &&
        vertices->getVertexBufferObject())
        normals->setVertexBufferObject(vertices->getVertexBufferObject());
    geometry.setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
}

} // namespace lumevar
