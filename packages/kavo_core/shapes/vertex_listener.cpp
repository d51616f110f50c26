#include "kavo_core/shapes/vertex_listener.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "kavo_core/shapes/cubic_vertices.hpp"

namespace kavo::model {

namespace {

constexpr uint16_t vertexXKey = 24;
constexpr uint16_t vertexYKey = 25;
constexpr uint16_t inRotationKey = 84;
constexpr uint16_t inDistanceKey = 85;
constexpr uint16_t outRotationKey = 86;
constexpr uint16_t outDistanceKey = 87;
constexpr double degreesToRadians = std::numbers::pi / 180;

void writeVertexDouble(CubicDetachedVertex& vertex, uint16_t key, double value) {
    switch (key) {
        case vertexXKey:
            vertex.setX(value);
            break;
        case vertexYKey:
            vertex.setY(value);
            break;
        case inRotationKey:
            vertex.setInRotation(value);
            break;
        case inDistanceKey:
            vertex.setInDistance(value);
            break;
        case outRotationKey:
            vertex.setOutRotation(value);
            break;
        case outDistanceKey:
            vertex.setOutDistance(value);
            break;
        default:
            break;
    }
}

// One number written, scaled, under one or several keys.
class VertexNumberListener final : public VertexPropertyListener {
public:
    VertexNumberListener(VertexListener& owner, VertexNumberValue& value, std::vector<uint16_t> keys, double factor)
        : VertexPropertyListener(owner), value_(value), keys_(std::move(keys)), factor_(factor) {}
    void writeValue() override {
        const double v = value_.number() * factor_;
        for (uint16_t key : keys_) {
            writeVertexDouble(owner_.vertex(), key, v);
        }
    }

private:
    VertexNumberValue& value_;
    std::vector<uint16_t> keys_;
    double factor_;
};

// A handle point from two numbers; a missing one reads as 0.
class VertexPointListener final : public VertexPropertyListener {
public:
    VertexPointListener(VertexListener& owner, VertexNumberValue* x, VertexNumberValue* y, uint16_t distanceKey,
                        uint16_t rotationKey)
        : VertexPropertyListener(owner), x_(x), y_(y), distanceKey_(distanceKey), rotationKey_(rotationKey) {}
    void writeValue() override {
        const double x = x_ != nullptr ? x_->number() : 0;
        const double y = y_ != nullptr ? y_->number() : 0;
        writeVertexDouble(owner_.vertex(), distanceKey_, std::sqrt(x * x + y * y));
        writeVertexDouble(owner_.vertex(), rotationKey_, std::atan2(y, x));
    }

private:
    VertexNumberValue* x_;
    VertexNumberValue* y_;
    uint16_t distanceKey_;
    uint16_t rotationKey_;
};

struct SymbolTarget {
    std::vector<uint16_t> keys;
    double factor;
};

bool vertexSymbolTarget(VertexSymbol symbol, SymbolTarget& out) {
    switch (symbol) {
        case VertexSymbol::vertexX:
            out = {{vertexXKey}, 1};
            return true;
        case VertexSymbol::vertexY:
            out = {{vertexYKey}, 1};
            return true;
        case VertexSymbol::rotation:
            out = {{inRotationKey, outRotationKey}, degreesToRadians};
            return true;
        case VertexSymbol::inRotation:
            out = {{inRotationKey}, degreesToRadians};
            return true;
        case VertexSymbol::outRotation:
            out = {{outRotationKey}, degreesToRadians};
            return true;
        case VertexSymbol::distance:
            out = {{inDistanceKey, outDistanceKey}, 1};
            return true;
        case VertexSymbol::inDistance:
            out = {{inDistanceKey}, 1};
            return true;
        case VertexSymbol::outDistance:
            out = {{outDistanceKey}, 1};
            return true;
        default:
            return false;
    }
}

}  // namespace

void VertexPropertyListener::valueChanged() {
    writeValue();
    owner_.markPathDirty();
}

VertexListener::VertexListener(CubicDetachedVertex& vertex, VertexNumberSource& instance,
                               std::function<void()> markPathDirty)
    : vertex_(vertex), instance_(&instance), markPathDirty_(std::move(markPathDirty)) {}

VertexListener::~VertexListener() { deleteProperties(); }

void VertexListener::markPathDirty() const {
    if (markPathDirty_) {
        markPathDirty_();
    }
}

void VertexListener::setInstance(VertexNumberSource& instance) {
    if (&instance == instance_) {
        return;
    }
    deleteProperties();
    instance_ = &instance;
    createProperties();
}

void VertexListener::createProperties() {
    for (VertexSymbol symbol : {VertexSymbol::vertexX, VertexSymbol::vertexY, VertexSymbol::rotation,
                                VertexSymbol::inRotation, VertexSymbol::outRotation, VertexSymbol::distance,
                                VertexSymbol::inDistance, VertexSymbol::outDistance}) {
        createPropertyListener(symbol);
    }
    createPointListener(VertexSymbol::cubicVertexInPointX, VertexSymbol::cubicVertexInPointY, inDistanceKey,
                        inRotationKey);
    createPointListener(VertexSymbol::cubicVertexOutPointX, VertexSymbol::cubicVertexOutPointY, outDistanceKey,
                        outRotationKey);
}

void VertexListener::deleteProperties() {
    // Moved out first, so a value that calls back while being detached sees
    // an empty list instead of one being walked.
    std::vector<Dependent> old = std::move(dependents_);
    dependents_.clear();
    for (Dependent& d : old) {
        for (VertexNumberValue* value : d.values) {
            value->removeDependent(*d.listener);
        }
    }
}

void VertexListener::createPropertyListener(VertexSymbol symbol) {
    SymbolTarget target;
    if (!vertexSymbolTarget(symbol, target)) {
        return;
    }
    VertexNumberValue* value = instance_->numberBySymbol(symbol);
    if (value == nullptr) {
        return;
    }
    VertexNumberValue* const values[] = {value};
    adopt(std::make_unique<VertexNumberListener>(*this, *value, std::move(target.keys), target.factor), values);
}

void VertexListener::createPointListener(VertexSymbol xSymbol, VertexSymbol ySymbol, uint16_t distanceKey,
                                         uint16_t rotationKey) {
    VertexNumberValue* x = instance_->numberBySymbol(xSymbol);
    VertexNumberValue* y = instance_->numberBySymbol(ySymbol);
    if (x == nullptr && y == nullptr) {
        return;
    }
    std::vector<VertexNumberValue*> values;
    for (VertexNumberValue* v : {x, y}) {
        if (v != nullptr) {
            values.push_back(v);
        }
    }
    adopt(std::make_unique<VertexPointListener>(*this, x, y, distanceKey, rotationKey), values);
}

void VertexListener::adopt(std::unique_ptr<VertexPropertyListener> listener,
                           std::span<VertexNumberValue* const> values) {
    listener->writeValue();
    Dependent& d = dependents_.emplace_back(Dependent{std::move(listener), {values.begin(), values.end()}});
    for (VertexNumberValue* value : d.values) {
        value->addDependent(*d.listener);
    }
}

ListPathVertices::ListPathVertices(std::function<void()> markPathDirty) : markPathDirty_(std::move(markPathDirty)) {}

ListPathVertices::~ListPathVertices() = default;

void ListPathVertices::updateList(std::span<VertexNumberSource* const> items) {
    const size_t before = listeners_.size();
    size_t i = 0;
    for (VertexNumberSource* item : items) {
        if (item == nullptr) {
            continue;
        }
        if (i < before) {
            listeners_[i]->setInstance(*item);
        } else {
            auto vertex = std::make_shared<CubicDetachedVertex>();
            auto listener = std::make_unique<VertexListener>(*vertex, *item, markPathDirty_);
            vertices_.push_back(std::move(vertex));
            listeners_.push_back(std::move(listener));
            listeners_.back()->createProperties();
        }
        ++i;
    }
    while (listeners_.size() > i) {
        // The listener goes before its vertex: it unregisters while the vertex lives.
        listeners_.pop_back();
        vertices_.pop_back();
    }
    if (markPathDirty_) {
        markPathDirty_();
    }
}

}  // namespace kavo::model
