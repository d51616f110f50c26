#include "editor/kavo/brush/draw_tool_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

#include "brush_test_support.hpp"
#include "editor/kavo/brush/key_value_store.hpp"

namespace kavo::editor {
namespace {

using namespace std::chrono_literals;

class FakeStore : public KeyValueStore {
public:
    std::optional<bool> getBool(const std::string& key) override {
        if (failReads) throw std::runtime_error("store unavailable");
        auto it = bools.find(key);
        return it == bools.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    std::optional<double> getDouble(const std::string& key) override {
        if (failReads) throw std::runtime_error("store unavailable");
        auto it = doubles.find(key);
        return it == doubles.end() ? std::nullopt : std::optional<double>(it->second);
    }
    void setBool(const std::string& key, bool value) override {
        if (failWrites) throw std::runtime_error("store unavailable");
        bools[key] = value;
    }
    void setDouble(const std::string& key, double value) override {
        if (failWrites) throw std::runtime_error("store unavailable");
        ++doubleWrites;
        doubles[key] = value;
    }
    std::map<std::string, bool> bools;
    std::map<std::string, double> doubles;
    bool failReads = false;
    bool failWrites = false;
    int doubleWrites = 0;
};

class DrawToolSettingsTest : public ::testing::Test {
protected:
    testing::FakeTimers timers;
    FakeStore store;
};

TEST_F(DrawToolSettingsTest, HideChromeSurvivesARestartAndOthersDoNot) {
    {
        DrawToolSettings fresh(&store);
        EXPECT_TRUE(fresh.hideChromeWhileDrawing.value());
        fresh.hideChromeWhileDrawing.setValue(false);
        fresh.brushSize.setValue(80);
        fresh.cornerAngle.setValue(45);
    }
    DrawToolSettings restarted(&store);
    EXPECT_FALSE(restarted.hideChromeWhileDrawing.value());
    EXPECT_EQ(restarted.brushSize.value(), 24);
    EXPECT_EQ(restarted.cornerAngle.value(), 30);
    EXPECT_EQ(restarted.stabilize.value(), 0.4);
    EXPECT_EQ(restarted.brushColor.value(), 0xFF747474u);
}

TEST_F(DrawToolSettingsTest, UnavailableOrFailingStoreKeepsDefaults) {
    store.bools[DrawToolSettings::hideChromeKey] = false;
    store.failReads = true;
    DrawToolSettings unreadable(&store);
    EXPECT_TRUE(unreadable.hideChromeWhileDrawing.value());
    EXPECT_FALSE(unreadable.panelOffset());
    store.failWrites = true;
    unreadable.hideChromeWhileDrawing.setValue(false);
    EXPECT_FALSE(unreadable.hideChromeWhileDrawing.value());
    unreadable.setPanelOffset({1, 2});
    timers.advance(250ms);

    DrawToolSettings notReady(nullptr);
    EXPECT_TRUE(notReady.hideChromeWhileDrawing.value());
    notReady.hideChromeWhileDrawing.setValue(false);
    notReady.setPanelOffset({1, 2});
    timers.advance(250ms);
    EXPECT_FALSE(notReady.panelOffset());
}

TEST_F(DrawToolSettingsTest, PanelOffsetSavesOnce250msAfterTheLastMove) {
    store.doubles[DrawToolSettings::panelOffsetXKey] = 5;
    store.doubles[DrawToolSettings::panelOffsetYKey] = 6;
    DrawToolSettings settings(&store);
    settings.setPanelOffset({10, 20});
    timers.advance(100ms);
    settings.setPanelOffset({30, 40});
    timers.advance(249ms);
    EXPECT_EQ(store.doubleWrites, 0);
    EXPECT_EQ(settings.panelOffset(), native::Vec2D(5, 6));
    timers.advance(1ms);
    EXPECT_EQ(store.doubleWrites, 2);
    EXPECT_EQ(settings.panelOffset(), native::Vec2D(30, 40));
}

TEST_F(DrawToolSettingsTest, PanelOffsetNeedsBothCoordinates) {
    store.doubles[DrawToolSettings::panelOffsetXKey] = 5;
    DrawToolSettings settings(&store);
    EXPECT_FALSE(settings.panelOffset());
}

TEST_F(DrawToolSettingsTest, PendingSaveIsDroppedWithTheSettings) {
    {
        DrawToolSettings settings(&store);
        settings.setPanelOffset({1, 2});
    }
    timers.advance(1000ms);
    EXPECT_EQ(store.doubleWrites, 0);
}

TEST_F(DrawToolSettingsTest, CornerThresholds) {
    DrawToolSettings settings(&store);
    EXPECT_NEAR(settings.cornerCosineThreshold(), 0.866, 1e-3);
    EXPECT_NEAR(SpineZone::cornerCosineThreshold(settings), 0.866, 1e-3);
    settings.cornerAngle.setValue(90);
    EXPECT_NEAR(settings.cornerCosineThreshold(), 0, 1e-12);
    EXPECT_NEAR(SpineZone::cornerCosineThreshold(settings), std::cos(1.0), 1e-12);
}

TEST_F(DrawToolSettingsTest, SettingsNotifyTheirListeners) {
    DrawToolSettings settings(&store);
    int calls = 0;
    auto subscription = settings.brushNib.listen([&] { ++calls; });
    settings.brushNib.setValue(4);
    settings.brushNib.setValue(4);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kavo::editor
