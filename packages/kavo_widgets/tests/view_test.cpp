#include "kavo_widgets/framework/view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;

std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

struct ProbeSettings {
    std::string name{};
    int value = 0;
    ViewBuilder child{};
};

// Records its lifecycle in the journal.
class Probe : public ConfiguredView<ProbeSettings> {
public:
    int builds = 0;
    int lastOldValue = -1;

protected:
    void initState() override { journal().push_back("init " + settings().name); }
    void didUpdate(const ProbeSettings& old) override { lastOldValue = old.value; }
    void build(Build& b) override {
        ++builds;
        journal().push_back("build " + settings().name);
        b.add(settings().child);
    }
    void dispose() override { journal().push_back("dispose " + settings().name); }
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    ViewTester tester;
};

TEST_F(ViewTest, BuildsParentsBeforeChildrenAndDisposesChildrenFirst) {
    tester.mount([](Build& b) {
        b.add<Probe>({.name = "outer", .child = [](Build& b) { b.add<Probe>({.name = "inner"}); }});
    });
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"init outer", "build outer", "init inner", "build inner"}));
    journal().clear();
    tester.mount([](Build&) {});
    EXPECT_EQ(journal(), (std::vector<std::string>{"dispose inner", "dispose outer"}));
}

TEST_F(ViewTest, ReusesChildrenByTypeAndKeyAndPassesOldSettings) {
    int value = 1;
    tester.mount([&](Build& b) {
        b.add<Probe>({.name = "a", .value = value}, std::string("a"));
        b.add<Probe>({.name = "b", .value = value}, std::string("b"));
    });
    auto first = tester.findAll<Probe>();
    ASSERT_EQ(first.size(), 2u);
    // Swap order: keys keep each view with its state.
    value = 2;
    tester.mount([&](Build& b) {
        b.add<Probe>({.name = "b", .value = value}, std::string("b"));
        b.add<Probe>({.name = "a", .value = value}, std::string("a"));
    });
    auto second = tester.findAll<Probe>();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(first[0]->settings().name, "a");
    EXPECT_EQ(first[0]->lastOldValue, 1);
    EXPECT_EQ(first[0]->settings().value, 2);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "init a"), 1);
}

TEST_F(ViewTest, ChangedKeyReplacesTheView) {
    std::string key = "x";
    tester.mount([&](Build& b) { b.add<Probe>({.name = key}, key); });
    key = "y";
    tester.mount([&](Build& b) { b.add<Probe>({.name = key}, key); });
    EXPECT_NE(std::find(journal().begin(), journal().end(), "dispose x"), journal().end());
    EXPECT_NE(std::find(journal().begin(), journal().end(), "init y"), journal().end());
}

TEST_F(ViewTest, RebuildIsCoalescedToTheNextFrame) {
    tester.mount([](Build& b) { b.add<Probe>({.name = "p"}); });
    auto* p = tester.find<Probe>();
    const int before = p->builds;
    p->setState([] {});
    p->setState([] {});
    EXPECT_EQ(p->builds, before);
    EXPECT_TRUE(tester.scheduler().hasScheduledFrame());
    tester.pump();
    EXPECT_EQ(p->builds, before + 1);
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(ViewTest, DirtyParentAndChildRebuildOnceEachParentFirst) {
    tester.mount([](Build& b) {
        b.add<Probe>({.name = "outer", .child = [](Build& b) { b.add<Probe>({.name = "inner"}); }});
    });
    auto all = tester.findAll<Probe>();
    ASSERT_EQ(all.size(), 2u);
    journal().clear();
    all[1]->markNeedsBuild();  // inner first
    all[0]->markNeedsBuild();
    tester.pump();
    EXPECT_EQ(journal(), (std::vector<std::string>{"build outer", "build inner"}));
}

TEST_F(ViewTest, ChildrenFillTheirParentAndLaterOnesPaintAbove) {
    tester.mount([](Build& b) {
        b.add<Probe>({.name = "below"});
        b.add<Probe>({.name = "above"});
    });
    auto all = tester.findAll<Probe>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->geometry(), tester.host().rect());
    EXPECT_EQ(tester.host().childAt(10, 10), all[1]);
}

}  // namespace
}  // namespace kavo::ui
