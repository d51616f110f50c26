#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_binding_test_support.hpp"
#include "document_test_support.hpp"
#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/document/backboard.hpp"

namespace kavo::model {
namespace {

using binding_test::FakeBind;
using binding_test::FakeController;
using binding_test::FakeMounted;
using spine_test::DocumentFixture;
using spine_test::HookNode;

class ArtboardDataBindingTest : public ::testing::Test, public DocumentFixture {
protected:
    ArtboardDataBindingTest() { backboard = file.addObject(std::make_shared<Backboard>()); }

    std::shared_ptr<FakeBind> add(const std::string& name, int64_t flags = 0) {
        auto bind = std::make_shared<FakeBind>(name, flags, &log);
        artboard->addDataBind(bind);
        return bind;
    }
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& bind : artboard->dataBinds()) {
            names.push_back(static_cast<FakeBind&>(*bind).name);
        }
        return names;
    }
    std::shared_ptr<DataContext> context() {
        return std::make_shared<DataContext>(nullptr, nullptr);
    }
    // Binds run the way a playing state machine runs them.
    void playStateMachine() {
        file.startAnimating();
        artboard->addController(std::make_shared<FakeController>(true));
    }

    std::shared_ptr<Backboard> backboard;
    std::vector<std::string> log;
};

TEST_F(ArtboardDataBindingTest, SortMovesBindsWritingToTheirSourceToTheFront) {
    struct Case {
        std::vector<int64_t> flags;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 1}, {"2", "1", "0"}},
        {{1, 2, 3}, {"0", "1", "2"}},
        {{0, 2, 0, 1}, {"1", "3", "2", "0"}},
        // Binding once or running source to target first does not count.
        {{4, 8, 0}, {"0", "1", "2"}},
        {{0, 0}, {"0", "1"}},
    };
    for (const auto& c : cases) {
        artboard->clearDataContext();
        auto copy = artboard->dataBinds();
        for (const auto& bind : copy) artboard->removeDataBind(*bind);
        for (std::size_t i = 0; i < c.flags.size(); ++i) add(std::to_string(i), c.flags[i]);
        artboard->sortDataBinds();
        EXPECT_EQ(order(), c.expected) << ::testing::PrintToString(c.flags);
    }
}

TEST_F(ArtboardDataBindingTest, DirectionFollowsTheFlags) {
    struct Case {
        int64_t flags;
        bool toTarget;
        bool toSource;
    };
    const Case cases[] = {
        {0, true, false}, {1, false, true}, {2, true, true},
        {3, true, true},  {4, true, false}, {8, true, false},
    };
    for (const auto& c : cases) {
        FakeBind bind("b", c.flags);
        EXPECT_EQ(bind.writesToTarget(), c.toTarget) << c.flags;
        EXPECT_EQ(bind.writesToSource(), c.toSource) << c.flags;
    }
}

TEST_F(ArtboardDataBindingTest, OneBindRunsInItsDirectionOrder) {
    struct Case {
        int64_t flags;
        int64_t dirt;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {0, DataBindDirt::apply, {"b:source", "b:update 16384"}},
        {DataBindFlags::sourceToTargetFirst, DataBindDirt::apply, {"b:update 16384", "b:source"}},
        // A clean bind only refreshes its source side.
        {0, 0, {"b:source"}},
    };
    for (const auto& c : cases) {
        log.clear();
        FakeBind bind("b", c.flags, &log);
        bind.addBindDirt(c.dirt);
        Artboard::updateDataBind(bind);
        EXPECT_EQ(log, c.expected) << c.flags;
        EXPECT_EQ(bind.bindDirt(), 0);
    }
}

TEST_F(ArtboardDataBindingTest, BindsOfCollapsedTargetsWaitExceptTheLayoutDisplayValue) {
    auto node = addNode(*artboard);
    file.completeChanges();
    node->propagateCollapse(true);
    ASSERT_TRUE(node->isCollapsed());
    for (const core::PropertyKey key : {13, 596}) {
        log.clear();
        FakeBind bind("b", 0, &log);
        bind.target = node.get();
        bind.key = key;
        bind.addBindDirt(DataBindDirt::apply);
        Artboard::updateDataBind(bind);
        EXPECT_EQ(log.empty(), key != 596) << key;
    }
}

