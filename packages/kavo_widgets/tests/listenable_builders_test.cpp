#include "kavo_widgets/controls/listenable_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "utilities/observable/change_notifier.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;
using utilities::ChangeNotifier;
using utilities::ValueNotifier;

class ListenableBuildersTest : public ::testing::Test {
protected:
    ViewTester tester;
    std::vector<std::string> built;
};

TEST_F(ListenableBuildersTest, ListenableBuilderRebuildsOnNotificationAndMovesSubscription) {
    ChangeNotifier a;
    ChangeNotifier b;
    Listenable* current = &a;
    int builds = 0;
    auto root = [&](Build& bld) {
        bld.add<ListenableBuilder<Listenable*>>(
            {.listenable = current,
             .builder = [&](Build&, Listenable* const&, const ViewBuilder&) { ++builds; }});
    };
    tester.mount(root);
    EXPECT_EQ(builds, 1);
    a.notifyListeners();
    tester.pump();
    EXPECT_EQ(builds, 2);

    current = &b;
    tester.mount(root);
    EXPECT_FALSE(a.hasListeners());
    EXPECT_TRUE(b.hasListeners());
    const int afterMove = builds;
    a.notifyListeners();
    tester.pump();
    EXPECT_EQ(builds, afterMove);

    tester.mount([](Build&) {});
    EXPECT_FALSE(b.hasListeners());
}

TEST_F(ListenableBuildersTest, DeferredBuilderRunsOneTaskPerNotificationAndNoneAfterDispose) {
    ChangeNotifier n;
    int builds = 0;
    tester.mount([&](Build& bld) {
        bld.add<ListenableBuilder<Listenable*>>(
            {.listenable = &n,
             .builder = [&](Build&, Listenable* const&, const ViewBuilder&) { ++builds; },
             .deferToTask = true});
    });
    n.notifyListeners();
    EXPECT_EQ(tester.clock().pendingTimers(), 1u);  // the task queue
    tester.pump();
    EXPECT_EQ(builds, 2);

    n.notifyListeners();
    tester.mount([](Build&) {});  // disposed before its task runs
    tester.pump();
    EXPECT_EQ(builds, 2);
}

TEST_F(ListenableBuildersTest, ConvertedBuilderRebuildsOnlyWhenConversionChanges) {
    ValueNotifier<int> v(1);
    std::vector<bool> seen;
    tester.mount([&](Build& bld) {
        bld.add<ConvertedValueListenableBuilder<int, bool>>(
            {.valueListenable = &v,
             .convert = [](const int& x) { return x > 2; },
             .builder = [&](Build&, const bool& c, const ViewBuilder&) { seen.push_back(c); }});
    });
    v.setValue(2);
    tester.pump();
    EXPECT_EQ(seen, (std::vector<bool>{false}));
    v.setValue(3);
    tester.pump();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(ListenableBuildersTest, FrozenBuilderKeepsOldValueUntilUnfrozen) {
    ValueNotifier<int> v(1);
    bool frozen = true;
    std::vector<int> seen;
    auto root = [&](Build& bld) {
        bld.add<FrozenValueListenableBuilder<int>>(
            {.valueListenable = &v,
             .frozen = frozen,
             .builder = [&](Build&, const int& x, const ViewBuilder&) { seen.push_back(x); }});
    };
    tester.mount(root);
    for (int i = 2; i < 6; ++i) {
        v.setValue(i);
        tester.pump();
    }
    auto* view = tester.find<FrozenValueListenableBuilder<int>>();
    EXPECT_EQ(view->value(), 1);
    frozen = false;
    tester.mount(root);
    EXPECT_EQ(seen.back(), 5);
}

TEST_F(ListenableBuildersTest, RebuildWhenWithNothingBuildsOnceAndNeverListens) {
    int builds = 0;
    tester.mount(rebuildWhen({}, [&](Build&, const ViewBuilder& child) {
        EXPECT_FALSE(child);
        ++builds;
    }));
    tester.pumpFrames(3);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(tester.findAll<ListenableBuilder<Listenable*>>().empty());
}

TEST_F(ListenableBuildersTest, RebuildWhenMergesSeveralObservables) {
    ChangeNotifier a;
    ChangeNotifier b;
    int builds = 0;
    auto root = [&](Build& bld) {
        bld.add(rebuildWhen({&a, &b}, [&](Build&, const ViewBuilder&) { ++builds; }));
    };
    tester.mount(root);
    a.notifyListeners();
    tester.pump();
    b.notifyListeners();
    tester.pump();
    EXPECT_EQ(builds, 3);
    // Rebuilding with the same observables keeps the one subscription on each.
    tester.mount(root);
    EXPECT_EQ(a.listenerCount(), 1u);
}

TEST_F(ListenableBuildersTest, NullableValueBuilderWithoutObservableBuildsWithNull) {
    bool sawNull = false;
    tester.mount(nullableValueListenableBuilder<int>(
        nullptr, [&](Build&, const int* v, const ViewBuilder&) { sawNull = v == nullptr; }));
    EXPECT_TRUE(sawNull);
}

TEST_F(ListenableBuildersTest, DoubleAndTripleBuildersSeeEveryChange) {
    ValueNotifier<int> x(1);
    ValueNotifier<std::string> y("a");
    ValueNotifier<double> z(0.5);
    std::string last;
    tester.mount(tripleValueListenableBuilder<int, std::string, double>(
        &x, &y, &z, [&](Build&, const int& a, const std::string& b, const double& c) {
            last = std::to_string(a) + b + std::to_string(c);
        }));
    EXPECT_EQ(last, "1a0.500000");
    x.setValue(2);
    tester.pump();
    y.setValue("b");
    tester.pump();
    z.setValue(1.5);
    tester.pump();
    EXPECT_EQ(last, "2b1.500000");
}

TEST_F(ListenableBuildersTest, ListenableCallbackCallsWithoutRebuilding) {
    ChangeNotifier n;
    int calls = 0;
    tester.mount([&](Build& bld) {
        bld.add<ListenableCallback>({.listenable = &n, .callback = [&] { ++calls; }, .child = {}});
    });
    const auto frames = tester.scheduler().frameCount();
    n.notifyListeners();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
    EXPECT_EQ(tester.scheduler().frameCount(), frames);
}

}  // namespace
}  // namespace kavo::ui
