#include "kavo_core/bones/skin.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/skinnable.hpp"
#include "kavo_core/bones/weight.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/vertex.hpp"

namespace kavo::model {

namespace {

// Writes a matrix into the six bind properties (skin or tendon).
template <class T>
void setBindProperties(T& object, const native::Mat2D& m) {
    object.setXx(m[0]);
    object.setXy(m[1]);
    object.setYx(m[2]);
    object.setYy(m[3]);
    object.setTx(m[4]);
    object.setTy(m[5]);
}

// The stored matrix properties in element order xx, xy, yx, yy, tx, ty.
template <class T>
native::Mat2D storedBindMatrix(const T& object) {
    native::Mat2D m;
    m[0] = static_cast<float>(object.xx());
    m[1] = static_cast<float>(object.xy());
    m[2] = static_cast<float>(object.yx());
    m[3] = static_cast<float>(object.yy());
    m[4] = static_cast<float>(object.tx());
    m[5] = static_cast<float>(object.ty());
    return m;
}

}  // namespace

// ---- Skin ----

std::shared_ptr<Tendon> Skin::bind(SkeletalComponent& bone, Skinnable& skinnable) {
    KavoFile* file = bone.document();
    auto* host = dynamic_cast<ContainerComponent*>(&skinnable.skinnableComponent());
    if (file == nullptr || host == nullptr) return nullptr;
    Skin* skin = nullptr;
    for (Component* child : host->children()) {
        if ((skin = dynamic_cast<Skin*>(child)) != nullptr) break;
    }
    if (skin == nullptr) {
        auto made = std::make_shared<Skin>();
        made->setParentId(host->id());
        file->addObject(made);
        host->appendChild(*made);
        skinnable.initWeights();
        setBindProperties(*made, skinnable.skinnableWorldTransform());
        skin = made.get();
    } else if (skin->indexOfTendonForBone(bone) >= 0) {
        return nullptr;
    }
    auto tendon = std::make_shared<Tendon>();
    tendon->setBoneId(bone.id());
    setBindProperties(*tendon, bone.worldTransform());
    tendon->setParentId(skin->id());
    file->addObject(tendon);
    skin->appendChild(*tendon);
    return tendon;
}

void Skin::unbind(Tendon& tendon) {
    auto* skin = dynamic_cast<Skin*>(tendon.parent());
    Skinnable* skinnable = skin != nullptr ? skin->skinnable() : nullptr;
    KavoFile* file = tendon.document();
    if (skinnable == nullptr || file == nullptr) return;
    auto held = tendon.shared_from_this();
    const std::vector<Tendon*> old = skin->tendons_;
    std::vector<Tendon*> remaining = old;
    std::erase(remaining, &tendon);
    const auto at = std::find(old.begin(), old.end(), &tendon);
    if (at != old.end()) {
        const int removed = static_cast<int>(at - old.begin());
        const int count = static_cast<int>(old.size());
        for (size_t i = 0; i < skinnable->skinVertexCount(); ++i) {
            Vertex* vertex = skinnable->skinVertex(i);
            if (vertex == nullptr) continue;
            for (const auto& helper : vertex->makeWeightHelpers()) helper->setWeight(removed, count, 0);
        }
    }
    for (size_t i = 0; i < remaining.size(); ++i) {
        const auto j = static_cast<size_t>(std::find(old.begin(), old.end(), remaining[i]) - old.begin());
        if (j != i) skinnable->changeTendonIndex(static_cast<int>(j), static_cast<int>(i));
    }
    file->removeObject(tendon);
}

int Skin::orientation(double a, double b, double c, double d) {
    const double ad = a * d;
    const double bc = b * c;
    const double det = ad - bc;
    if (std::isnan(det)) return 1;
    if (std::abs(det) > (std::abs(ad) + std::abs(bc)) * 0.000001) return det > 0 ? 1 : -1;
    return 0;
}

int Skin::indexOfTendonForBone(const Component& bone) const {
    for (size_t i = 0; i < tendons_.size(); ++i) {
        if (tendons_[i]->bone() == &bone) return static_cast<int>(i);
    }
    return -1;
}

Skinnable* Skin::skinnable() const { return dynamic_cast<Skinnable*>(parent()); }

void Skin::deform(Skinnable& skinnable) const {
    for (size_t i = 0; i < skinnable.skinVertexCount(); ++i) {
        Vertex* vertex = skinnable.skinVertex(i);
        if (vertex != nullptr && vertex->weight() != nullptr) vertex->deform(bindTransform_, boneTransforms_);
    }
}

int Skin::windingSign() const {
    bool positive = false;
    bool negative = false;
    for (size_t k = 1; 6 * k + 6 <= boneTransforms_.size(); ++k) {
        const float* m = boneTransforms_.data() + 6 * k;
        const int s = orientation(m[0], m[1], m[2], m[3]);
        if (s > 0) positive = true;
        if (s < 0) negative = true;
    }
    if (positive == negative) return 0;
    return negative ? -1 : 1;
}

void Skin::update(int64_t) {
    const size_t size = 6 * (tendons_.size() + 1);
    if (boneTransforms_.size() != size) {
        boneTransforms_.assign(size, 0.0f);
        boneTransforms_[0] = 1;
        boneTransforms_[3] = 1;
    }
    size_t slot = 1;
    for (Tendon* tendon : tendons_) {
        float* out = boneTransforms_.data() + 6 * slot++;
        SkeletalComponent* bone = tendon->bone();
        if (bone == nullptr) continue;
        const auto shown = Skinnable::displayedBindPoseFor(*bone);
        native::Mat2D m;
        native::Mat2D::multiply(m, shown ? *shown : bone->worldTransform(), tendon->inverseBind());
        for (int e = 0; e < 6; ++e) out[e] = static_cast<float>(m[e]);
    }
}

void Skin::onDirty(int64_t dirt) {
    SkinBase::onDirty(dirt);
    if (Skinnable* owner = skinnable()) owner->markSkinDirty();
}

void Skin::childAdded(Component& child) {
    SkinBase::childAdded(child);
    if (child.coreType() != Tendon::typeKey) return;
    auto* tendon = static_cast<Tendon*>(&child);
    if (std::find(tendons_.begin(), tendons_.end(), tendon) == tendons_.end()) tendons_.push_back(tendon);
    addDirt(ComponentDirt::worldTransform);
    markRebuildDependencies();
    if (Skinnable* owner = skinnable()) {
        owner->skinnableComponent().markRebuildDependencies();
        owner->internalTendonsChanged();
        queueTendonValidation();
    }
}

void Skin::childRemoved(Component& child) {
    SkinBase::childRemoved(child);
    if (child.coreType() != Tendon::typeKey) return;
    // Removing itself below may drop the document's hold on this skin.
    auto self = shared_from_this();
    std::erase(tendons_, static_cast<Tendon*>(&child));
    if (!tendons_.empty()) {
        addDirt(ComponentDirt::worldTransform);
        markRebuildDependencies();
    } else if (KavoFile* file = document(); file != nullptr && !file->isApplyingJournalEntry()) {
        // Undo, redo and received changes carry the skin's removal themselves.
        file->removeObject(*this);
    }
    if (auto* container = parent()) container->markRebuildDependencies();
    if (Skinnable* owner = skinnable()) owner->internalTendonsChanged();
    queueTendonValidation();
}

void Skin::queueTendonValidation() {
    KavoFile* file = document();
    if (file == nullptr) return;
    if (!validateTendonsCallback_) {
        std::weak_ptr<core::Core> weak = weak_from_this();
        validateTendonsCallback_ = std::make_shared<const std::function<void()>>([weak] {
            auto held = weak.lock();
            core::CoreContext* context = held ? held->nullableContext() : nullptr;
            if (context == nullptr || !context->isHolding(*held)) return;
            static_cast<Skin*>(held.get())->validateTendons();
        });
    }
    file->dirty(validateTendonsCallback_);
}

void Skin::validateTendons() {
    std::stable_sort(tendons_.begin(), tendons_.end(),
                     [](const Tendon* a, const Tendon* b) { return a->childOrder() < b->childOrder(); });
    if (Skinnable* owner = skinnable()) owner->validateWeights();
}

void Skin::onAddedDirty() {
    SkinBase::onAddedDirty();
    if (Skinnable* owner = skinnable()) {
        owner->addSkin(*this);
        owner->skinnableComponent().markRebuildDependencies();
    }
    bindTransform_ = storedBindMatrix(*this);
}

void Skin::onAdded() {
    SkinBase::onAdded();
    validateTendons();
}

void Skin::onRemoved() {
    if (Skinnable* owner = skinnable()) {
        owner->removeSkin(*this);
        owner->skinnableComponent().markRebuildDependencies();
    }
    SkinBase::onRemoved();
}

bool Skin::validate() { return skinnable() != nullptr && SkinBase::validate(); }

void Skin::buildDependencies() {
    for (Tendon* tendon : tendons_) {
        SkeletalComponent* bone = tendon->bone();
        if (bone == nullptr) continue;
        bone->addDependent(*this);
        // After the chains' constraints too, which move the bone.
        if (auto* asBone = dynamic_cast<Bone*>(bone)) {
            for (Component* constraint : asBone->peerConstraints()) {
                if (auto* owner = dynamic_cast<TransformComponent*>(constraint->parent())) owner->addDependent(*this);
            }
        }
    }
}

void Skin::detachLinks() {
    tendons_.clear();
    SkinBase::detachLinks();
}

// ---- Tendon ----

SkeletalComponent* Tendon::bone() const { return static_cast<SkeletalComponent*>(bone_.lock().get()); }

const native::Mat2D& Tendon::inverseBind() {
    if (!inverseBind_) {
        native::Mat2D inverse;
        if (!native::Mat2D::invert(inverse, bindTransform_)) inverse = native::Mat2D();
        inverseBind_ = inverse;
    }
    return *inverseBind_;
}

void Tendon::setBindElement(int element, double value) {
    bindTransform_[element] = static_cast<float>(value);
    inverseBind_.reset();
}

std::string Tendon::tendonName() const {
    SkeletalComponent* owner = bone();
    if (owner == nullptr) return "Tendon with no bone";
    return owner->name().empty() ? owner->defaultName() : owner->name();
}

void Tendon::setTendonName(const std::string& value) {
    if (SkeletalComponent* owner = bone()) owner->setName(value);
}

void Tendon::onAddedDirty() {
    TendonBase::onAddedDirty();
    releaseBone();
    auto resolved = context().resolve<SkeletalComponent>(boneId());
    if (resolved) {
        bone_ = std::static_pointer_cast<Component>(resolved);
        std::weak_ptr<core::Core> weak = weak_from_this();
        boneRemoved_ = core::makeRemovedCallback([weak] {
            auto held = weak.lock();
            core::CoreContext* context = held ? held->nullableContext() : nullptr;
            // Undo, redo and received changes already carry the re-weighting,
            // the renumbering and the tendon's removal: doing them again
            // would corrupt the weights and set peers apart.
            if (context == nullptr || context->isApplyingJournalEntry() || !context->isHolding(*held)) return;
            Skin::unbind(static_cast<Tendon&>(*held));
        });
        resolved->whenRemoved(boneRemoved_);
    }
    bindTransform_ = storedBindMatrix(*this);
    inverseBind_.reset();
}

bool Tendon::validate() { return bone() != nullptr && TendonBase::validate(); }

void Tendon::releaseBone() {
    if (auto owner = bone_.lock(); owner && boneRemoved_) owner->cancelWhenRemoved(boneRemoved_);
    bone_.reset();
    boneRemoved_.reset();
}

void Tendon::onRemoved() {
    releaseBone();
    TendonBase::onRemoved();
}

void Tendon::detachLinks() {
    releaseBone();
    TendonBase::detachLinks();
}

}  // namespace kavo::model
