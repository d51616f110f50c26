// The vertex side of skinning: weight children, their views and deformation.
#include <algorithm>

#include "kavo_core/bones/skinnable.hpp"
#include "kavo_core/bones/cubic_weight.hpp"
#include "kavo_core/bones/weight.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/cubic_vertex.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/vertex.hpp"

namespace kavo::model {

namespace {

template <class W>
void appendNewWeight(Vertex& vertex) {
    KavoFile* file = vertex.document();
    if (file == nullptr) return;
    auto weight = std::make_shared<W>();
    weight->setParentId(vertex.id());
    file->addObject(weight);
    vertex.appendChild(*weight);
}

// The weight as a cubic weight, without a cast walk on the deformation path.
CubicWeight* cubicWeightOf(Weight* weight) {
    return weight != nullptr && weight->coreType() == CubicWeight::typeKey ? static_cast<CubicWeight*>(weight)
                                                                           : nullptr;
}

}  // namespace

Weight* Vertex::weight() const { return weight_.expired() ? nullptr : weightPointer_; }

void Vertex::initWeight() { appendNewWeight<Weight>(*this); }

std::vector<std::unique_ptr<WeightedVertex>> Vertex::makeWeightHelpers() {
    std::vector<std::unique_ptr<WeightedVertex>> helpers;
    helpers.push_back(std::make_unique<TranslationWeight>(*this));
    return helpers;
}

bool Vertex::validateWeight(int tendonCount) {
    if (tendonCount <= 0) return false;
    if (weight() == nullptr) {
        initWeight();
        return false;
    }
    bool valid = true;
    for (const auto& helper : makeWeightHelpers()) {
        std::vector<int> outOfRange;
        for (int lane = 0; lane < 4; ++lane) {
            const int number = helper->getTendon(lane);
            if (number != 0 && number - 1 >= tendonCount) outOfRange.push_back(number - 1);
        }
        if (!outOfRange.empty()) valid = false;
        for (int index : outOfRange) helper->setWeight(index, tendonCount, 0);
    }
    return valid;
}

void Vertex::deform(const native::Mat2D& world, const std::vector<float>& boneTransforms) {
    Weight* own = weight();
    if (own == nullptr) return;
    Weight::deform(static_cast<uint32_t>(own->indices()), static_cast<uint32_t>(own->values()), world, boneTransforms,
                   own->deformedTranslation(), x(), y());
}

void Vertex::childAdded(Component& child) {
    VertexBase::childAdded(child);
    if (auto* added = dynamic_cast<Weight*>(&child)) {
        weight_ = std::static_pointer_cast<Component>(child.shared_from_this());
        weightPointer_ = added;
    }
}

void Vertex::childRemoved(Component& child) {
    VertexBase::childRemoved(child);
    if (weightPointer_ == &child) {
        weight_.reset();
        weightPointer_ = nullptr;
    }
}

void Vertex::detachLinks() {
    weight_.reset();
    weightPointer_ = nullptr;
    VertexBase::detachLinks();
}

// ---- Path and cubic vertices ----

bool PathVertex::deformPaused() const {
    const auto* skinnable = dynamic_cast<const Skinnable*>(parent());
    return skinnable != nullptr && skinnable->disableDeform();
}

native::Vec2D PathVertex::renderTranslation() const {
    const Weight* own = weight();
    return own != nullptr && !deformPaused() ? own->deformedTranslation() : translation();
}

native::Vec2D CubicVertex::renderIn() const {
    const CubicWeight* own = cubicWeightOf(weight());
    return own != nullptr && !deformPaused() ? own->deformedIn() : inPoint();
}

native::Vec2D CubicVertex::renderOut() const {
    const CubicWeight* own = cubicWeightOf(weight());
    return own != nullptr && !deformPaused() ? own->deformedOut() : outPoint();
}

void CubicVertex::initWeight() { appendNewWeight<CubicWeight>(*this); }

std::vector<std::unique_ptr<WeightedVertex>> CubicVertex::makeWeightHelpers() {
    auto helpers = PathVertex::makeWeightHelpers();
    helpers.push_back(std::make_unique<ControlPointWeight>(*this, ControlPointWeight::Point::in));
    helpers.push_back(std::make_unique<ControlPointWeight>(*this, ControlPointWeight::Point::out));
    return helpers;
}

void CubicVertex::deform(const native::Mat2D& world, const std::vector<float>& boneTransforms) {
    PathVertex::deform(world, boneTransforms);
    CubicWeight* own = cubicWeightOf(weight());
    if (own == nullptr) return;
    const native::Vec2D out = outPoint();
    Weight::deform(static_cast<uint32_t>(own->outIndices()), static_cast<uint32_t>(own->outValues()), world,
                   boneTransforms, own->deformedOut(), out.x, out.y);
    const native::Vec2D in = inPoint();
    Weight::deform(static_cast<uint32_t>(own->inIndices()), static_cast<uint32_t>(own->inValues()), world,
                   boneTransforms, own->deformedIn(), in.x, in.y);
}

}  // namespace kavo::model
