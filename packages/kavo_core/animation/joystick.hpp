#pragma once

#include <memory>
#include <vector>

#include "kavo_core/generated/joystick_base.hpp"

namespace kavo::model {

class KavoFile;
class LinearAnimation;
class LinearAnimationInstance;

// Turns a two-dimensional control value into the playback position of up to
// two timelines: -1 is a timeline's start, 1 its end.
class Joystick : public JoystickBase {
public:
    static constexpr int64_t invertXFlag = 1;
    static constexpr int64_t invertYFlag = 2;
    static constexpr int64_t worldSpaceFlag = 4;

    Joystick();
    ~Joystick() override;

    LinearAnimation* xAnimation() const { return xAxis_.animation.lock().get(); }
    LinearAnimation* yAnimation() const { return yAxis_.animation.lock().get(); }
    void setXAnimation(LinearAnimation* animation);
    void setYAnimation(LinearAnimation* animation);
    Component* handleSource() const { return handleSource_.lock().get(); }
    void setHandleSource(Component* component);

    bool invertX() const { return (joystickFlags() & invertXFlag) != 0; }
    bool invertY() const { return (joystickFlags() & invertYFlag) != 0; }
    bool inWorldSpace() const {
        return (joystickFlags() & worldSpaceFlag) != 0 || handleSource() != nullptr;
    }
    bool isSliderX() const { return xAnimation() != nullptr && yAnimation() == nullptr; }
    bool isSliderY() const { return yAnimation() != nullptr && xAnimation() == nullptr; }
    double stageWidth() const { return isSliderY() ? 0 : width(); }
    double stageHeight() const { return isSliderX() ? 0 : height(); }
    const std::vector<Joystick*>& dependentJoysticks() const { return dependentJoysticks_; }
    std::string defaultName() const override { return "Joystick"; }

    // Gives the joysticks their application order: a joystick whose
    // timelines key another (or what its handle depends on) goes first.
    // Joysticks in a cycle keep their previous order.
    static void orderJoysticks(const std::vector<Joystick*>& joysticks);
    // Scrubs both axes' timelines to the current values.
    void apply(KavoFile& file);

    void onAddedDirty() override;
    void onRemoved() override;
    void buildDependencies() override;

protected:
    void xIdChanged(const core::Id& from, const core::Id& to) override;
    void yIdChanged(const core::Id& from, const core::Id& to) override;
    void handleSourceIdChanged(const core::Id& from, const core::Id& to) override;

private:
    struct Axis {
        std::weak_ptr<LinearAnimation> animation;
        core::RemovedCallbackRef onRemoved;
        std::unique_ptr<LinearAnimationInstance> instance;
    };
    void setAxisAnimation(Axis& axis, LinearAnimation* animation, bool isX);
    void applyAxis(KavoFile& file, Axis& axis, double value, bool inverted);
    LinearAnimation* resolveAnimation(const core::Id& id) const;
    Component* resolveComponent(const core::Id& id) const;
    bool keysAny(const std::vector<Component*>& watched) const;

    Axis xAxis_;
    Axis yAxis_;
    std::weak_ptr<Component> handleSource_;
    core::RemovedCallbackRef onHandleRemoved_;
    std::vector<Joystick*> dependentJoysticks_;
};

}  // namespace kavo::model
