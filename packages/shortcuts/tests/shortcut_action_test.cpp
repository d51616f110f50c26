#include <gtest/gtest.h>

#include "shortcuts/key_binding.hpp"
#include "shortcuts/shortcut_action.hpp"
#include "shortcuts/shortcut_key.hpp"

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

namespace kavo::shortcuts {
namespace {

using K = ShortcutKey;

struct LookupCase {
    const char* name;
    std::vector<ShortcutKey> pressed;
    bool useNew;
    std::vector<std::string> expected;
};

class KeyBindingLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(KeyBindingLookup, ModifiersExactlyAndHoldsWhileDown) {
    const auto& c = GetParam();
    std::vector<std::string> names;
    ShortcutKey last = c.pressed.empty() ? K::unknown : c.pressed.back();
    for (const auto* action : defaultKeyBinding().lookupAction(c.pressed, last, c.useNew))
        names.push_back(action->name());
    EXPECT_EQ(names, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyBindingLookup,
    ::testing::Values(LookupCase{"NoKeys", {}, false, {}},
                      LookupCase{"CommandC", {K::systemCmd, K::c}, false, {"copy"}},
                      LookupCase{"CommandAltC", {K::systemCmd, K::alt, K::c}, false, {"copy-styles"}},
                      LookupCase{"ShiftHeldWithCommandShiftT",
                                 {K::systemCmd, K::shift, K::t},
                                 false,
                                 {"shift", "reopen-closed-tab"}},
                      LookupCase{"OldModeNeedsExactlyTheKeys", {K::systemCmd, K::c, K::v}, false, {}},
                      LookupCase{"NewModeTakesTheLastKey", {K::systemCmd, K::c, K::v}, true, {"paste"}},
                      LookupCase{"NewModeStillNeedsTheModifiers", {K::systemCmd, K::alt, K::v}, true,
                                 {"paste-styles"}},
                      LookupCase{"SpaceHoldsPlayWithOtherKeys", {K::space, K::d}, false, {"play"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyBindingReconcile, ReleasesHoldsWhoseKeysAreUp) {
    ShortcutActions::play().press();
    ShortcutActions::shift().press();
    auto released = defaultKeyBinding().reconcileHoldActions({K::shift});
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], &ShortcutActions::play());
    EXPECT_FALSE(ShortcutActions::play().isHeld());
    EXPECT_TRUE(ShortcutActions::shift().isHeld());
    ShortcutActions::shift().release();
}

TEST(ShortcutListeners, HigherPriorityFirstAndRemovalDuringAWalk) {
    auto& shortcuts = Shortcuts::instance();
    std::vector<std::string> heard;
    int low = 0;
    int high = shortcuts.addListener(
        [&](ShortcutKey, bool, bool) {
            heard.push_back("high");
            shortcuts.removeListener(low);  // removed while the walk is on: not asked
            return false;
        },
        5);
    low = shortcuts.addListener([&](ShortcutKey, bool, bool) {
        heard.push_back("low");
        return true;
    }, -5);
    EXPECT_FALSE(shortcuts.dispatch(K::a, true, false));
    EXPECT_EQ(heard, std::vector<std::string>{"high"});
    shortcuts.removeListener(high);
}

}  // namespace
}  // namespace kavo::shortcuts
