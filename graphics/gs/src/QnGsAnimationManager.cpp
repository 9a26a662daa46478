/*
 * Plays the osgAnimation animations found below a scene node from one callback and timeline per
 * bound object. bind() moves the animations from the models' own managers into a new callback on
 * the node, and the map of bindings leads later calls back to it by object id. Play calls place
 * one strip per animation name on the timeline, and stop calls take them off again. Each update
 * traversal turns the callback's current time into a frame and evaluates the strips there. A call
 * for an id without a live binding does nothing.
 */
#include "QnGsAnimationManager.h"

#include <cmath>

#include <osg/NodeVisitor>
#include <osgAnimation/ActionVisitor>
#include <osgAnimation/Animation>

// ---- the timeline ---------------------------------------------------------------------------

int64_t COsgTimeLine::frameAt(double time) const
{
    // The negated test turns away NaN as well as negative times, which a plain time < 0 would let
    // through to the integer cast.
    if (!(time >= 0))
        return -1;
    int64_t frame = static_cast<int64_t>(getFramesPerSecond() * time);
    if (m_sequenceMode) {
        // With 25 frames per second and a total of 4 seconds there are 100 frames, so frame 130
        // plays as frame 30.
        const auto total = static_cast<int64_t>(getFramesPerSecond() * m_totalDuration);
        // A sequence shorter than one frame has only its first frame.
        frame = total > 0 ? frame % total : 0;
    }
    return frame;
}

void COsgTimeLine::update(double time)
{
    const int64_t frame = frameAt(time);
    if (frame < 0)
        return;
    // Targets collect weights while strips are evaluated. Without this reset the new frame would
    // be blended with what the last one left there.
    if (osgAnimation::AnimationManagerBase* manager = _animationManager.get())
        manager->clearTargets();
    osgAnimation::UpdateActionVisitor visitor;
    visitor.setFrame(static_cast<unsigned>(frame));
    accept(visitor);
}

// ---- the binding ----------------------------------------------------------------------------

OsgAnimationManagerCallBack::OsgAnimationManagerCallBack() : m_timeline(new COsgTimeLine) {}

OsgAnimationManagerCallBack::~OsgAnimationManagerCallBack() = default;

void OsgAnimationManagerCallBack::operator()(osg::Node* node, osg::NodeVisitor* visitor)
{
    if (visitor && visitor->getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR) {
        // Linking has to come before the evaluation, because an unlinked channel has no target to
        // write to.
        if (needToLink())
            link(node);
        update(m_currentTime);
    }
    // Runs for other visitors too; without it the nested callbacks and the children of the node
    // would not be visited.
    traverse(node, visitor);
}

void OsgAnimationManagerCallBack::update(double time)
{
    m_timeline->setAnimationManager(this);
    m_timeline->update(time);
}

// ---- the manager ----------------------------------------------------------------------------

namespace {

// The animation managers below a node, as model files bring them.
struct ManagerFinder : osg::NodeVisitor {
    // All children are visited, so animations below a switched-off child are found too.
    ManagerFinder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        // Managers can sit anywhere in the chain of nested callbacks. Our own callback type is
        // skipped, so binding again does not collect the animations of an earlier binding.
        for (osg::Callback* c = node.getUpdateCallback(); c; c = c->getNestedCallback())
            if (auto* manager = dynamic_cast<osgAnimation::AnimationManagerBase*>(c))
                if (!dynamic_cast<OsgAnimationManagerCallBack*>(manager))
                    found.emplace_back(&node, manager);
        traverse(node);
    }
    // Plain pointers, good for use within bind() while the scene still holds the nodes and
    // managers.
    std::vector<std::pair<osg::Node*, osgAnimation::AnimationManagerBase*>> found;
};

} // namespace

OsgAnimationManagerCallBack* QnGsAnimationManager::binding(const DbObjectId& id) const
{
    const auto it = m_bindings.find(id.asIntId());
    if (it == m_bindings.end() || !it->second.node.valid())
        return nullptr;
    return it->second.callback.get();
}

// Returns false without touching the scene or an existing binding when nothing playable is found.
// The models' managers are removed after the new callback holds their animations, since the
// removal can destroy a manager.
bool QnGsAnimationManager::bind(const DbObjectId& id, osg::Node* node)
{
    if (!node)
        return false;
    ManagerFinder finder;
    node->accept(finder);
    osg::ref_ptr<OsgAnimationManagerCallBack> callback = new OsgAnimationManagerCallBack;
    for (const auto& [holder, manager] : finder.found)
        for (const auto& animation : manager->getAnimationList())
            if (animation)
                callback->addRegisteredAnimation(animation.get());
    if (callback->getAnimationList().empty())
        return false;
    // The models' own managers would play the animations as well.
    for (const auto& [holder, manager] : finder.found)
        holder->removeUpdateCallback(manager);
    unbind(id);
    node->addUpdateCallback(callback.get());
    m_bindings[id.asIntId()] = Bound{callback.get(), node};
    return true;
}

