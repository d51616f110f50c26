#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kavo_core/generated/feather_base.hpp"

namespace kavo::native {
class Mat2D;
class RenderPaint;
class RenderPath;
}  // namespace kavo::native

namespace kavo::model {

class ShapePaint;

// Softens the edge of its parent paint. An inner feather (fills only) draws
// a padded box with the shape cut out of it, clipped to the shape, so the
// softness lands along the inside of the edge.
class Feather : public FeatherBase {
public:
    Feather();
    ~Feather() override;

    ShapePaint* shapePaint() const;
    native::RenderPaint* renderPaint() const;
    // Space value 0 is world space; anything else reads as local.
    bool isWorldSpace() const { return spaceValue() == 0; }
    bool isInner() const;
    native::RenderPath* innerPath() const { return innerPath_.get(); }
    bool rebuildFromEffectPath() const { return rebuildFromEffectPath_; }
    void markEffectPathDirty() { rebuildFromEffectPath_ = true; }
    void rebuildInnerPath(native::RenderPath& sourcePath, const native::Mat2D& worldTransform, bool worldSpace);

    void buildDependencies() override;
    void update(int64_t dirt) override;
    void onRemoved() override;
    // The string key the timeline labels a keyed property with.
    static std::optional<std::string> timelinePropertyUIKey(core::PropertyKey key);

protected:
    void spaceValueChanged(int64_t from, int64_t to) override;
    void strengthChanged(double from, double to) override;
    void offsetXChanged(double from, double to) override;
    void offsetYChanged(double from, double to) override;
    void innerChanged(bool from, bool to) override;
    void isEnabledChanged(bool from, bool to) override;

private:
    void bakedSettingChanged();

    std::unique_ptr<native::RenderPath> innerPath_;
    bool rebuildFromEffectPath_ = true;
};

}  // namespace kavo::model
