#include "editor/kavo/brush/draw_tool_settings.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "editor/kavo/brush/key_value_store.hpp"

namespace kavo::editor {

using namespace std::chrono_literals;

DrawToolSettings::DrawToolSettings(KeyValueStore* store)
    : store_(store), save_(utilities::makeDebounceCallback([this] { savePanelOffset(); })) {
    if (store_) {
        try {
            if (auto stored = store_->getBool(hideChromeKey)) hideChromeWhileDrawing.setValue(*stored);
        } catch (const std::exception&) {
            // An unreadable store keeps the default.
        }
    }
    hideChromeListener_ = hideChromeWhileDrawing.listen([this] {
        if (!store_) return;
        try {
            store_->setBool(hideChromeKey, hideChromeWhileDrawing.value());
        } catch (const std::exception&) {
        }
    });
}

DrawToolSettings::~DrawToolSettings() { utilities::cancelDebounce(save_); }

DrawToolSettings& DrawToolSettings::instance() {
    // Never disposed: tools and the panel read it until the process ends, and
    // no destructor should run after the event loop has gone.
    static auto* store = makeQSettingsStore().release();
    static auto* settings = new DrawToolSettings(store);
    return *settings;
}

double DrawToolSettings::cornerCosineThreshold() const {
    return std::cos(cornerAngle.value() * 3.14159265358979323846 / 180);
}

std::optional<native::Vec2D> DrawToolSettings::panelOffset() const {
    if (!store_) return std::nullopt;
    try {
        const auto x = store_->getDouble(panelOffsetXKey);
        const auto y = store_->getDouble(panelOffsetYKey);
        if (!x || !y) return std::nullopt;
        return native::Vec2D{*x, *y};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void DrawToolSettings::setPanelOffset(const native::Vec2D& offset) {
    heldOffset_ = offset;
    utilities::debounce(save_, 250ms);
}

void DrawToolSettings::savePanelOffset() {
    if (!heldOffset_ || !store_) return;
    try {
        store_->setDouble(panelOffsetXKey, heldOffset_->x);
        store_->setDouble(panelOffsetYKey, heldOffset_->y);
    } catch (const std::exception&) {
    }
}

double SpineZone::cornerCosineThreshold(const DrawToolSettings& settings) {
    return std::max(settings.cornerCosineThreshold(), std::cos(1.0));
}

}  // namespace kavo::editor
