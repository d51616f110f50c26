#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kavo::model {

class CubicDetachedVertex;
class VertexPropertyListener;

// The symbols of list-item numbers that drive a list path's vertices.
enum class VertexSymbol : uint8_t {
    none = 0,
    vertexX = 1,
    vertexY = 2,
    cubicVertexInPointX = 3,
    cubicVertexInPointY = 4,
    cubicVertexOutPointX = 5,
    cubicVertexOutPointY = 6,
    rotation = 7,
    inRotation = 8,
    outRotation = 9,
    distance = 10,
    inDistance = 11,
    outDistance = 12,
};

// One number of a list item that vertex listeners follow; it tells each
// registered dependent when it changes.
class VertexNumberValue {
public:
    virtual ~VertexNumberValue() = default;
    virtual double number() const = 0;
    virtual void addDependent(VertexPropertyListener& listener) = 0;
    virtual void removeDependent(VertexPropertyListener& listener) = 0;
};

// A list item's instance: its numbers by symbol, absent when it has none or
// the property is not a number. Must outlive the listeners made over it.
class VertexNumberSource {
public:
    virtual ~VertexNumberSource() = default;
    virtual VertexNumberValue* numberBySymbol(VertexSymbol symbol) = 0;
};

class VertexListener;

// Writes one or more list-item numbers into the vertex of its listener.
class VertexPropertyListener {
public:
    virtual ~VertexPropertyListener() = default;
    virtual void writeValue() = 0;
    // Called by a value it depends on: rewrites the vertex, then dirties the path.
    void valueChanged();

protected:
    explicit VertexPropertyListener(VertexListener& owner) : owner_(owner) {}
    VertexListener& owner_;
};

// Keeps one vertex of a list path in step with one list item. Re-targeting
// it to another item drops the listeners of the old one first, so a vertex
// never follows two items and no listener stays registered on a value it no
// longer writes.
class VertexListener {
public:
    VertexListener(CubicDetachedVertex& vertex, VertexNumberSource& instance, std::function<void()> markPathDirty);
    ~VertexListener();
    VertexListener(const VertexListener&) = delete;
    VertexListener& operator=(const VertexListener&) = delete;

    CubicDetachedVertex& vertex() const { return vertex_; }
    VertexNumberSource& instance() const { return *instance_; }
    // Takes another item; nothing happens when it is the current one.
    void setInstance(VertexNumberSource& instance);
    void createProperties();
    // Unregisters every property listener from its value and forgets it.
    void deleteProperties();
    size_t dependentCount() const { return dependents_.size(); }

    void markPathDirty() const;

private:
    void createPropertyListener(VertexSymbol symbol);
    void createPointListener(VertexSymbol xSymbol, VertexSymbol ySymbol, uint16_t distanceKey, uint16_t rotationKey);
    void adopt(std::unique_ptr<VertexPropertyListener> listener, std::span<VertexNumberValue* const> values);

    struct Dependent {
        std::unique_ptr<VertexPropertyListener> listener;
        std::vector<VertexNumberValue*> values;
    };
    CubicDetachedVertex& vertex_;
    VertexNumberSource* instance_;
    std::function<void()> markPathDirty_;
    std::vector<Dependent> dependents_;
};

// The vertices and listeners of a list path: one detached cubic vertex per
// list item that has an instance, in list order. They live in memory only.
class ListPathVertices {
public:
    explicit ListPathVertices(std::function<void()> markPathDirty);
    ~ListPathVertices();

    // Items without an instance are passed as null and get no vertex.
    void updateList(std::span<VertexNumberSource* const> items);
    const std::vector<std::shared_ptr<CubicDetachedVertex>>& vertices() const { return vertices_; }
    const VertexListener& listener(size_t index) const { return *listeners_.at(index); }

private:
    std::function<void()> markPathDirty_;
    std::vector<std::shared_ptr<CubicDetachedVertex>> vertices_;
    std::vector<std::unique_ptr<VertexListener>> listeners_;
};

}  // namespace kavo::model
