#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/store/core.hpp"
#include "kavo_core/generated/skin_base.hpp"
#include "kavo_core/generated/tendon_base.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

class SkeletalComponent;
class Skinnable;
class Tendon;

// Binds the vertices of its parent skinnable to bones through its tendon
// children. Each update turns the bones' world transforms into one bone
// transform per tendon (world times inverse bind), packed six floats a slot
// after an identity slot 0, which the weighted vertices blend.
class Skin : public SkinBase {
public:
    // Binds the bone to the skinnable, making its skin first when it has
    // none. Null when the bone is already bound there. No journal entry of its own.
    static std::shared_ptr<Tendon> bind(SkeletalComponent& bone, Skinnable& skinnable);
    // Removes the tendon, moving its weight shares to the vertices' other
    // influences and renumbering the later tendons.
    static void unbind(Tendon& tendon);
    // The sign of a·d − b·c, 0 within a relative tolerance.
    static int orientation(double a, double b, double c, double d);

    // The skinnable's world transform at bind time.
    const native::Mat2D& bindTransform() const { return bindTransform_; }
    // In child order once validated; a tendon's index is its place here.
    const std::vector<Tendon*>& tendons() const { return tendons_; }
    const std::vector<float>& boneTransforms() const { return boneTransforms_; }
    int indexOfTendonForBone(const Component& bone) const;
    Skinnable* skinnable() const;
    // Deforms every weighted vertex of the skinnable.
    void deform(Skinnable& skinnable) const;
    // 1 when every bone transform keeps orientation, -1 when every one mirrors, else 0.
    int windingSign() const;

    void update(int64_t dirt) override;
    void onDirty(int64_t dirt) override;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void onAddedDirty() override;
    void onAdded() override;
    void onRemoved() override;
    bool validate() override;
    void buildDependencies() override;
    void detachLinks() override;

protected:
    void xxChanged(double, double to) override { bindTransform_[0] = static_cast<float>(to); }
    void xyChanged(double, double to) override { bindTransform_[1] = static_cast<float>(to); }
    void yxChanged(double, double to) override { bindTransform_[2] = static_cast<float>(to); }
    void yyChanged(double, double to) override { bindTransform_[3] = static_cast<float>(to); }
    void txChanged(double, double to) override { bindTransform_[4] = static_cast<float>(to); }
    void tyChanged(double, double to) override { bindTransform_[5] = static_cast<float>(to); }

private:
    void queueTendonValidation();
    void validateTendons();

    native::Mat2D bindTransform_;
    std::vector<Tendon*> tendons_;
    std::vector<float> boneTransforms_;
    std::shared_ptr<const std::function<void()>> validateTendonsCallback_;
};

// One bone bound to a skin, with the bone's world transform at bind time.
class Tendon : public TendonBase {
public:
    SkeletalComponent* bone() const;
    const native::Mat2D& bindTransform() const { return bindTransform_; }
    // Cached until the bind transform changes; the identity when singular.
    const native::Mat2D& inverseBind();
    // Held in memory only: the weight tools leave locked tendons alone.
    bool isLocked() const { return locked_; }
    void setLocked(bool value) { locked_ = value; }
    // The bone's name (its default name when empty).
    std::string tendonName() const;
    void setTendonName(const std::string& value);

    void onAddedDirty() override;
    bool validate() override;
    void onRemoved() override;
    void detachLinks() override;

protected:
    void xxChanged(double, double to) override { setBindElement(0, to); }
    void xyChanged(double, double to) override { setBindElement(1, to); }
    void yxChanged(double, double to) override { setBindElement(2, to); }
    void yyChanged(double, double to) override { setBindElement(3, to); }
    void txChanged(double, double to) override { setBindElement(4, to); }
    void tyChanged(double, double to) override { setBindElement(5, to); }

private:
    void setBindElement(int element, double value);
    void releaseBone();

    native::Mat2D bindTransform_;
    std::optional<native::Mat2D> inverseBind_;
    std::weak_ptr<Component> bone_;
    core::RemovedCallbackRef boneRemoved_;
    bool locked_ = false;
};

}  // namespace kavo::model
