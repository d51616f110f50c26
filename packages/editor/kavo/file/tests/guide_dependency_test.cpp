#include <gtest/gtest.h>

#include "editor/kavo/file/guide_dependency.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/component/component.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/data_bind/data_bind.hpp"
#include "utilities/async/fake_timers.hpp"

namespace kavo::editor {
namespace {

class GuideDependencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        utilities::setTimerSource(&timers);
        file = std::make_unique<model::KavoFile>();
        file->batchSync([&] {
            artboard = file->addObject(std::make_shared<model::Artboard>());
            guide = add<model::Node>(*artboard);
            plain = add<model::Node>(*artboard);
            inGuide = add<model::NestedArtboard>(*guide);
            outside = add<model::NestedArtboard>(*plain);
        });
        guide->setFlag(model::ComponentFlags::editorGuide);
    }
    void TearDown() override {
        file.reset();
        utilities::setTimerSource(nullptr);
    }
    template <class T>
    std::shared_ptr<T> add(const model::Component& parent) {
        auto object = std::make_shared<T>();
        object->setParentId(parent.id());
        return file->addObject(object);
    }

    utilities::FakeTimers timers;
    std::unique_ptr<model::KavoFile> file;
    std::shared_ptr<model::Artboard> artboard;
    std::shared_ptr<model::Node> guide, plain;
    std::shared_ptr<model::NestedArtboard> inGuide, outside;
};

constexpr core::PropertyKey nestedArtboardIdKey = model::NestedArtboard::artboardIdPropertyKey;

TEST_F(GuideDependencyTest, ReferencesFromInsideAGuideCannotDangle) {
    ASSERT_TRUE(model::KavoCoreContext::isRuntimeProperty(nestedArtboardIdKey));
    EXPECT_TRUE(GuideDependency::referrerCanDangle(*outside, nestedArtboardIdKey));
    EXPECT_FALSE(GuideDependency::referrerCanDangle(*inGuide, nestedArtboardIdKey));
    EXPECT_EQ(GuideDependency::exportOwner(*outside), outside.get());
}

TEST_F(GuideDependencyTest, ParentIdAndEditorOnlyKeysAreNotExportedReferences) {
    ASSERT_TRUE(model::KavoCoreContext::isRuntimeProperty(5));
    EXPECT_FALSE(GuideDependency::isExportableReferenceType(*outside, 5));
    EXPECT_FALSE(GuideDependency::referrerCanDangle(*outside, 5));
}

TEST_F(GuideDependencyTest, KeyedObjectsAndDataBindsNeverCount) {
    model::KeyedObject keyed;
    model::DataBind bind;
    EXPECT_FALSE(GuideDependency::isExportableReferenceType(keyed, nestedArtboardIdKey, file.get()));
    EXPECT_FALSE(GuideDependency::isExportableReferenceType(bind, nestedArtboardIdKey, file.get()));
    EXPECT_FALSE(GuideDependency::referrerCanDangle(bind, nestedArtboardIdKey));
}

TEST_F(GuideDependencyTest, KeyframesBelongToTheComponentTheyAnimate) {
    std::shared_ptr<model::KeyedObject> keyed;
    std::shared_ptr<model::KeyedProperty> property;
    std::shared_ptr<model::KeyFrameDouble> frame, orphan;
    file->batchSync([&] {
        auto animation = std::make_shared<model::LinearAnimation>();
        animation->setArtboardId(artboard->id());
        file->addObject(animation);
        keyed = std::make_shared<model::KeyedObject>();
        keyed->setObjectId(inGuide->id());
        keyed->setAnimationId(animation->id());
        file->addObject(keyed);
        property = std::make_shared<model::KeyedProperty>();
        property->setKeyedObjectId(keyed->id());
        property->setPropertyKey(13);
        file->addObject(property);
        frame = std::make_shared<model::KeyFrameDouble>();
        frame->setKeyedPropertyId(property->id());
        file->addObject(frame);
        orphan = std::make_shared<model::KeyFrameDouble>();
        orphan->setKeyedPropertyId(core::Id(9, 9999));
        file->addObject(orphan);
    });
    constexpr core::PropertyKey interpolatorKey = 69;
    ASSERT_TRUE(model::KavoCoreContext::isRuntimeProperty(interpolatorKey));
    EXPECT_EQ(GuideDependency::exportOwner(*frame), inGuide.get());
    EXPECT_FALSE(GuideDependency::referrerCanDangle(*frame, interpolatorKey));
    // Its keyed property is gone: no owner, so its reference may dangle.
    EXPECT_EQ(GuideDependency::exportOwner(*orphan), nullptr);
    EXPECT_TRUE(GuideDependency::referrerCanDangle(*orphan, interpolatorKey));
}

}  // namespace
}  // namespace kavo::editor
