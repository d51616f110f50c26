#include "kavo_core/bones/skinnable.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/skin.hpp"
#include "kavo_core/bones/weight.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/vertex.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

namespace {

// Objects whose deformation is paused, in the order they paused, and the
// poses their skins' bones are shown at. Poses are copies and bones are held
// weakly: a tendon or a document may go while a shape is paused.
struct PausedSkinnable {
    Skinnable* skinnable;
    std::weak_ptr<core::Core> alive;
};
struct ShownBindPose {
    std::weak_ptr<core::Core> bone;
    native::Mat2D pose;
};
struct PausedDeformState {
    std::vector<PausedSkinnable> paused;
    std::unordered_map<const Component*, ShownBindPose> poses;
};

PausedDeformState& pausedDeformState() {
    // Never destroyed: shapes held in statics leave it at exit.
    static auto* state = new PausedDeformState();
    return *state;
}

bool removePausedSkinnable(Skinnable& skinnable) {
    auto& paused = pausedDeformState().paused;
    auto it = std::find_if(paused.begin(), paused.end(),
                           [&](const PausedSkinnable& entry) { return entry.skinnable == &skinnable; });
    if (it == paused.end()) return false;
    paused.erase(it);
    return true;
}

// Rebuilds the shown poses; with `notify`, skins using a changed bone
// re-deform and the bones redraw.
void rebuildShownBindPoses(bool notify) {
    auto& state = pausedDeformState();
    std::vector<std::shared_ptr<Component>> changed;
    for (const auto& [key, shown] : state.poses) {
        if (auto bone = shown.bone.lock()) changed.push_back(std::static_pointer_cast<Component>(bone));
    }
    state.poses.clear();
    std::unordered_set<const Component*> conflicted;
    std::erase_if(state.paused, [](const PausedSkinnable& entry) { return entry.alive.expired(); });
    for (const PausedSkinnable& entry : state.paused) {
        Skin* skin = entry.skinnable->skin();
        if (skin == nullptr) continue;
        for (Tendon* tendon : skin->tendons()) {
            Component* bone = tendon->bone();
            if (bone == nullptr || conflicted.contains(bone)) continue;
            auto found = state.poses.find(bone);
            if (found == state.poses.end()) {
                state.poses.emplace(bone, ShownBindPose{bone->weak_from_this(), tendon->bindTransform()});
                changed.push_back(std::static_pointer_cast<Component>(bone->shared_from_this()));
            } else if (!native::Mat2D::areEqual(found->second.pose, tendon->bindTransform())) {
                state.poses.erase(found);
                conflicted.insert(bone);
            }
        }
    }
    if (!notify || changed.empty()) return;
    std::unordered_set<const Component*> changedSet;
    std::vector<KavoFile*> documents;
    for (const auto& bone : changed) {
        changedSet.insert(bone.get());
        KavoFile* file = bone->document();
        if (file != nullptr && std::find(documents.begin(), documents.end(), file) == documents.end()) {
            documents.push_back(file);
        }
    }
    for (KavoFile* file : documents) {
        for (const auto& skin : file->objectsOfType<Skin>()) {
            const auto& tendons = skin->tendons();
            const bool uses = std::any_of(tendons.begin(), tendons.end(), [&](Tendon* tendon) {
                return changedSet.contains(static_cast<const Component*>(tendon->bone()));
            });
            if (uses && (skin->dirt() & ComponentDirt::path) == 0) skin->addDirt(ComponentDirt::path);
        }
    }
    std::unordered_set<const Component*> told;
    for (const auto& bone : changed) {
        if (!told.insert(bone.get()).second) continue;
        if (auto* asBone = dynamic_cast<Bone*>(bone.get())) asBone->markBoneBoundsChanged();
    }
}

}  // namespace

Skinnable::Skinnable() = default;

Skinnable::~Skinnable() {
    if (removePausedSkinnable(*this)) rebuildShownBindPoses(false);
}

Skin* Skinnable::skin() const { return static_cast<Skin*>(skin_.lock().get()); }

void Skinnable::addSkin(Skin& skin) {
    skin_ = std::static_pointer_cast<Component>(skin.shared_from_this());
    bindingChanged();
    skinChanged_.notify();
    markSkinDirty();
}

void Skinnable::removeSkin(Skin& skin) {
    if (this->skin() != &skin) return;
    skin_.reset();
    clearWeights();
    bindingChanged();
    skinChanged_.notify();
    markSkinDirty();
}

void Skinnable::initWeights() {
    for (size_t i = 0; i < skinVertexCount(); ++i) {
        if (Vertex* vertex = skinVertex(i)) vertex->initWeight();
    }
}

void Skinnable::clearWeights() {
    KavoFile* file = skinnableComponent().document();
    // Undo, redo and received changes carry the weights' removal themselves.
    if (file == nullptr || file->isApplyingJournalEntry()) return;
    std::vector<std::shared_ptr<Component>> weights;
    for (size_t i = 0; i < skinVertexCount(); ++i) {
        Vertex* vertex = skinVertex(i);
        if (vertex == nullptr || vertex->weight() == nullptr) continue;
        weights.push_back(std::static_pointer_cast<Component>(vertex->weight()->shared_from_this()));
    }
    for (const auto& weight : weights) file->removeObject(*weight);
}

void Skinnable::validateWeights() {
    Skin* current = skin();
    KavoFile* file = skinnableComponent().document();
    if (current == nullptr || file == nullptr) return;
    bool changed = false;
    file->batchSyncSkipClean([&] {
        const int n = static_cast<int>(current->tendons().size());
        for (size_t i = 0; i < skinVertexCount(); ++i) {
            Vertex* vertex = skinVertex(i);
            if (vertex == nullptr) continue;
            if (n > 0) {
                if (!vertex->validateWeight(n)) changed = true;
            } else if (Weight* weight = vertex->weight()) {
                file->removeObject(*weight);
            }
        }
    });
    if (changed) current->addDirt(ComponentDirt::path);
}

void Skinnable::changeTendonIndex(int from, int to) {
    for (size_t i = 0; i < skinVertexCount(); ++i) {
        Vertex* vertex = skinVertex(i);
        if (vertex == nullptr) continue;
        for (const auto& helper : vertex->makeWeightHelpers()) helper->changeTendonIndex(from, to);
    }
}

void Skinnable::internalTendonsChanged() {
    bindingChanged();
    skinChanged_.notify();
}

void Skinnable::setDisableDeform(bool value) {
    if (disableDeform_ == value) return;
    disableDeform_ = value;
    markSkinDirty();
    disableDeformChanged();
    if (value) {
        pausedDeformState().paused.push_back({this, skinnableComponent().weak_from_this()});
    } else {
        removePausedSkinnable(*this);
    }
    rebuildShownBindPoses(true);
}

void Skinnable::unregisterPausedDeform() {
    if (removePausedSkinnable(*this)) rebuildShownBindPoses(true);
}

void Skinnable::forgetPausedDeform() {
    // The bones of a closing document's paused shapes are that document's
    // own: no other document's skins need telling.
    if (removePausedSkinnable(*this)) rebuildShownBindPoses(false);
}

std::optional<native::Mat2D> Skinnable::displayedBindPoseFor(const Component& bone) {
    const auto& poses = pausedDeformState().poses;
    if (poses.empty()) return std::nullopt;
    auto found = poses.find(&bone);
    if (found == poses.end() || found->second.bone.lock().get() != &bone) return std::nullopt;
    return found->second.pose;
}

bool Skinnable::hasDisplayedBindPoses() { return !pausedDeformState().poses.empty(); }

}  // namespace kavo::model