void QnGsAnimationManager::unbind(const DbObjectId& id)
{
    const auto it = m_bindings.find(id.asIntId());
    if (it == m_bindings.end())
        return;
    // The binding keeps neither object alive, so both are locked for the removal; if one is
    // already gone, just the map entry goes.
    osg::ref_ptr<osg::Node> node;
    osg::ref_ptr<OsgAnimationManagerCallBack> callback;
    if (it->second.node.lock(node) && it->second.callback.lock(callback))
        node->removeUpdateCallback(callback.get());
    m_bindings.erase(it);
}

void QnGsAnimationManager::setAnimationTime(const DbObjectId& id, double time)
{
    if (OsgAnimationManagerCallBack* b = binding(id))
        b->setCurrentTime(time);
}

// Reuses the strip stored under the animation's name, or makes one without fades. startTime is in
// seconds and must not be negative because the frame is unsigned: 2.5 at 25 frames per second
// gives frame 62.
void QnGsAnimationManager::schedule(OsgAnimationManagerCallBack& binding,
                                    osgAnimation::Animation& animation, double startTime,
                                    int priority)
{
    COsgTimeLine* timeline = binding.timeline();
    osg::ref_ptr<osgAnimation::ActionStripAnimation>& strip =
        timeline->strips()[animation.getName()];
    if (!strip) {
        strip = new osgAnimation::ActionStripAnimation(&animation, 0.0, 0.0, 1.0);
        strip->setLoop(0); // endless
    }
    // A fade-in of no frames never runs, so it would leave the animation
    // at the weight 0 it is made with: it starts at its full weight.
    animation.setWeight(1.0);
    const auto frame =
        static_cast<unsigned>(std::floor(timeline->getFramesPerSecond() * startTime));
    timeline->addActionAt(frame, strip.get(), priority);
}

void QnGsAnimationManager::playAnimation(const DbObjectId& id, const std::string& name,
                                         int startTime, int priority)
{
    OsgAnimationManagerCallBack* b = binding(id);
    if (!b || startTime < 0)
        return;
    for (const auto& animation : b->getAnimationList())
        if (animation && animation->getName() == name) {
            schedule(*b, *animation, startTime, priority);
            return;
        }
}

void QnGsAnimationManager::stopAnimation(const DbObjectId& id, const std::string& name)
{
    OsgAnimationManagerCallBack* b = binding(id);
    if (!b)
        return;
    auto& strips = b->timeline()->strips();
    const auto it = strips.find(name);
    if (it == strips.end())
        return;
    // The action leaves the timeline while the map still refers to the strip; after the erase
    // there would be no pointer left to remove it by.
    b->timeline()->removeAction(it->second.get());
    strips.erase(it);
}

void QnGsAnimationManager::stopAllAnimations(const DbObjectId& id)
{
    OsgAnimationManagerCallBack* b = binding(id);
    if (!b)
        return;
    for (auto& entry : b->timeline()->strips())
        b->timeline()->removeAction(entry.second.get());
    b->timeline()->strips().clear();
}

// Appends to the list without emptying it. The entries are made with new and no pointer to them is
// kept here, so the caller has to delete them.
void QnGsAnimationManager::getAnimationList(const DbObjectId& id,
                                            std::vector<AnimationEntry*>& list)
{
    OsgAnimationManagerCallBack* b = binding(id);
    if (!b)
        return;
    for (const auto& animation : b->getAnimationList()) {
        if (!animation)
            continue;
        animation->computeDuration();
        list.push_back(new AnimationEntry{animation->getName(), animation->getDuration()});
    }
}

// Plays the animations one after another: durations of 2 and 3 seconds start at 0 and 2, and the
// sum 5 goes to setSequence().
void QnGsAnimationManager::playAllAnimations(const DbObjectId& id)
{
    OsgAnimationManagerCallBack* b = binding(id);
    if (!b)
        return;
    double start = 0.0;
    for (const auto& animation : b->getAnimationList()) {
        if (!animation)
            continue;
        animation->setPlayMode(osgAnimation::Animation::ONCE);
        schedule(*b, *animation, start, 0);
        animation->computeDuration();
        start += animation->getDuration();
    }
    // This covers every strip in the map, also those an earlier playAnimation() put there.
    for (auto& entry : b->timeline()->strips())
        entry.second->getAnimation()->setLoop(0);
    b->timeline()->setSequence(start);
}
