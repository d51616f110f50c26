#pragma once

#include <cstdint>
#include <optional>

#include "kavo_native/math/vec2d.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {

class KeyValueStore;

// The options of the freehand drawing tools (brush, pencil, eraser, bucket,
// bend), each an observable value. Only the hide-while-drawing switch and
// the floating panel's position outlive the process, in the key-value store;
// everything else starts from its default. UI thread only.
class DrawToolSettings {
public:
    template <class T>
    using Setting = utilities::ValueNotifier<T>;

    // The store is not owned; null stands for a store that is not ready yet.
    explicit DrawToolSettings(KeyValueStore* store);
    ~DrawToolSettings();
    DrawToolSettings(const DrawToolSettings&) = delete;
    DrawToolSettings& operator=(const DrawToolSettings&) = delete;

    // The process-wide settings over the application's QSettings store.
    static DrawToolSettings& instance();

    static constexpr const char* hideChromeKey = "drawToolHideChromeWhileDrawing";
    static constexpr const char* panelOffsetXKey = "drawToolPanelOffsetX";
    static constexpr const char* panelOffsetYKey = "drawToolPanelOffsetY";

    Setting<double> brushSize{24};
    Setting<double> brushSmoothing{75};
    Setting<double> stabilize{0.4};
    Setting<bool> showLeash{true};
    Setting<bool> showRawPath{false};
    Setting<bool> usePressure{true};
    Setting<bool> useVelocity{true};
    Setting<bool> hideChromeWhileDrawing{true};
    Setting<bool> addToSelected{true};
    Setting<double> minWidth{0.06};
    Setting<int> brushNib{0};
    Setting<uint32_t> brushColor{0xFF747474};
    Setting<uint32_t> pencilColor{0xFF747474};
    Setting<uint32_t> bucketColor{0xFF747474};
    Setting<double> pencilThickness{4};
    Setting<double> pencilSmoothing{75};
    Setting<double> eraserSize{32};
    Setting<int> eraserNib{0};
    Setting<double> eraserSmoothing{75};
    Setting<double> eraserSimplify{30};
    Setting<double> cornerAngle{30};
    Setting<double> bendFalloff{25};
    Setting<bool> smoothJoins{true};
    Setting<bool> showPoints{true};
    Setting<bool> showCurvatureComb{false};
    Setting<double> combScale{2000};
    Setting<bool> combPeek{false};
    Setting<bool> combOutline{true};

    // cos(cornerAngle in degrees).
    double cornerCosineThreshold() const;

    // The stored panel position; none unless both coordinates are stored.
    std::optional<native::Vec2D> panelOffset() const;
    // Holds the position and saves it 250 ms after the last move.
    void setPanelOffset(const native::Vec2D& offset);

private:
    void savePanelOffset();

    KeyValueStore* store_;
    std::optional<native::Vec2D> heldOffset_;
    utilities::DebounceCallback save_;
    utilities::Subscription hideChromeListener_;
};

// The corner test of the spine zones (bend and brush tools): never looser
// than one radian, whatever the corner-angle setting.
struct SpineZone {
    static double cornerCosineThreshold(const DrawToolSettings& settings = DrawToolSettings::instance());
};

}  // namespace kavo::editor
