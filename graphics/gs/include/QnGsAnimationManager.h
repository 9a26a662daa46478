#pragma once
// Animations of entity nodes: an entity whose node carries animations of the
// scene graph's animation library gets a binding (an update callback on its
// node that owns the animations and a timeline on which they are scheduled),
// registered under the entity's id. Callers play, stop and list an entity's
// animations by its id and drive playback by setting the binding's time;
// each update traversal evaluates the timeline at that time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <osg/Node>
#include <osg/observer_ptr>
#include <osgAnimation/ActionStripAnimation>
#include <osgAnimation/AnimationManagerBase>
#include <osgAnimation/Timeline>

#include "DbObjectId.h"
#include "LumevarExport.h"
#include "VyHeapOperators.h"

// One animation of a binding: its name and duration in seconds.
struct AnimationEntry {
    std::string name;
    double duration = 0.0;
};

// The schedule of one entity's animations.
class LUMEVAR_API COsgTimeLine : public osgAnimation::Timeline {
public:
    COsgTimeLine() = default;

    // Evaluates the schedule at the time (seconds): nothing for a negative
    // time; in sequence mode the frame wraps at the total duration (a total
    // shorter than one frame evaluates frame 0).
    void update(double time) override;
    // The frame evaluated at the time (-1 for a negative time).
    int64_t frameAt(double time) const;

    std::map<std::string, osg::ref_ptr<osgAnimation::ActionStripAnimation>>& strips()
    {
        return m_strips;
    }
    bool sequenceMode() const { return m_sequenceMode; }
    void setSequence(double totalDuration)
    {
        m_sequenceMode = true;
        m_totalDuration = totalDuration;
    }
    double totalDuration() const { return m_totalDuration; }

protected:
    ~COsgTimeLine() override = default;

private:
    std::map<std::string, osg::ref_ptr<osgAnimation::ActionStripAnimation>> m_strips;
    bool m_sequenceMode = false;
    double m_totalDuration = 0.0;
};

// The update callback of an entity's node: its animations, the current
// time and the timeline.
class LUMEVAR_API OsgAnimationManagerCallBack : public osgAnimation::AnimationManagerBase {
public:
    OsgAnimationManagerCallBack();

    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;
    void update(double time) override;

    double currentTime() const { return m_currentTime; }
    void setCurrentTime(double time) { m_currentTime = time; }
    COsgTimeLine* timeline() const { return m_timeline.get(); }

protected:
    ~OsgAnimationManagerCallBack() override;

private:
    double m_currentTime = 0.0;
    osg::ref_ptr<COsgTimeLine> m_timeline;
};

class LUMEVAR_API QnGsAnimationManagerBase {
public:
    virtual ~QnGsAnimationManagerBase() = default;
    virtual void setAnimationTime(const DbObjectId& id, double time) = 0;
    virtual void playAnimation(const DbObjectId& id, const std::string& name, int startTime,
                               int priority) = 0;
    virtual void stopAnimation(const DbObjectId& id, const std::string& name) = 0;
    virtual void stopAllAnimations(const DbObjectId& id) = 0;
    // Appends a new entry per animation; the caller deletes them.
    virtual void getAnimationList(const DbObjectId& id, std::vector<AnimationEntry*>& list) = 0;
    virtual void playAllAnimations(const DbObjectId& id) = 0;
};

// Every operation on an id without a binding, or a name no animation
// bears, does nothing. Callers hold the document's lock.
class LUMEVAR_API QnGsAnimationManager : public QnGsAnimationManagerBase, public VyHeapOperators {
public:
    QnGsAnimationManager() = default;
    ~QnGsAnimationManager() override = default;
    QnGsAnimationManager(const QnGsAnimationManager&) = delete;
    QnGsAnimationManager& operator=(const QnGsAnimationManager&) = delete;

    void setAnimationTime(const DbObjectId& id, double time) override;
    void playAnimation(const DbObjectId& id, const std::string& name, int startTime,
                       int priority) override;
    void stopAnimation(const DbObjectId& id, const std::string& name) override;
    void stopAllAnimations(const DbObjectId& id) override;
    void getAnimationList(const DbObjectId& id, std::vector<AnimationEntry*>& list) override;
    void playAllAnimations(const DbObjectId& id) override;

    // Binds the animations found below the node (those of the animation
    // managers that models bring along, which stop playing on their own)
    // to the entity: the node's update callback plays them from now on.
    // False, and nothing changed, when the node holds no animation.
    bool bind(const DbObjectId& id, osg::Node* node);
    // Forgets the entity's binding (the callback leaves its node).
    void unbind(const DbObjectId& id);
    // The binding of the entity, null when it has none or its node is gone.
    OsgAnimationManagerCallBack* binding(const DbObjectId& id) const;

private:
    struct Bound {
        osg::observer_ptr<OsgAnimationManagerCallBack> callback;
        osg::observer_ptr<osg::Node> node;
    };
    void schedule(OsgAnimationManagerCallBack& binding, osgAnimation::Animation& animation,
                  double startTime, int priority);

    std::map<long, Bound> m_bindings;
};
