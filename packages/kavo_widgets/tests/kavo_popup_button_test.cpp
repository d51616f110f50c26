#include "kavo_widgets/controls/kavo_popup_button.hpp"
#include "kavo_widgets/controls/propagating_listener.hpp"

#include <gtest/gtest.h>

#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/scope.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {
class OpenFileContext {};
}  // namespace kavo::editor

namespace kavo::ui {
namespace {

using testing::ViewTester;

class FakePopup : public ListPopupHandle {
public:
    explicit FakePopup(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
    void close() override {
        if (!open_) return;
        open_ = false;
        if (onClose_) onClose_();
    }
    bool isOpen() const override { return open_; }

private:
    bool open_ = true;
    std::function<void()> onClose_;
};

class RecordingPopupHost : public PopupHost {
public:
    std::shared_ptr<ListPopupHandle> showListPopup(View&, ListPopupRequest request) override {
        requests.push_back(request);
        auto popup = std::make_shared<FakePopup>(request.onClose);
        last = popup;
        return popup;
    }
    void suppressTips(View&) override { ++suppressed; }
    void encourageTips(View&) override { ++encouraged; }
    void tipRegion(Build& b, const Tip& tip, const ViewBuilder& child) override {
        tips.push_back(tip);
        b.add(child);
    }
    void informable(Build& b, const InformableRequest& request, const ViewBuilder& child) override {
        infos.push_back(request);
        b.add(child);
    }
    std::vector<ListPopupRequest> requests;
    std::vector<Tip> tips;
    std::vector<InformableRequest> infos;
    std::shared_ptr<FakePopup> last;
    int suppressed = 0;
    int encouraged = 0;
};

class KavoPopupButtonTest : public ::testing::Test {
protected:
    void mount(KavoPopupButtonSettings s) {
        if (!s.builder) {
            s.builder = [](Build& b, editor::OpenFileContext*, bool) {
                b.add<Label>({.text = "File"});
            };
        }
        tester.mount([this, s](Build& b) {
            b.add<PropagatingListenerRoot>({.child = [this, s](Build& b) {
                b.add<Scope<PopupHostScope>>({.value = {&host}, .child = [this, s](Build& b) {
                                                  b.add<Scope<ActiveFile>>(
                                                      {.value = active, .child = [s](Build& b) {
                                                           b.add<KavoPopupButton>(s);
                                                       }});
                                              }});
            }});
        });
    }
    ViewTester tester{QSize(120, 30)};
    RecordingPopupHost host;
    ActiveFile active;
};

struct ShouldOpenCase {
    std::optional<bool> answer;
    bool opens;
};

class ShouldOpenTest : public KavoPopupButtonTest,
                       public ::testing::WithParamInterface<ShouldOpenCase> {};

TEST_P(ShouldOpenTest, PressAsksFirst) {
    mount({.shouldOpen = [] { return GetParam().answer; }});
    tester.tap({10, 10});
    EXPECT_EQ(host.requests.size(), GetParam().opens ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, ShouldOpenTest,
                         ::testing::Values(ShouldOpenCase{false, false},
                                           ShouldOpenCase{std::nullopt, true},
                                           ShouldOpenCase{true, true}));

TEST_F(KavoPopupButtonTest, SecondPressClosesAndTipsComeBack) {
    int opens = 0;
    int closes = 0;
    mount({.showChevron = true,
           .onOpen = [&](ListPopupHandle&) { ++opens; },
           .onClose = [&] { ++closes; },
           .width = 240,
           .suppressTips = true});
    tester.tap({10, 10});
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].width, 240);
    EXPECT_EQ(host.requests[0].arrowTweak, QPointF(-5, 0));
    EXPECT_EQ(host.suppressed, 1);
    EXPECT_EQ(opens, 1);
    tester.pump();
    tester.tap({10, 10});
    EXPECT_FALSE(host.last->isOpen());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(host.encouraged, 1);
    EXPECT_EQ(host.requests.size(), 1u);
}

TEST_F(KavoPopupButtonTest, TipShowsOnlyWhileClosed) {
    mount({.tip = Tip{"Menu", false}});
    EXPECT_EQ(host.tips.size(), 1u);
    tester.tap({10, 10});
    tester.pump();
    EXPECT_EQ(host.tips.size(), 1u);  // rebuilt without the tip while open
    host.last->close();
    tester.pump();
    EXPECT_EQ(host.tips.size(), 2u);
}

TEST_F(KavoPopupButtonTest, DisabledShowsImmediateTipAndNeverOpens) {
    mount({.disabled = true, .disabledTip = "Not now"});
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0], Tip::makeImmediate("Not now"));
    tester.tap({10, 10});
    EXPECT_TRUE(host.requests.empty());
}

TEST_F(KavoPopupButtonTest, HoverIsIgnoredDuringAnAppWideDrag) {
    editor::OpenFileContext file;
    utilities::ValueNotifier<bool> dragging(true);
    active = {&file, &dragging};
    std::vector<bool> hovers;
    mount({.onHover = [&](bool h) { hovers.push_back(h); }});
    tester.hover({10, 10});
    tester.pump();
    EXPECT_FALSE(tester.find<KavoPopupButton>()->hovered());
    EXPECT_TRUE(hovers.empty());
    tester.leave();
    dragging.setValue(false);
    tester.hover({10, 10});
    tester.pump();
    EXPECT_TRUE(tester.find<KavoPopupButton>()->hovered());
    tester.leave();
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

TEST_F(KavoPopupButtonTest, HoveredFaceUsesTheDefaultHoverColour) {
    mount({});
    tester.hover({10, 10});
    tester.pump();
    auto* face = tester.find<PopupButtonFace>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->settings().background, QColor(0xFF444444));
    EXPECT_EQ(face->settings().padding, QMargins(10, 0, 10, 0));
    EXPECT_EQ(tester.render().pixelColor(2, 2), QColor(0xFF444444));
}

TEST_F(KavoPopupButtonTest, BuilderGetsTheActiveFileOrNull) {
    editor::OpenFileContext file;
    std::vector<editor::OpenFileContext*> seen;
    auto record = [&](Build&, editor::OpenFileContext* f, bool) { seen.push_back(f); };
    mount({.builder = record});
    active = {&file, nullptr};
    mount({.builder = record});
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), nullptr);
    EXPECT_EQ(seen.back(), &file);
}

TEST_F(KavoPopupButtonTest, InfoWrapsInAnOpaqueInformableWithEveryDirection) {
    mount({.info = "Opens the file menu"});
    ASSERT_EQ(host.infos.size(), 1u);
    EXPECT_EQ(host.infos[0].text, "Opens the file menu");
    EXPECT_TRUE(host.infos[0].opaque);
    EXPECT_EQ(host.infos[0].fallbackDirections.size(), 12u);
}

}  // namespace
}  // namespace kavo::ui
