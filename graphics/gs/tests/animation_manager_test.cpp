// Entity animations: a model's animations bound to the entity, played,
// stopped and listed by the entity's id, the node's matrix following the
// binding's time.
#include <cmath>

#include <gtest/gtest.h>
#include <osg/MatrixTransform>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>
#include <osgAnimation/StackedTranslateElement>
#include <osgAnimation/UpdateMatrixTransform>
#include <osgDB/WriteFile>
#include <osgUtil/UpdateVisitor>
#include <vyplat/Text.h>

#include "QnGsAnimationManager.h"
#include "lumevar_test_support.h"

namespace {

// A channel moving the target "mover" from (0, 0, 0) along x by `speed`
// per second for `seconds`.
osgAnimation::Animation* moveAlongX(const std::string& name, double seconds, float speed)
{
    auto* channel = new osgAnimation::Vec3LinearChannel;
    channel->setName("translate");
    channel->setTargetName("mover");
    auto* keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    keys->push_back(osgAnimation::Vec3Keyframe(0, osg::Vec3(0, 0, 0)));
    keys->push_back(osgAnimation::Vec3Keyframe(seconds, osg::Vec3(speed * seconds, 0, 0)));
    auto* animation = new osgAnimation::Animation;
    animation->setName(name);
    animation->addChannel(channel);
    return animation;
}

// A model as files bring one: a root with its own animation manager and a
// transform "mover" that the animations drive.
struct Model {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<osg::MatrixTransform> mover = new osg::MatrixTransform;
    osg::ref_ptr<osgAnimation::BasicAnimationManager> own = new osgAnimation::BasicAnimationManager;

    Model()
    {
        mover->setName("mover");
        auto* update = new osgAnimation::UpdateMatrixTransform("mover");
        update->getStackedTransforms().push_back(
            new osgAnimation::StackedTranslateElement("translate"));
        mover->setUpdateCallback(update);
        root->addChild(mover);
        own->registerAnimation(moveAlongX("slow", 2.0, 1.0f));
        own->registerAnimation(moveAlongX("fast", 3.0, 10.0f));
        root->setUpdateCallback(own);
    }
    double xAt(double seconds, QnGsAnimationManager& manager, const DbObjectId& id)
    {
        manager.setAnimationTime(id, seconds);
        osgUtil::UpdateVisitor update;
        osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
        update.setFrameStamp(stamp.get());
        root->accept(update);
        return mover->getMatrix().getTrans().x();
    }
};

const DbObjectId kEntity(42);

} // namespace

TEST(AnimationManager, AnimationsPlayAtTheTimeSetAndStop)
{
    Model model;
    QnGsAnimationManager manager;
    EXPECT_EQ(manager.binding(kEntity), nullptr);
    ASSERT_TRUE(manager.bind(kEntity, model.root.get()));
    // The model's own manager plays nothing any more.
    EXPECT_EQ(dynamic_cast<osgAnimation::BasicAnimationManager*>(model.root->getUpdateCallback()),
              nullptr);

    // Times count in whole frames of the timeline.
    const double fps = manager.binding(kEntity)->timeline()->getFramesPerSecond();
    const auto framed = [fps](double t) { return std::floor(fps * t) / fps; };
    // Nothing plays before it is asked to.
    EXPECT_DOUBLE_EQ(model.xAt(1.0, manager, kEntity), 0.0);
    manager.playAnimation(kEntity, "slow", 0, 0);
    EXPECT_NEAR(model.xAt(1.0, manager, kEntity), 1.0, 1e-6);
    EXPECT_NEAR(model.xAt(1.5, manager, kEntity), framed(1.5), 1e-6);
    // The time stands between calls: the same time, the same place.
    EXPECT_NEAR(model.xAt(1.5, manager, kEntity), framed(1.5), 1e-6);
    // Looping endlessly: 2.5 s is 0.5 s into the second pass.
    EXPECT_NEAR(model.xAt(2.5, manager, kEntity), framed(2.5) - 2, 1e-6);
    // A negative time leaves the node where it was.
    EXPECT_NEAR(model.xAt(-1.0, manager, kEntity), framed(2.5) - 2, 1e-6);
    // A name no animation bears changes nothing; stopping a name never
    // played neither.
    manager.playAnimation(kEntity, "none", 0, 0);
    manager.stopAnimation(kEntity, "fast");
    EXPECT_NEAR(model.xAt(1.0, manager, kEntity), 1.0, 1e-6);

    manager.stopAnimation(kEntity, "slow");
    EXPECT_TRUE(manager.binding(kEntity)->timeline()->strips().empty());
    const double stopped = model.xAt(1.7, manager, kEntity);
    EXPECT_DOUBLE_EQ(model.xAt(0.3, manager, kEntity), stopped);

    // Started later: nothing before its start frame.
    manager.playAnimation(kEntity, "fast", 1, 0);
    EXPECT_NEAR(model.xAt(2.0, manager, kEntity), 10.0, 1e-5);
    manager.stopAllAnimations(kEntity);
    EXPECT_TRUE(manager.binding(kEntity)->timeline()->strips().empty());

    // Another id has no binding: nothing happens to this one.
    manager.playAnimation(DbObjectId(7), "slow", 0, 0);
    manager.setAnimationTime(DbObjectId(7), 1.0);
    EXPECT_TRUE(manager.binding(kEntity)->timeline()->strips().empty());
}