TEST_F(ArtboardDataBindingTest, BindsAreActiveInDesignModeOrWhileAStateMachinePlays) {
    struct Case {
        bool design;
        bool animating;
        bool suppressed;
        std::vector<bool> controllers;  // true: a state machine controller
        bool expected;
    };
    const std::vector<Case> cases = {
        {true, false, false, {}, true},       {true, true, true, {}, true},
        {false, false, false, {true}, false}, {false, true, false, {}, false},
        {false, true, false, {true}, true},   {false, true, false, {false, true}, false},
        {false, true, true, {true}, false},
    };
    for (const auto& c : cases) {
        backboard->setDataBindDesignActive(c.design);
        if (c.animating) {
            file.startAnimating();
        } else {
            file.stopAnimating();
        }
        std::vector<std::shared_ptr<FakeController>> controllers;
        for (const bool stateMachine : c.controllers) {
            controllers.push_back(std::make_shared<FakeController>(stateMachine));
            artboard->addController(controllers.back());
        }
        auto restore = c.suppressed ? file.suppressAutoKey() : core::RestoreCallback();
        EXPECT_EQ(artboard->dataBindsActive(), c.expected)
            << c.design << c.animating << c.suppressed << c.controllers.size();
        restore.restore();
        for (const auto& controller : controllers) artboard->removeController(*controller);
    }
}

TEST_F(ArtboardDataBindingTest, AContextBindIsBoundAtOnceOnlyWhenAContextIsSet) {
    auto early = add("early", 1);
    EXPECT_EQ(early->boundTo, nullptr);
    EXPECT_TRUE(log.empty());

    auto ctx = context();
    artboard->internalDataContext(ctx);
    EXPECT_EQ(early->boundTo, ctx.get());

    log.clear();
    auto late = add("late", 1);
    EXPECT_EQ(late->boundTo, ctx.get());
    EXPECT_EQ(log, (std::vector<std::string>{"late:bind", "late:source"}));
    // It writes towards its source yet stays last until the next sort.
    EXPECT_EQ(order(), (std::vector<std::string>{"early", "late"}));

    auto plain = std::make_shared<FakeBind>("plain", 0, &log);
    plain->contextBind = false;
    artboard->addDataBind(plain);
    EXPECT_EQ(plain->boundTo, nullptr);
}

TEST_F(ArtboardDataBindingTest, ComputeBindingsWithoutAContextNeitherBindsNorSorts) {
    add("a");
    add("b", 1);
    artboard->computeBindings();
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.empty());
    artboard->internalDataContext(context());
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ArtboardDataBindingTest, ABindChangingTheLiveListIsACheckedError) {
    auto a = add("a");
    a->onBind = [&] { add("sneaky"); };
    EXPECT_THROW(artboard->internalDataContext(context()), fractional::ConcurrentModificationError);
    a->onBind = nullptr;
    EXPECT_EQ(artboard->dataBinds().size(), 2u);
}

