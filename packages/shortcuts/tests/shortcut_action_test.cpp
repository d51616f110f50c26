#include <gtest/gtest.h>

#include "shortcuts/shortcut_action.hpp"

namespace kavo::shortcuts {
namespace {

TEST(ShortcutActions, BuiltInsAreSharedValuesFoundByName) {
    EXPECT_EQ(ShortcutActions::find("cancel"), &ShortcutActions::cancel());
    EXPECT_EQ(ShortcutActions::find("edit-mode"), &ShortcutActions::editMode());
    EXPECT_EQ(ShortcutActions::find("show-actions"), &ShortcutActions::showActions());
    EXPECT_EQ(ShortcutActions::find("no-such-action"), nullptr);
}

TEST(ShortcutActions, ToggleAndHoldKeepTheirState) {
    ToggleAction toggle("t");
    toggle.toggle();
    EXPECT_TRUE(toggle.value());
    HoldAction hold("h");
    hold.press();
    EXPECT_TRUE(hold.isHeld());
    hold.release();
    EXPECT_FALSE(hold.isHeld());
}

}  // namespace
}  // namespace kavo::shortcuts
