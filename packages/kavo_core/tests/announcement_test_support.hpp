#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "core/store/core_value.hpp"
#include "kavo_core/context/kavo_core_context.hpp"

namespace kavo::model::announcement_test {

// One announcement as the store heard it: stored changes with their values
// and whether they are journaled and sent; animated ones with whether the key
// is offered for auto-keying; bound ones with the bound value.
struct Heard {
    int key;
    char layer;  // 'S' stored, 'A' animated, 'B' bound
    core::CoreValue from;
    core::CoreValue to;
    bool journaled = false;
    bool sent = false;
    bool autoKey = false;

    bool operator==(const Heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << heard.key << heard.layer << (heard.journaled ? " journaled" : "")
               << (heard.sent ? " sent" : "") << (heard.autoKey ? " auto-key" : "");
}

// A stored change that is journaled and sent, and one that is neither.
inline Heard sent(int key, core::CoreValue from, core::CoreValue to) {
    return {key, 'S', std::move(from), std::move(to), true, true};
}
inline Heard local(int key, core::CoreValue from, core::CoreValue to) {
    return {key, 'S', std::move(from), std::move(to)};
}
inline Heard animated(int key, bool autoKey) {
    return {key, 'A', {}, {}, false, false, autoKey};
}
inline Heard bound(int key, core::CoreValue value) {
    return {key, 'B', {}, std::move(value)};
}

// Records every announcement in the order it reaches the store; bound ones of
// the keys it listens to.
class AnnouncementLog : public KavoCoreContext {
public:
    std::vector<Heard> heard;

    void listenBound(core::Core& object, int key) {
        listeners_.push_back(
            core::makeListener([this, key](const core::CoreValue&, const core::CoreValue& to) {
                heard.push_back(bound(key, to));
            }));
        object.addBoundListener(key, listeners_.back());
    }
    std::vector<Heard> take() { return std::exchange(heard, {}); }

    void changeProperty(core::Core& object, core::PropertyKey key, const core::CoreValue& from,
                        const core::CoreValue& to, bool journal, bool coop) override {
        heard.push_back({key, 'S', from, to, journal, coop});
        KavoCoreContext::changeProperty(object, key, from, to, journal, coop);
    }
    void changeIntProperty(core::Core& object, core::PropertyKey key, int64_t from, int64_t to,
                           bool journal, bool coop) override {
        heard.push_back({key, 'S', core::CoreValue(from), core::CoreValue(to), journal, coop});
        KavoCoreContext::changeIntProperty(object, key, from, to, journal, coop);
    }
    void changeDoubleProperty(core::Core& object, core::PropertyKey key, double from, double to,
                              bool journal, bool coop) override {
        heard.push_back({key, 'S', core::CoreValue(from), core::CoreValue(to), journal, coop});
        KavoCoreContext::changeDoubleProperty(object, key, from, to, journal, coop);
    }
    void changeAnimatedProperty(core::Core& object, core::PropertyKey key, bool autoKey) override {
        heard.push_back(animated(key, autoKey));
        KavoCoreContext::changeAnimatedProperty(object, key, autoKey);
    }

private:
    std::vector<core::PropertyListenerRef> listeners_;
};

// An object in a logging context, with the bound announcements of some keys heard.
template <class T>
class LoggedObjectTest : public ::testing::Test {
protected:
    explicit LoggedObjectTest(std::initializer_list<int> boundKeys) {
        object.setContext(&log);
        for (int key : boundKeys) log.listenBound(object, key);
    }
    ~LoggedObjectTest() override { object.setContext(nullptr); }

    AnnouncementLog log;
    T object;
};

}  // namespace kavo::model::announcement_test
