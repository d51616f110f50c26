// The prompt bar: which actions it offers, "Loading..." until ready, and what they run.
#include <gtest/gtest.h>

#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/stage_prompt.hpp"
#include "editor/widgets/confirm_alert_panel.hpp"
#include "editor/widgets/stage_prompt_bar.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {
namespace {

class StagePromptBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        utilities::setTimerSource(&timers);
        file = std::make_unique<OpenFileContext>(File{}, nullptr, OpenFileOptions{});
    }
    void TearDown() override {
        file.reset();
        utilities::setTimerSource(nullptr);
    }
    void mount(std::shared_ptr<StagePrompt> prompt) {
        tester.mount([prompt](ui::Build& b) { b.add<StagePromptBar>({prompt}); });
        tester.pumpFrames(2);
    }
    AlertButton* button(const std::string& label) const {
        for (auto* b : tester.findAll<AlertButton>())
            if (b->settings().label == label) return b;
        return nullptr;
    }
    bool showsText(const std::string& text) const {
        for (auto* label : tester.findAll<ui::Label>())
            if (label->settings().text == text) return true;
        return false;
    }
    void tapOn(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        tester.tap(QPointF(widget->mapTo(&tester.host(), widget->rect().center())));
        tester.pumpFrames(1);
    }

    utilities::FakeTimers timers;
    std::unique_ptr<OpenFileContext> file;
    ui::testing::ViewTester tester{QSize(500, 40)};
    std::vector<std::string> calls;
};

TEST_F(StagePromptBarTest, OffersTheActionsThePromptAsksFor) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<StagePrompt>(OpenFileContext&)> make;
        bool cancel;
        bool done;
        const char* title;
    };
    const Case cases[] = {
        {"clip", [](auto& f) { return StagePrompt::clip(f, nullptr); }, true, false,
         "Pick a shape to use as a clipping source"},
        {"nslice", [](auto& f) { return StagePrompt::editNSlice(f, nullptr); }, false, true,
         "Editing N-Slice"},
        {"bind", [](auto& f) { return StagePrompt::bind(f, nullptr, nullptr); }, true, true,
         "Select which bones to bind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(c.make(*file));
        EXPECT_TRUE(showsText(c.title));
        EXPECT_EQ(button("Cancel") != nullptr, c.cancel);
        EXPECT_EQ(button("Done") != nullptr, c.done);
    }
}

TEST_F(StagePromptBarTest, LoadingUntilReadyThenDoneConfirms) {
    auto prompt = StagePrompt::bind(
        *file, [this] { calls.push_back("cancel"); }, [this] { calls.push_back("confirm"); });
    prompt->setDisplayConfirmReady(false);
    mount(prompt);
    EXPECT_EQ(button("Done"), nullptr);
    EXPECT_TRUE(showsText("Loading..."));
    prompt->setDisplayConfirmReady(true);
    tester.pumpFrames(1);
    EXPECT_FALSE(showsText("Loading..."));
    tapOn(button("Done"));
    EXPECT_EQ(calls, (std::vector<std::string>{"confirm"}));
    EXPECT_EQ(file->stagePrompt(), nullptr);
}

TEST_F(StagePromptBarTest, CancelClosesThePrompt) {
    auto prompt = StagePrompt::clip(*file, [this] { calls.push_back("cancel"); });
    mount(prompt);
    tapOn(button("Cancel"));
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(file->stagePrompt(), nullptr);
}

TEST_F(StagePromptBarTest, TitleFollowsItsListenable) {
    utilities::ValueNotifier<int> count{1};
    StagePromptOptions options;
    options.titleBuilder = [&count] { return "Picked " + std::to_string(count.value()); };
    options.titleListenable = &count;
    auto prompt = StagePrompt::create(*file, "select_constraint_target", options);
    mount(prompt);
    EXPECT_TRUE(showsText("Picked 1"));
    count.setValue(2);
    tester.pumpFrames(1);
    EXPECT_TRUE(showsText("Picked 2"));
}

TEST_F(StagePromptBarTest, CancelAfterTheFileIsGoneIsSafe) {
    auto prompt = StagePrompt::clip(*file, [this] { calls.push_back("cancel"); });
    mount(prompt);
    auto* cancel = button("Cancel");
    file.reset();
    tapOn(cancel);
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel"})) << "cancel runs; no slot to empty";
}

}  // namespace
}  // namespace kavo::editor
