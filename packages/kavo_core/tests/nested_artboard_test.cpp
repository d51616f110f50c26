#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data_binding_test_support.hpp"
#include "document_test_support.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"

namespace kavo::model {
namespace {

using binding_test::FakeMounted;
using spine_test::DocumentFixture;

// A nested animation that records how it was played.
class FakePlayback : public ContainerComponent, public NestedPlayback {
public:
    core::TypeKey coreType() const override { return 96; }
    bool advanceNested(RuntimeMountedArtboard& /*mounted*/, bool /*newFrame*/,
                       double seconds) override {
        played.push_back(seconds);
        return keepsPlaying;
    }
    bool isRemap() const override { return remap; }

    std::vector<double> played;
    bool remap = false;
    bool keepsPlaying = true;
};

class NestedArtboardTest : public ::testing::Test, public DocumentFixture {
protected:
    std::shared_ptr<NestedArtboard> addNested(const Artboard& host, const Artboard* source) {
        std::shared_ptr<NestedArtboard> nested;
        file.batchSync([&] {
            nested = std::make_shared<NestedArtboard>();
            nested->setParentId(host.id());
            if (source != nullptr) nested->setArtboardId(source->id());
            file.addObject(nested);
        });
        return nested;
    }
    std::shared_ptr<Artboard> addArtboard() {
        std::shared_ptr<Artboard> added;
        file.batchSync([&] { added = file.addObject(std::make_shared<Artboard>()); });
        return added;
    }
    FakeMounted& mount(NestedArtboard& nested) { return binding_test::mountFake(nested, record); }

    std::shared_ptr<FakeMounted::Record> record = std::make_shared<FakeMounted::Record>();
};

TEST_F(NestedArtboardTest, TheLocalClockScalesAndQuantizesElapsedTime) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        double speed;
        double quantize;
        std::vector<double> elapsed;
        std::vector<double> released;
    };
    const std::vector<Case> cases = {
        {"continuous", 1, -1, {0.25, 0.5}, {0.25, 0.5}},
        {"double speed", 2, -1, {0.25}, {0.5}},
        {"negative speed plays at normal rate", -2, -1, {0.25}, {0.25}},
        {"not-a-number speed plays at normal rate", nan, -1, {0.25}, {0.25}},
        {"zero speed freezes", 0, -1, {0.25}, {0}},
        {"not-a-number quantize is continuous", 1, nan, {0.3}, {0.3}},
        {"ten frames a second", 1, 10, {0.25, 0.04, 0.02}, {0.2, 0, 0.1}},
        {"quantize zero never releases time", 1, 0, {0.5, 10}, {0, 0}},
    };
    for (const auto& c : cases) {
        auto nested = std::make_shared<NestedArtboard>();
        nested->setSpeed(c.speed);
        nested->setQuantize(c.quantize);
        for (std::size_t i = 0; i < c.elapsed.size(); ++i) {
            EXPECT_NEAR(nested->localSeconds(c.elapsed[i]), c.released[i], 1e-9)
                << c.name << " step " << i;
        }
    }
}

TEST_F(NestedArtboardTest, QuantizedWaitingCountsAsPlayingWithoutAdvancing) {
    auto source = addArtboard();
    auto nested = addNested(*artboard, source.get());
    auto& mounted = mount(*nested);
    mounted.keepsChanging = false;
    nested->setQuantize(0);
    EXPECT_TRUE(nested->advanceComponent(AdvanceFlags::newFrame | AdvanceFlags::advanceNested, 1));
    EXPECT_EQ(record->advances, 0);
}

TEST_F(NestedArtboardTest, APausedNestedArtboardIsNotAdvancedYetFollowsComponentDirt) {
    auto source = addArtboard();
    auto nested = addNested(*artboard, source.get());
    auto& mounted = mount(*nested);
    nested->setIsPaused(true);
    EXPECT_FALSE(nested->advanceComponent(AdvanceFlags::advanceNested, 0.1));
    EXPECT_EQ(record->advances, 0);
    const int passes = record->updatePasses;
    nested->update(ComponentDirt::paint);
    EXPECT_EQ(record->updatePasses, passes);
    mounted.componentDirt = true;
    nested->update(ComponentDirt::paint);
    EXPECT_EQ(record->updatePasses, passes + 1);
}

TEST_F(NestedArtboardTest, WithoutTheNestedBitOnlyRemapAnimationsApply) {
    auto source = addArtboard();
    auto nested = addNested(*artboard, source.get());
    std::shared_ptr<FakePlayback> simple, remap;
    file.batchSync([&] {
        simple = addNode<FakePlayback>(*nested);
        remap = addNode<FakePlayback>(*nested);
        remap->remap = true;
    });
    mount(*nested);
    EXPECT_FALSE(nested->advanceComponent(0, 0.1));
    EXPECT_TRUE(simple->played.empty());
    EXPECT_EQ(remap->played.size(), 1u);
    EXPECT_TRUE(nested->advanceComponent(AdvanceFlags::advanceNested, 0.1));
    EXPECT_EQ(simple->played.size(), 1u);
    EXPECT_EQ(record->advances, 2);
}

