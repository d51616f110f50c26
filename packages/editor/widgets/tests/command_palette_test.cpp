// The palette navigator's stack: ids, focus after the frame, going back, closing, and on-close
// callbacks that call back into it.
#include <stdexcept>

#include <gtest/gtest.h>

#include "editor/widgets/command_palette.hpp"

namespace kavo::editor {
namespace {

class CommandPaletteNavigatorTest : public ::testing::Test {
protected:
    std::unique_ptr<CommandPaletteNavigator> make(std::function<void()> firstClose = {}) {
        return std::make_unique<CommandPaletteNavigator>(CommandPaletteNavigatorSettings{
            75, [](ui::Build&) {}, std::move(firstClose), [this] { ++closes; },
            [this](std::function<void()> callback) { frame.push_back(std::move(callback)); },
            [this](int id) { focused.push_back(id); }});
    }
    void runFrame() {
        auto callbacks = std::move(frame);
        frame.clear();
        for (auto& callback : callbacks) callback();
    }
    std::function<void()> logging(std::string name) {
        return [this, name] { log.push_back(name); };
    }

    int closes = 0;
    std::vector<std::function<void()>> frame;
    std::vector<int> focused;
    std::vector<std::string> log;
};

TEST_F(CommandPaletteNavigatorTest, LevelsGetGrowingIdsAndTheTopOneTheFocusAfterTheFrame) {
    auto navigator = make();
    navigator->show([](ui::Build&) {});
    navigator->show([](ui::Build&) {});
    ASSERT_EQ(navigator->levels().size(), 3u);
    EXPECT_EQ(navigator->top()->id, 2);
    EXPECT_EQ(navigator->top()->focusLabel(), "CommandPaletteLevel 2");
    EXPECT_TRUE(focused.empty()) << "focus waits for the frame";
    runFrame();
    // Each push asks after the frame; every ask gives the keyboard to the top of that time.
    EXPECT_EQ(focused, (std::vector<int>{2, 2, 2}));

    focused.clear();
    navigator->pop();
    navigator->show([](ui::Build&) {});
    EXPECT_EQ(navigator->top()->id, 3) << "ids are never reused";
    runFrame();
    EXPECT_EQ(focused, (std::vector<int>{3, 3}));
}

TEST_F(CommandPaletteNavigatorTest, GoingBackRunsTheLeavingLevelsOnCloseAndTheLastClosesThePopup) {
    auto navigator = make(logging("first"));
    navigator->show([](ui::Build&) {}, logging("second"));
    navigator->pop();
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    EXPECT_EQ(navigator->levels().size(), 1u);
    EXPECT_EQ(closes, 0);

    EXPECT_FALSE(navigator->tryPop());
    navigator->pop();
    EXPECT_EQ(closes, 1) << "popping the only level closes the whole popup";
    EXPECT_EQ(log.size(), 1u) << "its on-close runs when the popup disposes it";

    navigator->close();
    EXPECT_EQ(closes, 2);
    navigator->dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    navigator->close();
    EXPECT_EQ(closes, 2) << "a disposed navigator closes nothing";
}

TEST_F(CommandPaletteNavigatorTest, FocusAskedBeforeDisposeOrDestructionIsDropped) {
    auto navigator = make();
    navigator->dispose();
    runFrame();
    EXPECT_TRUE(focused.empty());

    navigator = make();
    navigator.reset();
    runFrame();
    EXPECT_TRUE(focused.empty());
}

TEST_F(CommandPaletteNavigatorTest, OnCloseCallingBackIsSafe) {
    std::unique_ptr<CommandPaletteNavigator> navigator;
    // A sub-palette whose on-close opens another one while going back.
    navigator = make();
    navigator->show([](ui::Build&) {}, [&] { navigator->show([](ui::Build&) {}); });
    navigator->pop();
    ASSERT_EQ(navigator->levels().size(), 2u);
    EXPECT_EQ(navigator->top()->id, 2);

    // Opening a palette while the popup is being disposed is refused, and the other levels
    // still hear of their closing.
    navigator = make(logging("first"));
    navigator->show([](ui::Build&) {}, [&] { navigator->show([](ui::Build&) {}); });
    navigator->show([](ui::Build&) {}, logging("third"));
    EXPECT_THROW(navigator->dispose(), std::logic_error);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    EXPECT_TRUE(navigator->levels().empty());
    EXPECT_TRUE(navigator->disposed());

    // Destruction disposes what is left, once.
    log.clear();
    navigator = make(logging("first"));
    navigator.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST(CommandPaletteLayout, TopByFileAndDisplayMode) {
    EXPECT_EQ(commandPaletteTop(false, false), 100);
    EXPECT_EQ(commandPaletteTop(false, true), 100);
    EXPECT_EQ(commandPaletteTop(true, false), 115);
    EXPECT_EQ(commandPaletteTop(true, true), 75);
}

TEST(CommandPaletteLayout, NeverWiderThan500NorTallerThanTheRoomBelowItsTop) {
    struct Case {
        QSizeF available, wanted;
        double top;
        QRectF expected;
    };
    const Case cases[] = {
        {{1200, 800}, {700, 300}, 115, {350, 115, 500, 300}},
        {{1200, 800}, {400, 900}, 115, {400, 115, 400, 685}},
        {{300, 800}, {700, 300}, 100, {-100, 100, 500, 300}},
        {{1200, 80}, {400, 300}, 100, {400, 100, 400, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandPaletteRect(c.available, c.wanted, c.top), c.expected)
            << c.available.width() << "x" << c.available.height() << " top " << c.top;
    }
}

}  // namespace
}  // namespace kavo::editor
