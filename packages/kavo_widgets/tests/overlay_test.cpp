#include "kavo_widgets/framework/overlay.hpp"

#include <gtest/gtest.h>

#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;

struct TagSettings {
    int tag = 0;
};
class Tag : public ConfiguredView<TagSettings> {
protected:
    bool hitTestSelf(QPointF) const override { return true; }
};

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        tester.mount(
            [](Build& b) { b.add<Overlay>({.child = [](Build& b) { b.add<Tag>({.tag = 0}); }}); });
        overlay = tester.find<Overlay>();
    }
    std::vector<int> tags() {
        std::vector<int> out;
        for (auto* t : tester.findAll<Tag>()) out.push_back(t->settings().tag);
        return out;
    }
    ViewTester tester;
    Overlay* overlay = nullptr;
};

TEST_F(OverlayTest, EntriesStackAboveTheContentUntilRemoved) {
    auto a = std::make_shared<OverlayEntry>([](Build& b) { b.add<Tag>({.tag = 1}); });
    auto c = std::make_shared<OverlayEntry>([](Build& b) { b.add<Tag>({.tag = 3}); });
    overlay->insert(a);
    overlay->insert(c);
    auto bEntry = std::make_shared<OverlayEntry>([](Build& b) { b.add<Tag>({.tag = 2}); });
    overlay->insert(bEntry, a.get());
    tester.pump();
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 2, 3}));
    a->remove();
    EXPECT_FALSE(a->mounted());
    tester.pump();
    EXPECT_EQ(tags(), (std::vector<int>{0, 2, 3}));
}

TEST_F(OverlayTest, OfFindsTheNearestOverlay) {
    auto entry = std::make_shared<OverlayEntry>([](Build& b) { b.add<Tag>({.tag = 9}); });
    overlay->insert(entry);
    tester.pump();
    Tag* inside = nullptr;
    for (auto* t : tester.findAll<Tag>()) {
        if (t->settings().tag == 9) inside = t;
    }
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(Overlay::of(*inside), overlay);
    EXPECT_EQ(Overlay::of(tester.host()), nullptr);
}

TEST_F(OverlayTest, EntryOutlivingItsOverlayIsHarmless) {
    auto entry = std::make_shared<OverlayEntry>([](Build&) {});
    overlay->insert(entry);
    tester.mount([](Build&) {});
    EXPECT_FALSE(entry->mounted());
    entry->remove();
    entry->markNeedsBuild();
}

}  // namespace
}  // namespace kavo::ui