TEST_F(NestedArtboardTest, AMountedArtboardThatKeepsChangingDirtiesItsHost) {
    auto source = addArtboard();
    auto nested = addNested(*artboard, source.get());
    auto& mounted = mount(*nested);
    mounted.keepsChanging = true;
    nested->setDirtDirectly(0);
    EXPECT_TRUE(nested->advanceComponent(AdvanceFlags::advanceNested, 0.1));
    EXPECT_NE(nested->dirt() & ComponentDirt::components, 0);
}

TEST_F(NestedArtboardTest, HostingReplacesAndDisposesTheMountedArtboard) {
    auto source = addArtboard();
    auto nested = addNested(*artboard, source.get());
    auto first = std::make_shared<FakeMounted::Record>();
    nested->hostArtboard(0, std::make_unique<FakeMounted>(first));
    EXPECT_DOUBLE_EQ(first->opacity, 1);
    mount(*nested);
    EXPECT_EQ(first->destroyed, 1);
    EXPECT_EQ(nested->hostedArtboard(0)->uniqueId(), 7);
    // Clearing the source drops what is mounted.
    file.batchSync([&] { nested->setArtboardId(core::Id()); });
    EXPECT_EQ(record->destroyed, 1);
    EXPECT_EQ(nested->hostedArtboard(0), nullptr);
}

TEST_F(NestedArtboardTest, RemovingTheSourceClearsTheId) {
    auto source = addArtboard();
    auto nested = addNested(*artboard, source.get());
    EXPECT_EQ(nested->editTimeArtboard(), source.get());
    file.batchSync([&] { source->remove(); });
    EXPECT_EQ(nested->artboardId(), core::Id());
    EXPECT_EQ(nested->editTimeArtboard(), nullptr);
}

TEST_F(NestedArtboardTest, BoundArtboardIdsThatNestWithoutEndAreRefused) {
    // artboard (the host) nests `inner`; `loopA` and `loopB` nest each other;
    // `outer` nests the host.
    auto inner = addArtboard();
    auto loopA = addArtboard();
    auto loopB = addArtboard();
    auto outer = addArtboard();
    auto plain = addArtboard();
    auto nested = addNested(*artboard, inner.get());
    addNested(*loopA, loopB.get());
    addNested(*loopB, loopA.get());
    addNested(*outer, artboard.get());
    // A chain one deeper than allowed, and one that just fits.
    std::vector<std::shared_ptr<Artboard>> chain;
    for (int i = 0; i < NestedArtboard::maxNestingDepth + 1; ++i) chain.push_back(addArtboard());
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) addNested(*chain[i], chain[i + 1].get());

    struct Case {
        std::string name;
        core::Id bound;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"a plain artboard", plain->id(), true},
        {"the host itself", artboard->id(), false},
        {"an artboard that nests the host", outer->id(), false},
        {"an artboard on another cycle", loopA->id(), false},
        {"a chain deeper than the cap", chain[0]->id(), false},
        {"a chain that just fits", chain[1]->id(), true},
    };
    for (const auto& c : cases) {
        nested->artboardIdBound(std::nullopt);
        ASSERT_EQ(nested->artboardId(), inner->id()) << c.name;
        nested->artboardIdBound(c.bound);
        EXPECT_EQ(nested->isArtboardIdBound(), c.accepted) << c.name;
        EXPECT_EQ(nested->artboardId(), c.accepted ? c.bound : inner->id()) << c.name;
    }
    // Binding drops the stored animation list; unbinding restores it.
    nested->artboardIdBound(std::nullopt);
    EXPECT_FALSE(nested->isArtboardIdBound());
    EXPECT_EQ(nested->editTimeArtboard(), inner.get());
}

TEST_F(NestedArtboardTest, TheHostDataContextReachesTheMountedArtboard) {
    auto source = addArtboard();
    auto nested = addNested(*artboard, source.get());
    auto context = std::make_shared<DataContext>(nullptr, nullptr);
    artboard->internalDataContext(context);
    EXPECT_EQ(nested->parentDataContext(), context);
    // Mounting later re-applies the context.
    mount(*nested);
    EXPECT_EQ(record->context, context);
    artboard->clearDataContext();
    EXPECT_EQ(record->context, nullptr);
    EXPECT_EQ(record->contextClears, 1);
}

