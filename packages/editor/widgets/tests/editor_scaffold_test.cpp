// The title row's tap-down timing and the scaffold's shortcut actions.
#include <gtest/gtest.h>

#include "editor/widgets/editor_scaffold.hpp"
#include "shortcuts/shortcut_action.hpp"

namespace kavo::editor {
namespace {

using std::chrono::milliseconds;

TEST(TitleRowTaps, EachTapDownIsComparedWithTheOneBefore) {
    struct Case {
        const char* name;
        std::vector<int> at;
        std::vector<TitleTap> expected;
    };
    using T = TitleTap;
    const Case cases[] = {
        {"first", {1000}, {T::startDrag}},
        {"20 ms apart", {1000, 1020}, {T::startDrag, T::startDrag}},
        {"200 ms apart", {1000, 1200}, {T::startDrag, T::toggleMaximized}},
        {"a third 200 ms on toggles again", {1000, 1200, 1400},
         {T::startDrag, T::toggleMaximized, T::toggleMaximized}},
        {"bounds are open", {1000, 1040, 1340}, {T::startDrag, T::startDrag, T::startDrag}},
        {"just inside", {1000, 1041, 1340}, {T::startDrag, T::toggleMaximized, T::toggleMaximized}},
        {"too slow", {1000, 1500}, {T::startDrag, T::startDrag}},
    };
    for (const Case& c : cases) {
        TitleRowTaps taps;
        std::vector<TitleTap> got;
        for (int ms : c.at) got.push_back(taps.tapDown(milliseconds(ms)));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

class EditorScaffoldActionsTest : public ::testing::Test {
protected:
    EditorScaffoldHooks hooks() {
        return {[this](std::string_view flag) { return scripting && flag == "ENABLE_SCRIPTING"; },
                [this] { return hasFile; },
                [this] { log.push_back("script palette"); },
                [this] { log.push_back("search palette"); paletteOpen = true; },
                [this] { return paletteOpen; },
                [this] { log.push_back("close palette"); paletteOpen = false; },
                [this](std::function<void()> closed) {
                    log.push_back("clear dialog");
                    closeDialog = std::move(closed);
                }};
    }
    std::optional<bool> ask(EditorScaffoldActions& actions, const char* name) {
        shortcuts::ShortcutAction action(name);
        std::optional<bool> answer;
        actions.onShortcutAction(action, [&answer](bool handled) { answer = handled; });
        return answer;
    }

    bool scripting = true;
    bool hasFile = false;
    bool paletteOpen = false;
    std::function<void()> closeDialog;
    std::vector<std::string> log;
};

TEST_F(EditorScaffoldActionsTest, FilePaletteNeedsScriptingAndCountsAsHandledWithoutAFile) {
    EditorScaffoldActions actions(nullptr, hooks());
    EXPECT_EQ(ask(actions, "file-palette"), true);
    EXPECT_TRUE(log.empty()) << "no file: nothing opens";
    hasFile = true;
    EXPECT_EQ(ask(actions, "file-palette"), true);
    EXPECT_EQ(log, (std::vector<std::string>{"script palette"}));
    scripting = false;
    EXPECT_EQ(ask(actions, "file-palette"), false);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EditorScaffoldActionsTest, SearchTogglesThePaletteAndOtherActionsAreLeft) {
    EditorScaffoldActions actions(nullptr, hooks());
    EXPECT_EQ(ask(actions, "search"), true);
    EXPECT_EQ(ask(actions, "search"), true);
    EXPECT_EQ(log, (std::vector<std::string>{"search palette", "close palette"}));
    EXPECT_EQ(ask(actions, "undo"), false);
}

TEST_F(EditorScaffoldActionsTest, ClearEditorCacheAnswersWhenTheDialogCloses) {
    EditorScaffoldActions actions(nullptr, hooks());
    shortcuts::ShortcutAction action("clearEditorCache");
    std::optional<bool> answer;
    actions.onShortcutAction(action, [&answer](bool handled) { answer = handled; });
    EXPECT_EQ(log, (std::vector<std::string>{"clear dialog"}));
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(closeDialog);
    closeDialog();
    EXPECT_EQ(answer, true);
}

}  // namespace
}  // namespace kavo::editor