TEST_F(ArtboardDataBindingTest, UpdateRunsHostsThenASnapshotOfTheBinds) {
    playStateMachine();
    auto a = add("a");
    a->addBindDirt(DataBindDirt::apply);
    a->onUpdate = [&] { add("added during the pass"); };
    std::shared_ptr<NestedArtboard> nested;
    file.batchSync([&] { nested = addNode<NestedArtboard>(*artboard); });
    auto record = std::make_shared<FakeMounted::Record>();
    nested->hostArtboard(0, std::make_unique<FakeMounted>(record));

    artboard->updateDataBinds();
    EXPECT_EQ(record->dataBindUpdates, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:source", "a:update 16384"}));
    EXPECT_EQ(artboard->dataBinds().size(), 2u);
    EXPECT_FALSE(file.isAutoKeySuppressed());
}

TEST_F(ArtboardDataBindingTest, AThrowingBindStillRestoresAutoKeying) {
    playStateMachine();
    auto a = add("a");
    a->onSource = [] { throw std::runtime_error("bind failed"); };
    EXPECT_THROW(artboard->updateDataBinds(), std::runtime_error);
    EXPECT_FALSE(file.isAutoKeySuppressed());
    a->onSource = nullptr;
    // The next user edit is still journaled.
    artboard->setName("after");
    EXPECT_TRUE(file.captureJournalEntry());
}

TEST_F(ArtboardDataBindingTest, DirtAndPlaybackResetReachEveryBind) {
    auto a = add("a");
    auto b = add("b");
    artboard->dirtAllDataBinds();
    EXPECT_EQ(a->bindDirt(), DataBindDirt::all);
    EXPECT_EQ(b->bindDirt(), DataBindDirt::all);
    a->takeBindDirt();
    artboard->resetDataBindPlayback();
    EXPECT_EQ(a->bindDirt(), DataBindDirt::all);
}

TEST_F(ArtboardDataBindingTest, UnbindResetsBoundTargetsAndUnbindsHostedArtboards) {
    auto node = addNode<Node>(*artboard);
    node->xBind(5.0);
    auto a = add("a");
    a->target = node.get();
    a->key = NodeBase::xPropertyKey;
    std::shared_ptr<NestedArtboard> nested;
    file.batchSync([&] { nested = addNode<NestedArtboard>(*artboard); });
    auto record = std::make_shared<FakeMounted::Record>();
    nested->hostArtboard(0, std::make_unique<FakeMounted>(record));
    artboard->internalDataContext(context());
    ASSERT_NE(nested->parentDataContext(), nullptr);
    EXPECT_NE(record->context, nullptr);

    artboard->unbind();
    EXPECT_EQ(artboard->dataContext(), nullptr);
    EXPECT_EQ(a->boundTo, nullptr);
    EXPECT_FALSE(node->xBound().has_value());
    // The nested artboard lost its context before the hosts were unbound.
    EXPECT_EQ(nested->parentDataContext(), nullptr);
    EXPECT_EQ(record->contextClears, 1);
}

TEST_F(ArtboardDataBindingTest, RemovingABindObjectPurgesBindsThatLostTheirTarget) {
    auto object = addNode(*artboard);
    auto target = addNode(*artboard);
    auto kept = add("kept");
    kept->target = target.get();
    auto lost = add("lost");
    lost->object = object.get();
    artboard->removeDataBind(*lost);
    artboard->addDataBind(lost);
    EXPECT_EQ(artboard->dataBinds().size(), 2u);
    file.batchSync([&] { object->remove(); });
    EXPECT_EQ(order(), (std::vector<std::string>{"kept"}));
}

TEST(ArtboardDataBindingLifetime, ARemovalHookOutlivingItsArtboardDoesNothing) {
    KavoFile file;
    auto object = file.addObject(std::make_shared<HookNode>());
    {
        auto artboard = std::make_shared<Artboard>();
        auto bind = std::make_shared<FakeBind>("b", 0);
        bind->object = object.get();
        artboard->addDataBind(bind);
    }
    file.batchSync([&] { object->remove(); });
    SUCCEED();
}

TEST_F(ArtboardDataBindingTest, KeyFrameSourceBindsAreStoredReplacedAndRemoved) {
    auto keyFrame = addNode(*artboard);
    auto first = std::make_shared<FakeBind>("first", 0);
    auto second = std::make_shared<FakeBind>("second", 0);
    EXPECT_EQ(artboard->keyFrameSourceDataBind(*keyFrame), nullptr);
    EXPECT_EQ(artboard->addKeyFrameSourceDataBind(*keyFrame, first), first);
    artboard->addKeyFrameSourceDataBind(*keyFrame, second);
    EXPECT_EQ(artboard->keyFrameSourceDataBind(*keyFrame), second.get());
    EXPECT_EQ(artboard->removeKeyFrameSourceDataBind(*keyFrame), second);
    EXPECT_EQ(artboard->removeKeyFrameSourceDataBind(*keyFrame), nullptr);
}

}  // namespace
}  // namespace kavo::model