TEST_F(NestedArtboardTest, WorldToLocalInvertsTheMountedTransform) {
    auto source = addArtboard();
    auto nested = addNested(*artboard, source.get());
    EXPECT_FALSE(nested->worldToLocal({1, 1}).has_value());
    mount(*nested);
    nested->worldTransform() = native::Mat2D::fromScaleAndTranslation(2, 2, 10, 0);
    auto local = nested->worldToLocal({12, 4});
    ASSERT_TRUE(local.has_value());
    EXPECT_DOUBLE_EQ(local->x, 1);
    EXPECT_DOUBLE_EQ(local->y, 2);
    nested->worldTransform() = native::Mat2D::fromScale(0, 1);
    EXPECT_FALSE(nested->worldToLocal({1, 1}).has_value());
}

// View-model instances live outside artboards once data binding places them;
// here the default instance stands alone.
class DefaultInstance : public ViewModelInstance {
public:
    bool canBeOrphaned() const override { return true; }
};

class StatefulNestedArtboardTest : public NestedArtboardTest {
protected:
    void SetUp() override {
        file.batchSync([&] {
            source = file.addObject(std::make_shared<Artboard>());
            viewModel = file.addObject(std::make_shared<ViewModel>());
            defaultInstance = std::make_shared<DefaultInstance>();
            defaultInstance->setViewModelId(viewModel->id());
            file.addObject(defaultInstance);
        });
        file.batchSync([&] {
            viewModel->setDefaultInstanceId(defaultInstance->id());
            source->setIsComponent(true);
            source->setViewModelId(viewModel->id());
        });
        nested = addNested(*artboard, source.get());
        nested->setName("Button");
        mount(*nested);
        file.captureJournalEntry();
    }
    std::vector<ViewModelInstance*> instanceChildren() const {
        std::vector<ViewModelInstance*> found;
        for (Component* child : nested->children()) {
            if (auto* instance = dynamic_cast<ViewModelInstance*>(child)) found.push_back(instance);
        }
        return found;
    }

    std::shared_ptr<Artboard> source;
    std::shared_ptr<ViewModel> viewModel;
    std::shared_ptr<ViewModelInstance> defaultInstance;
    std::shared_ptr<NestedArtboard> nested;
};

TEST_F(StatefulNestedArtboardTest, TurningStatefulOnAddsOneInstanceThatUndoAndRedoFollow) {
    file.batchSync([&] { nested->setIsStateful(true); });
    ASSERT_TRUE(file.captureJournalEntry());
    auto children = instanceChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->name(), "Button Instance");
    EXPECT_EQ(children[0]->viewModelId(), viewModel->id());
    EXPECT_EQ(nested->statefulViewModelInstance(), children[0]);
    EXPECT_EQ(nested->activeViewModelInstance(), children[0]);
    ASSERT_EQ(record->instances.size(), 1u);
    EXPECT_EQ(record->instances[0].get(), children[0]);
    const core::Id instanceId = children[0]->id();

    ASSERT_TRUE(file.undo());
    EXPECT_FALSE(nested->isStateful());
    EXPECT_TRUE(instanceChildren().empty());
    EXPECT_EQ(nested->statefulViewModelInstance(), nullptr);

    ASSERT_TRUE(file.redo());
    EXPECT_TRUE(nested->isStateful());
    children = instanceChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->id(), instanceId);
    EXPECT_EQ(nested->statefulViewModelInstance(), children[0]);

    // Turning it off again removes the instance, and that is undoable too.
    file.batchSync([&] { nested->setIsStateful(false); });
    ASSERT_TRUE(file.captureJournalEntry());
    EXPECT_TRUE(instanceChildren().empty());
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(instanceChildren().size(), 1u);
    // The next user edit is still journaled.
    nested->setSpeed(3);
    EXPECT_TRUE(file.captureJournalEntry());
}

TEST_F(StatefulNestedArtboardTest, ASourceThatIsNotAComponentMakesNoInstance) {
    file.batchSync([&] { source->setIsComponent(false); });
    file.batchSync([&] { nested->setIsStateful(true); });
    EXPECT_TRUE(instanceChildren().empty());
    EXPECT_EQ(nested->statefulViewModelInstance(), nullptr);
}

TEST_F(StatefulNestedArtboardTest, ClearingTheContextKeepsTheStatefulInstanceBound) {
    file.batchSync([&] { nested->setIsStateful(true); });
    artboard->internalDataContext(std::make_shared<DataContext>(nullptr, nullptr));
    artboard->clearDataContext();
    EXPECT_EQ(record->contextClears, 0);
    ASSERT_EQ(record->instances.size(), 1u);
    EXPECT_EQ(record->instances[0].get(), nested->statefulViewModelInstance());
}

}  // namespace
}  // namespace kavo::model
