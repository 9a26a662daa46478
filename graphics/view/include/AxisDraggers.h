#pragma once
// The move, turn and scale draggers of entity dragging: the scene-graph
// library's translate-axis, trackball and scale-axis draggers, grabbed
// wherever the mouse ray passes through them. The library's draggers look
// only at the nearest thing under the mouse, so model geometry in front of
// a dragger (which is drawn over the model) hides it from the mouse; these
// look at every hit along the ray, nearest first.
#include <algorithm>

#include <osg/Camera>
#include <osgManipulator/ScaleAxisDragger>
#include <osgManipulator/TrackballDragger>
#include <osgManipulator/TranslateAxisDragger>
#include <osgViewer/View>

namespace lumevar {

template <class Base> class AllHitsDragger : public Base {
public:
    using Base::Base;

    // The event entry, from the dragger's traversal or called directly.
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override
    {
        if (ea.getHandled())
            return false;
        auto* view = dynamic_cast<osgViewer::View*>(&aa);
        if (!view)
            return false;
        bool handled = false;
        if (activationPermitted(ea) || this->_draggerActive) {
            switch (ea.getEventType()) {
            case osgGA::GUIEventAdapter::PUSH: {
                osgManipulator::PointerInfo& pointer = this->_pointer;
                pointer.reset();
                osgUtil::LineSegmentIntersector::Intersections hits;
                if (!view->computeIntersections(ea, hits, this->_intersectionMask))
                    break;
                for (const auto& hit : hits)
                    pointer.addIntersection(hit.nodePath, hit.getLocalIntersectPoint());
                // Every hit through the dragger, not only the nearest one.
                const auto all = pointer._hitList;
                for (const auto& hit : all) {
                    const osg::NodePath& path = hit.first;
                    if (std::find(path.begin(), path.end(), this) == path.end())
                        continue;
                    pointer.setCamera(cameraOf(path, view));
                    pointer.setMousePosition(ea.getX(), ea.getY());
                    if (handle(pointer, ea, aa)) {
                        this->setDraggerActive(true);
                        handled = true;
                    }
                }
                break;
            }
            case osgGA::GUIEventAdapter::DRAG:
            case osgGA::GUIEventAdapter::RELEASE:
                if (this->_draggerActive) {
                    this->_pointer.setMousePosition(ea.getX(), ea.getY());
                    handled = handle(this->_pointer, ea, aa);
                }
                break;
            default:
                break;
            }
            if (this->_draggerActive && ea.getEventType() == osgGA::GUIEventAdapter::RELEASE) {
                this->setDraggerActive(false);
                this->_pointer.reset();
            }
        }
        return handled;
    }

    // The pointer entry: from the first hit through the dragger, the first
    // handle on the ray that takes the event.
    bool handle(const osgManipulator::PointerInfo& pointer, const osgGA::GUIEventAdapter& ea,
                osgGA::GUIActionAdapter& aa) override
    {
        // Always the dragger's own record; another one is read as it is.
        if (&pointer == &this->_pointer) {
            osgManipulator::PointerInfo& own = this->_pointer;
            own._hitIter = own._hitList.begin();
            while (own._hitIter != own._hitList.end() &&
                   std::find(own._hitIter->first.begin(), own._hitIter->first.end(), this) ==
                       own._hitIter->first.end())
                ++own._hitIter;
        }
        if (pointer.completed())
            return false;
        for (unsigned i = 0; i < this->getNumDraggers(); ++i)
            if (this->getDragger(i)->handle(pointer, ea, aa))
                return true;
        return false;
    }

protected:
    ~AllHitsDragger() override = default;

private:
    // The library dragger's gate: with a modifier mask, a button mask or an
    // activation key set, the event must match one of them.
    bool activationPermitted(const osgGA::GUIEventAdapter& ea)
    {
        if (this->_activationModKeyMask == 0 && this->_activationMouseButtonMask == 0 &&
            this->_activationKeyEvent == 0)
            return true;
        this->_activationPermittedByModKeyMask =
            this->_activationModKeyMask != 0 &&
            (ea.getModKeyMask() & this->_activationModKeyMask) != 0;
        this->_activationPermittedByMouseButtonMask =
            this->_activationMouseButtonMask != 0 &&
            (ea.getButtonMask() & this->_activationMouseButtonMask) != 0;
        if (this->_activationKeyEvent != 0) {
            if (ea.getEventType() == osgGA::GUIEventAdapter::KEYDOWN &&
                ea.getKey() == this->_activationKeyEvent)
                this->_activationPermittedByKeyEvent = true;
            else if (ea.getEventType() == osgGA::GUIEventAdapter::KEYUP &&
                     ea.getKey() == this->_activationKeyEvent)
                this->_activationPermittedByKeyEvent = false;
        }
        return this->_activationPermittedByModKeyMask ||
               this->_activationPermittedByMouseButtonMask || this->_activationPermittedByKeyEvent;
    }

    // The innermost absolute (or parentless) camera on the path, else the
    // view's.
    static osg::Camera* cameraOf(const osg::NodePath& path, osgViewer::View* view)
    {
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            auto* camera = dynamic_cast<osg::Camera*>(*it);
            if (camera && (camera->getReferenceFrame() != osg::Transform::RELATIVE_RF ||
                           camera->getNumParents() == 0))
                return camera;
        }
        return view->getCamera();
    }
};

// Dragger kind 4: three-axis scaling.
class ScaleAxisDraggerPlus : public AllHitsDragger<osgManipulator::ScaleAxisDragger> {
protected:
    ~ScaleAxisDraggerPlus() override = default;
};

// Dragger kind 9: the trackball, without its own auto-transform.
class TrackballAxisDraggerPlus : public AllHitsDragger<osgManipulator::TrackballDragger> {
public:
    TrackballAxisDraggerPlus() : AllHitsDragger<osgManipulator::TrackballDragger>(false) {}

protected:
    ~TrackballAxisDraggerPlus() override = default;
};

// Dragger kind 12: three-axis translation.
class TransAxisDraggerPlus : public AllHitsDragger<osgManipulator::TranslateAxisDragger> {
protected:
    ~TransAxisDraggerPlus() override = default;
};

} // namespace lumevar
