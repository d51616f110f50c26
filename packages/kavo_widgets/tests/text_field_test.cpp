#include "kavo_widgets/framework/text_field.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "kavo_widgets/framework/focus_scope.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;

TEST(TextFieldTest, TypingUpdatesControllerAndSubmitReportsText) {
    ViewTester tester(QSize(200, 30));
    TextEditingController controller("ab");
    std::vector<std::string> changes;
    std::string submitted;
    tester.mount([&](Build& b) {
        b.add<TextField>({.controller = &controller,
                          .onChanged = [&](const std::string& t) { changes.push_back(t); },
                          .onSubmitted = [&](const std::string& t) { submitted = t; }});
    });
    auto* field = tester.find<TextField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->editor().text(), "ab");
    EXPECT_EQ(field->editor().geometry(), QRect(0, 0, 200, 30));
    field->editor().setFocus();
    tester.typeText("c");
    EXPECT_EQ(controller.text(), "abc");
    EXPECT_EQ(changes, (std::vector<std::string>{"abc"}));
    tester.keyClick(Qt::Key_Return);
    EXPECT_EQ(submitted, "abc");
}

TEST(TextFieldTest, ControllerChangesReachTheEditorWithoutEcho) {
    ViewTester tester(QSize(200, 30));
    TextEditingController controller;
    int changes = 0;
    tester.mount([&](Build& b) {
        b.add<TextField>(
            {.controller = &controller, .onChanged = [&](const std::string&) { ++changes; }});
    });
    auto* field = tester.find<TextField>();
    controller.setText("héllo");
    EXPECT_EQ(field->editor().text(), QString::fromUtf8("héllo"));
    EXPECT_EQ(field->editor().cursorPosition(), 5);
    controller.setSelection(1, 99);
    EXPECT_EQ(field->editor().selectedText(), QString::fromUtf8("éllo"));
    EXPECT_EQ(changes, 0);
}

TEST(FocusScopeTest, TracksFocusInsideAndRestoresIt) {
    ViewTester tester(QSize(200, 60));
    std::vector<bool> changes;
    TextEditingController a;
    tester.mount([&](Build& b) {
        b.add<FocusScope>({.child = [&](Build& b) { b.add<TextField>({.controller = &a}); },
                           .autofocus = true,
                           .onFocusChange = [&](bool f) { changes.push_back(f); }});
    });
    tester.pump();
    auto* scope = tester.find<FocusScope>();
    auto* field = tester.find<TextField>();
    EXPECT_TRUE(scope->hasFocus());
    EXPECT_EQ(scope->lastFocused(), &field->editor());
    scope->unfocus();
    EXPECT_FALSE(scope->hasFocus());
    scope->requestFocus();
    EXPECT_TRUE(scope->hasFocus());
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(FocusScope::of(*field), scope);
}

}  // namespace
}  // namespace kavo::ui
