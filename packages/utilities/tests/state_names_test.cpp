#include "utilities/formatting/state_names.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using namespace kavo::utilities;

class FakeStrings : public UIStringsLookup {
public:
    std::optional<std::string> withKeyNullable(std::string_view key) const override {
        auto found = texts.find(std::string(key));
        if (found == texts.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    std::map<std::string, std::string> texts{{"any_state", "Any State"}, {"entry_state", "Entry"}};
};

// A component base as the state-machine model has one.
class LayerComponent {
public:
    virtual ~LayerComponent() = default;
};

class State : public LayerComponent, public DisplayNamedState {
public:
    State(std::optional<std::string> name, std::string key)
        : name_(std::move(name)), key_(std::move(key)) {}
    std::optional<std::string> displayString() const override { return name_; }
    std::string displayStringKey() const override { return key_; }

private:
    std::optional<std::string> name_;
    std::string key_;
};

class Transition : public LayerComponent, public DisplayNamedTransition {
public:
    Transition(const State* from, const State* to) : from_(from), to_(to) {}
    const DisplayNamedState* sourceState() const override { return from_; }
    const DisplayNamedState* targetState() const override { return to_; }

private:
    const State* from_;
    const State* to_;
};

class Other : public LayerComponent {};

class StateNamesTest : public ::testing::Test {
protected:
    FakeStrings strings;
    State idle{"Idle", "animation_state"};
    State any{std::nullopt, "any_state"};
    State unknownKind{std::nullopt, "mystery_state"};
};

TEST_F(StateNamesTest, StateDisplayName) {
    EXPECT_EQ(stateDisplayName(strings, &idle), "Idle");
    EXPECT_EQ(stateDisplayName(strings, &any), "Any State");
    EXPECT_EQ(stateDisplayName(strings, &unknownKind), "?");
    EXPECT_EQ(stateDisplayName(strings, nullptr), "?");
}

TEST_F(StateNamesTest, LayerComponentDisplayName) {
    const Transition both(&idle, &any);
    const Transition noTarget(&idle, nullptr);
    const Transition neither(nullptr, nullptr);
    const Other other;
    const LayerComponent* components[] = {&idle, &both, &noTarget, &neither, &other, nullptr};
    const char* expected[] = {"Idle", "Idle -> Any State", "Idle -> ?", "? -> ?", "?", "?"};
    for (std::size_t i = 0; i < std::size(components); ++i) {
        EXPECT_EQ(layerComponentDisplayName(strings, components[i]), expected[i]) << i;
    }
}

}  // namespace
