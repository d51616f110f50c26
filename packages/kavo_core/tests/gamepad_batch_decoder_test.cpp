#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kavo_core/animation/gamepad_batch_decoder.hpp"

namespace kavo::model {
namespace {

// Builds batches record by record, little-endian.
class Batch {
public:
    explicit Batch(uint32_t version = 2) { u32(version); }

    Batch& connected(int32_t id, int mapping, const std::vector<float>& buttons,
                     const std::vector<float>& axes, int buttonCount = -1, int axisCount = -1) {
        byte(0).u32(static_cast<uint32_t>(id)).byte(mapping);
        byte(buttonCount < 0 ? static_cast<int>(buttons.size()) : buttonCount);
        byte(axisCount < 0 ? static_cast<int>(axes.size()) : axisCount).byte(0);
        for (float value : buttons) f32(value);
        for (float value : axes) f32(value);
        return *this;
    }
    struct Change {
        int kind;
        int index;
        float value;
    };
    Batch& changes(int32_t id, const std::vector<Change>& list, int count = -1) {
        byte(1).u32(static_cast<uint32_t>(id));
        byte(count < 0 ? static_cast<int>(list.size()) : count);
        for (const auto& change : list) byte(change.kind).byte(change.index).f32(change.value);
        return *this;
    }
    Batch& disconnected(int32_t id) { return byte(2).u32(static_cast<uint32_t>(id)); }
    Batch& byte(int value) {
        bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Batch& u32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) byte(static_cast<int>(value >> shift & 0xFF));
        return *this;
    }
    Batch& f32(float value) { return u32(std::bit_cast<uint32_t>(value)); }
    Batch& cut(size_t count) {
        bytes.resize(bytes.size() - count);
        return *this;
    }

    std::vector<uint8_t> bytes;
};

std::vector<GamepadInvocationKind> kindsOf(const std::vector<GamepadListenerInvocation>& list) {
    std::vector<GamepadInvocationKind> kinds;
    for (const auto& invocation : list) kinds.push_back(invocation.kind);
    return kinds;
}

using Kind = GamepadInvocationKind;

TEST(GamepadBatchDecoderTest, ConnectChangeAndDisconnectCarryTheWholeDeviceState) {
    GamepadBatchDecoder decoder;
    auto out = decoder.decode(Batch()
                                  .connected(7, 0, {0.0F, 1.0F}, {0.25F})
                                  .changes(7, {{0, 0, 0.5F}, {0, 1, 0.49F}})
                                  .bytes);
    ASSERT_EQ(kindsOf(out), (std::vector<Kind>{Kind::connected, Kind::event, Kind::event}));
    EXPECT_EQ(out[0].buttonMask, 0b10u);
    EXPECT_FALSE(out[0].change.has_value());
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Both carry the state after the record's last change.
        EXPECT_EQ(*out[i].buttons, (std::vector<double>{0.5, static_cast<double>(0.49F)}));
        EXPECT_EQ(out[i].buttonMask, 0b01u);
        EXPECT_EQ(*out[i].axes, std::vector<double>{0.25});
        EXPECT_TRUE(out[i].hasStandardButton);
        EXPECT_FALSE(out[i].hasStandardAxis);
    }
    EXPECT_EQ(out[1].change->index, 0);
    EXPECT_EQ(out[2].change->index, 1);
    EXPECT_EQ(out[2].standardButtonIndex, 1);
    EXPECT_EQ(*out[0].buttons, (std::vector<double>{0.0, 1.0})) << "earlier copies stay as they were";

    out = decoder.decode(Batch().disconnected(7).disconnected(8).bytes);
    ASSERT_EQ(kindsOf(out), (std::vector<Kind>{Kind::disconnected, Kind::disconnected}));
    EXPECT_EQ(out[0].buttonMask, 0b01u);
    EXPECT_EQ(out[0].buttons->size(), 2u);
    EXPECT_EQ(out[1].deviceId, 8);
    EXPECT_TRUE(out[1].buttons->empty());
    EXPECT_TRUE(out[1].axes->empty());
    EXPECT_EQ(out[1].mapping, 0);
    EXPECT_TRUE(decoder.devices().empty());
}

TEST(GamepadBatchDecoderTest, StandardIndicesAndGrowingLists) {
    struct Case {
        std::string name;
        int mapping;
        int kind;
        int index;
        bool standardButton;
        bool standardAxis;
        size_t buttons;
        size_t axes;
    };
    const std::vector<Case> cases{
        {"button 16 standard", 0, 0, 16, true, false, 17, 6},
        {"button 20 grows, not standard", 0, 0, 20, false, false, 21, 6},
        {"axis 5 standard", 0, 1, 5, false, true, 17, 6},
        {"axis 6 grows, not standard", 0, 1, 6, false, false, 17, 7},
        {"raw mapping has no standard index", 3, 1, 5, false, false, 17, 6},
        {"any non-zero kind is an axis", 0, 9, 2, false, true, 17, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GamepadBatchDecoder decoder;
        auto out = decoder.decode(Batch()
                                      .connected(1, c.mapping, std::vector<float>(17, 0.0F),
                                                 std::vector<float>(6, 0.0F))
                                      .changes(1, {{c.kind, c.index, 1.0F}})
                                      .bytes);
        ASSERT_EQ(out.size(), 2u);
        const auto& event = out[1];
        EXPECT_EQ(event.mapping, c.mapping == 0 ? 0 : 1);
        EXPECT_EQ(event.hasStandardButton, c.standardButton);
        EXPECT_EQ(event.standardButtonIndex, c.standardButton ? c.index : 0);
        EXPECT_EQ(event.hasStandardAxis, c.standardAxis);
        EXPECT_EQ(event.standardAxisIndex, c.standardAxis ? c.index : 0);
        EXPECT_EQ(event.buttons->size(), c.buttons);
        EXPECT_EQ(event.axes->size(), c.axes);
    }
    GamepadBatchDecoder decoder;
    auto out = decoder.decode(
        Batch().connected(1, 0, std::vector<float>(17, 1.0F), {}).changes(1, {{0, 20, 1.0F}}).bytes);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(*out[1].buttons, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                     1, 0, 0, 0, 1}));
    EXPECT_EQ(out[1].buttonMask, 0x11FFFFu);
}