TEST(AnimationManager, PlayingAllRunsTheAnimationsInSequenceAndWraps)
{
    Model model;
    QnGsAnimationManager manager;
    ASSERT_TRUE(manager.bind(kEntity, model.root.get()));
    std::vector<AnimationEntry*> list;
    manager.getAnimationList(kEntity, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "slow");
    EXPECT_DOUBLE_EQ(list[0]->duration, 2.0);
    EXPECT_EQ(list[1]->name, "fast");
    EXPECT_DOUBLE_EQ(list[1]->duration, 3.0);
    for (AnimationEntry* e : list)
        delete e;

    manager.playAllAnimations(kEntity);
    COsgTimeLine* timeline = manager.binding(kEntity)->timeline();
    const unsigned fps = timeline->getFramesPerSecond();
    EXPECT_TRUE(timeline->sequenceMode());
    EXPECT_DOUBLE_EQ(timeline->totalDuration(), 5.0);
    // "fast" starts where "slow" ends; 6 s wraps to 1 s.
    EXPECT_EQ(timeline->frameAt(6.0), int64_t(fps * 1));
    EXPECT_EQ(timeline->frameAt(-0.5), -1);
    EXPECT_NEAR(model.xAt(1.0, manager, kEntity), 1.0, 1e-6);
    EXPECT_NEAR(model.xAt(3.0, manager, kEntity), 10.0, 1e-5);
    EXPECT_NEAR(model.xAt(6.0, manager, kEntity), 1.0, 1e-6);
}

TEST(AnimationManager, SequencesShorterThanAFrameAndModelsWithoutAnimations)
{
    osg::ref_ptr<COsgTimeLine> timeline = new COsgTimeLine;
    timeline->setSequence(0.0);
    EXPECT_EQ(timeline->frameAt(12.0), 0);
    timeline->setSequence(0.5 / timeline->getFramesPerSecond());
    EXPECT_EQ(timeline->frameAt(3.0), 0);

    QnGsAnimationManager manager;
    osg::ref_ptr<osg::Group> still = new osg::Group;
    EXPECT_FALSE(manager.bind(kEntity, still.get()));
    EXPECT_EQ(still->getUpdateCallback(), nullptr);
    EXPECT_FALSE(manager.bind(kEntity, nullptr));

    // A binding whose node is gone is no binding.
    {
        Model model;
        ASSERT_TRUE(manager.bind(kEntity, model.root.get()));
    }
    EXPECT_EQ(manager.binding(kEntity), nullptr);
    manager.playAllAnimations(kEntity);
    manager.unbind(kEntity);
}

TEST_F(LumevarSceneTest, AModelFileWithAnimationsIsBoundToItsEntity)
{
    TempFolder temp("lumevar_animation");
    const std::string file = (temp.path() / "moving.osgt").string();
    Model model;
    ASSERT_TRUE(osgDB::writeNodeFile(*model.root, file));
    const std::wstring wide = vyplat::utf8ToWide(file);
    QnGsAnimationManager* manager = nullptr;
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            manager = static_cast<QnGsAnimationManager*>(
                static_cast<QnGsAnimationManagerBase*>(g->animationManager()));
            return g->loadModelFile(wide.c_str()) ? 1 : 0;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    ASSERT_NE(manager, nullptr);
    OsgAnimationManagerCallBack* binding = manager->binding(shape->objectId());
    ASSERT_NE(binding, nullptr);
    ASSERT_EQ(binding->getAnimationList().size(), 2u);
    EXPECT_EQ(binding->getAnimationList()[0]->getName(), "slow");
    // A still model binds nothing.
    TestMesh* still = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(1, 2, 3));
    handOver();
    EXPECT_EQ(manager->binding(still->objectId()), nullptr);
}
