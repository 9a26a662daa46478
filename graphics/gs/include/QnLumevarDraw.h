#pragma once
// The draw context every entity's subWorldDraw receives: hands out the world
// geometry and the sub-entity traits, and keeps the scene origin that the
// geometry's vertices are relative to. Owned by its graphics model; not
// copyable (it owns what it hands out).
#include <array>
#include <memory>

#include <osg/Group>
#include <osg/Vec3d>
#include <osg/observer_ptr>

#include "LumevarExport.h"
#include "QnGiWorldDraw.h"

class QnGiNonEntityTraits;
class QnGsOsgMaterialTextureDraw;
class QnLumevarGeometry;

class LUMEVAR_API QnLumevarDraw : public QnGiWorldDraw {
public:
    QnLumevarDraw();
    ~QnLumevarDraw() override;
    QnLumevarDraw(const QnLumevarDraw&) = delete;
    QnLumevarDraw& operator=(const QnLumevarDraw&) = delete;

    QnGiGeometry* geometry() const override;
    QnGiSubEntityTraits* subEntityTraits() const override;
    QnGiWorldGeometry* worldGeometry() const override;
    QnLumevarGeometry* lumevarGeometry() const { return m_geometry; }
    // The context's own material drawing, apart from the one its world
    // geometry drives while entities draw: material-texture records become
    // texture state on whatever geometry the caller hands it, relative to
    // this context's scene origin.
    virtual QnGsOsgMaterialTextureDraw* materialTextureDraw() const;

    // The scene origin: fixed by the first point drawn (whole metres) and
    // kept for the life of the context.
    bool hasOrigin() const { return m_hasOrigin; }
    const osg::Vec3d& origin() const { return m_origin; }
    void fixOrigin(const osg::Vec3d& near);

    // The node above every entity of the scene (the scene-origin transform):
    // lights switch themselves on there.
    void setSceneNode(osg::Group* node) { m_sceneNode = node; }
    osg::Group* sceneNode() const { return m_sceneNode.get(); }
    // The next light number of this scene: numbers 0 and 1 are the view's
    // own lights, entity lights take 2 to 7; -1 when all are taken.
    int nextLightNumber();
    // How many light sources of the scene use each light number.
    using LightUse = std::array<int, 8>;
    const std::shared_ptr<LightUse>& lightUse() const { return m_lightUse; }

    static QnLumevarDraw* create();

private:
    QnLumevarGeometry* m_geometry = nullptr;
    QnGsOsgMaterialTextureDraw* m_textureDraw = nullptr;
    QnGiNonEntityTraits* m_traits = nullptr;
    osg::Vec3d m_origin;
    bool m_hasOrigin = false;
    osg::observer_ptr<osg::Group> m_sceneNode;
    int m_nextLight = 2;
    std::shared_ptr<LightUse> m_lightUse = std::make_shared<LightUse>();
};