TEST(GamepadBatchDecoderTest, ANaNButtonIsNotPressedAndAReconnectReplacesTheState) {
    GamepadBatchDecoder decoder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto out = decoder.decode(Batch()
                                  .connected(4, 0, {nan, 1.0F, 1.0F}, {0.5F, 0.5F})
                                  .connected(4, 1, {1.0F}, {})
                                  .changes(4, {{1, 0, -1.0F}})
                                  .bytes);
    ASSERT_EQ(kindsOf(out), (std::vector<Kind>{Kind::connected, Kind::connected, Kind::event}));
    EXPECT_EQ(out[0].buttonMask, 0b110u);
    EXPECT_TRUE(std::isnan((*out[0].buttons)[0]));
    EXPECT_EQ(*out[2].buttons, std::vector<double>{1.0});
    EXPECT_EQ(*out[2].axes, std::vector<double>{-1.0});
    EXPECT_EQ(out[2].mapping, 1);
    // Limits: 32 buttons and 16 axes are taken.
    out = decoder.decode(Batch().connected(5, 0, std::vector<float>(32, 1.0F),
                                           std::vector<float>(16, 0.0F)).bytes);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].buttonMask, 0xFFFFFFFFu);
}

// Each malformed batch ends where it goes wrong: what came before is
// produced, and the devices keep what was applied before the stop.
TEST(GamepadBatchDecoderTest, MalformedBatchesStopQuietly) {
    struct Case {
        std::string name;
        std::vector<uint8_t> batch;
        std::vector<Kind> produced;
        // Device 1's buttons after the batch; none when not connected.
        std::optional<std::vector<double>> buttons;
    };
    auto base = [] { return Batch().connected(1, 0, {0.0F, 0.0F}, {}); };
    const std::vector<Case> cases{
        {"empty", {}, {}, std::nullopt},
        {"short version", {2, 0, 0}, {}, std::nullopt},
        {"version only", Batch().bytes, {}, std::nullopt},
        {"version 1", Batch(1).connected(1, 0, {1.0F}, {}).bytes, {}, std::nullopt},
        {"version 3", Batch(3).connected(1, 0, {1.0F}, {}).bytes, {}, std::nullopt},
        {"33 buttons", base().connected(2, 0, {}, {}, 33, 0).bytes, {Kind::connected},
         std::vector<double>{0, 0}},
        {"17 axes", base().connected(2, 0, {}, {}, 0, 17).bytes, {Kind::connected},
         std::vector<double>{0, 0}},
        {"connected header cut", base().connected(2, 0, {}, {}).cut(1).bytes, {Kind::connected},
         std::vector<double>{0, 0}},
        {"connected values cut", base().connected(2, 0, {1.0F}, {}).cut(2).bytes,
         {Kind::connected}, std::vector<double>{0, 0}},
        {"change header cut", base().changes(1, {}).cut(1).bytes, {Kind::connected},
         std::vector<double>{0, 0}},
        {"change cut", base().changes(1, {{0, 0, 1.0F}, {0, 1, 1.0F}}).cut(1).bytes,
         {Kind::connected}, std::vector<double>{1, 0}},
        {"count beyond the batch", base().changes(1, {{0, 0, 1.0F}}, 2).bytes, {Kind::connected},
         std::vector<double>{1, 0}},
        {"button 32", base().changes(1, {{0, 1, 1.0F}, {0, 32, 1.0F}, {0, 0, 1.0F}}).bytes,
         {Kind::connected}, std::vector<double>{0, 1}},
        {"axis 16", base().changes(1, {{0, 0, 1.0F}, {1, 16, 1.0F}}).bytes, {Kind::connected},
         std::vector<double>{1, 0}},
        {"change for an unknown device", base().changes(9, {{0, 0, 1.0F}}).disconnected(1).bytes,
         {Kind::connected}, std::vector<double>{0, 0}},
        {"disconnected cut", base().disconnected(1).cut(1).bytes, {Kind::connected},
         std::vector<double>{0, 0}},
        {"tag 3", base().byte(3).disconnected(1).bytes, {Kind::connected},
         std::vector<double>{0, 0}},
        {"zero changes produce nothing", base().changes(1, {}).disconnected(1).bytes,
         {Kind::connected, Kind::disconnected}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GamepadBatchDecoder decoder;
        EXPECT_EQ(kindsOf(decoder.decode(c.batch)), c.produced);
        auto found = decoder.devices().find(1);
        ASSERT_EQ(found != decoder.devices().end(), c.buttons.has_value());
        if (c.buttons) {
            EXPECT_EQ(found->second.buttons, *c.buttons);
        }
    }
}

}  // namespace
}  // namespace kavo::model
