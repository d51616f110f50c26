#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

class Component;
class Skin;
class Vertex;

// What lets an object's vertices be bound to bones: its skin, its vertices'
// weights, and the editor's paused deformation. While any object's
// deformation is paused, the bones its skin binds are shown at their bind
// poses; that state is process-wide, shared by every open document, and
// keeps its own copies of the poses. UI thread only.
class Skinnable {
public:
    Skinnable();
    virtual ~Skinnable();
    Skinnable(const Skinnable&) = delete;
    Skinnable& operator=(const Skinnable&) = delete;

    // ---- What the host object supplies ----
    virtual Component& skinnableComponent() = 0;
    virtual size_t skinVertexCount() const = 0;
    virtual Vertex* skinVertex(size_t index) const = 0;
    virtual const native::Mat2D& skinnableWorldTransform() const = 0;
    // The binding to the skin changed (skin, tendons, weights).
    virtual void bindingChanged() = 0;
    // The inputs of the deformation changed.
    virtual void markSkinDirty() = 0;

    Skin* skin() const;
    utilities::ChangeNotifier& skinChanged() { return skinChanged_.get(); }
    void addSkin(Skin& skin);
    // Ignored for any skin but the current one.
    void removeSkin(Skin& skin);

    void initWeights();
    void clearWeights();
    // Repairs the weights against the skin's tendon count (none left: removes them).
    void validateWeights();
    void changeTendonIndex(int from, int to);
    void internalTendonsChanged();

    bool disableDeform() const { return disableDeform_; }
    void setDisableDeform(bool value);
    // Leaves the paused set (removal from the document); rebuilds the shown
    // poses when it was there.
    void unregisterPausedDeform();

    // The pose the bone is shown at while deformation is paused, if any.
    static std::optional<native::Mat2D> displayedBindPoseFor(const Component& bone);
    static bool hasDisplayedBindPoses();

protected:
    virtual void disableDeformChanged() {}
    // The document is going away: leave the process-wide state without
    // touching any of its objects.
    void forgetPausedDeform();

private:
    std::weak_ptr<Component> skin_;
    bool disableDeform_ = false;
    LazyNotifier skinChanged_;
};

}  // namespace kavo::model
