#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/codec/core_field_types.hpp"
#include "core/runtime/runtime_id_converter.hpp"
#include "core/store/core.hpp"
#include "core/store/core_context.hpp"
#include "core/store/core_definitions.hpp"

namespace kavo::core::test {

// A small object kind with properties of several field types, standing in for
// the generated bases.
class TestNode : public Core {
public:
    static constexpr TypeKey typeKey = 2;
    static constexpr PropertyKey nameKey = 4;         // string
    static constexpr PropertyKey parentIdKey = 5;     // id
    static constexpr PropertyKey countKey = 6;        // int
    static constexpr PropertyKey localKey = 7;        // int, not sent to collaboration
    static constexpr PropertyKey xKey = 13;           // double, animatable and bindable
    static constexpr PropertyKey stageZoomKey = 143;  // view state on a document
    static constexpr PropertyKey workStartKey = 60;   // uint, -1 for none

    TypeKey coreType() const override { return typeKey; }
    bool hasProperty(PropertyKey key) const override {
        return key == nameKey || key == parentIdKey || key == countKey || key == localKey ||
               key == xKey || key == stageZoomKey || key == workStartKey;
    }
    const std::vector<PropertyKey>& idPropertyKeys() const override {
        static const std::vector<PropertyKey> keys{parentIdKey};
        return keys;
    }
    void copy(const Core& source) override {
        const auto& node = static_cast<const TestNode&>(source);
        x = node.x;
        name = node.name;
        parentId = node.parentId;
        count = node.count;
        stageZoom = node.stageZoom;
    }
    void changeNonDefault() override {
        if (x != 0) onDoublePropertyChanged(xKey, x, x);
        if (!name.empty()) onPropertyChanged(nameKey, name, name);
        if (!parentId.isZero()) onPropertyChanged(parentIdKey, parentId, parentId);
        if (count != 0) onIntPropertyChanged(countKey, count, count);
        if (workStart != -1) onIntPropertyChanged(workStartKey, workStart, workStart);
    }
    bool isActive() const override { return active; }
    void deepClean(DeepCleanCache& cache) override {
        deepCleans++;
        cache["visits"] =
            std::any_cast<int>(cache.count("visits") ? cache["visits"] : std::any(0)) + 1;
        lastCacheVisits = std::any_cast<int>(cache["visits"]);
        if (failDeepClean) throw std::runtime_error("deep clean failed");
        if (removeOnDeepClean) remove();
    }
    Id journalId() const override { return Core::journalId(); }
    int64_t implicitIdCount() const override { return implicitIds; }
    bool hasSharedId() const override { return sharedId; }
    bool doChangesRecord(const CorePropertyChanges& changes) override {
        return acceptsChanges ? acceptsChanges(changes) : true;
    }

    // Public setters as the generated bases write them.
    void setX(double value) {
        if (isAnimating().value_or(false)) {
            setAnimatedX(value, true);
            return;
        }
        setXCore(value);
    }
    void setXCore(double value) {
        if (x == value) return;
        double from = x;
        x = value;
        onDoublePropertyChanged(xKey, from, value);
    }
    void setAnimatedX(double value, bool autoKey) {
        double from = effectiveX();
        animatedX = value;
        onAnimatedDoublePropertyChanged(xKey, autoKey, from, value);
    }
    void setBoundX(double value) {
        double from = effectiveX();
        boundX = value;
        onBoundPropertyChanged(xKey, from, value);
    }
    double effectiveX() const { return boundX ? *boundX : animatedX ? *animatedX : x; }
    void setName(const std::string& value) {
        if (name == value) return;
        std::string from = name;
        name = value;
        onPropertyChanged(nameKey, from, value);
    }
    void setParentId(const Id& value) {
        if (parentId == value) return;
        Id from = parentId;
        parentId = value;
        onPropertyChanged(parentIdKey, from, value);
    }
    void setCount(int64_t value) {
        if (count == value) return;
        int64_t from = count;
        count = value;
        onIntPropertyChanged(countKey, from, value);
    }
    void setWorkStart(int64_t value) {
        if (workStart == value) return;
        int64_t from = workStart;
        workStart = value;
        onIntPropertyChanged(workStartKey, from, value);
    }
    void setLocal(int64_t value) {
        int64_t from = local;
        local = value;
        onIntPropertyChanged(localKey, from, value, true, false);
    }
    // Exports name, count and x (ids through the converter).
    void writeRuntimeProperties(native::BinaryWriter& writer, PropertyToField& propertyToField,
                                RuntimeIdConverter& idConverter,
                                const ExportScope&) const override {
        if (!name.empty())
            CoreStringType::instance().writeRuntimeProperty(nameKey, writer, name, propertyToField);
        if (!parentId.isZero()) {
            int64_t index = idConverter.from(parentId, parentIdKey);
            if (index != -1)
                CoreUintType::instance().writeRuntimeProperty(parentIdKey, writer, index,
                                                              propertyToField);
        }
        if (count != 0)
            CoreIntType::instance().writeRuntimeProperty(countKey, writer, count, propertyToField);
        if (x != 0)
            CoreDoubleType::instance().writeRuntimeProperty(xKey, writer, x, propertyToField);
    }
    void setStageZoom(double value) {
        double from = stageZoom;
        stageZoom = value;
        onDoublePropertyChanged(stageZoomKey, from, value);
    }

    double x = 0;
    std::optional<double> animatedX;
    std::optional<double> boundX;
    std::string name;
    Id parentId;
    int64_t count = 0;
    int64_t local = 0;
    int64_t workStart = -1;
    double stageZoom = 1;
    bool active = true;
    bool removeOnDeepClean = false;
    bool failDeepClean = false;
    int deepCleans = 0;
    int lastCacheVisits = 0;
    int64_t implicitIds = 1;
    bool sharedId = true;
    std::function<bool(const CorePropertyChanges&)> acceptsChanges;
};

// A second kind, to tell types apart in the type cache.
class TestShape : public TestNode {
public:
    static constexpr TypeKey typeKey = 3;
    TypeKey coreType() const override { return typeKey; }
};

class TestDefinitions : public CoreDefinitions {
public:
    std::shared_ptr<Core> makeCoreInstance(TypeKey typeKey) const override {
        if (typeKey == TestNode::typeKey) return std::make_shared<TestNode>();
        if (typeKey == TestShape::typeKey) return std::make_shared<TestShape>();
        return nullptr;
    }
    const AnyCoreFieldType* coreType(PropertyKey key) const override {
        switch (key) {
            case TestNode::nameKey:
                return &CoreStringType::instance();
            case TestNode::parentIdKey:
                return &CoreIdType::instance();
            case TestNode::countKey:
            case TestNode::localKey:
                return &CoreIntType::instance();
            case TestNode::workStartKey:
                return &CoreUintType::instance();
            case TestNode::xKey:
            case TestNode::stageZoomKey:
                return &CoreDoubleType::instance();
            default:
                return nullptr;
        }
    }
    bool isCoopProperty(PropertyKey key) const override {
        return key == addedPropertyKey || key == removedPropertyKey || key == TestNode::nameKey ||
               key == TestNode::parentIdKey || key == TestNode::countKey || key == TestNode::xKey ||
               key == TestNode::stageZoomKey || key == TestNode::workStartKey;
    }
    CoreValue getObjectProperty(const Core& object, PropertyKey key) const override {
        const auto& node = static_cast<const TestNode&>(object);
        switch (key) {
            case TestNode::xKey:
                return node.effectiveX();
            case TestNode::nameKey:
                return node.name;
            case TestNode::parentIdKey:
                return node.parentId;
            case TestNode::countKey:
                return node.count;
            case TestNode::localKey:
                return node.local;
            case TestNode::workStartKey:
                return node.workStart;
            case TestNode::stageZoomKey:
                return node.stageZoom;
            default:
                return {};
        }
    }
    void setObjectPropertyCore(Core& object, PropertyKey key,
                               const CoreValue& value) const override {
        auto& node = static_cast<TestNode&>(object);
        switch (key) {
            case TestNode::xKey:
                node.setXCore(std::get<double>(value));
                break;
            case TestNode::nameKey:
                node.setName(std::get<std::string>(value));
                break;
            case TestNode::parentIdKey:
                node.setParentId(std::get<Id>(value));
                break;
            case TestNode::countKey:
                node.setCount(std::get<int64_t>(value));
                break;
            case TestNode::localKey:
                node.setLocal(std::get<int64_t>(value));
                break;
            case TestNode::workStartKey:
                node.setWorkStart(std::get<int64_t>(value));
                break;
            case TestNode::stageZoomKey:
                node.setStageZoom(std::get<double>(value));
                break;
            default:
                break;
        }
    }
    void resetAnimated(Core& object, PropertyKey key) const override {
        if (key == TestNode::xKey) static_cast<TestNode&>(object).animatedX.reset();
        resets.push_back("animated " + std::to_string(key));
    }
    void resetBinded(Core& object, PropertyKey key) const override {
        if (key == TestNode::xKey) static_cast<TestNode&>(object).boundX.reset();
        resets.push_back("bound " + std::to_string(key));
    }

    mutable std::vector<std::string> resets;
};

// A document-like context that records which hooks ran.
class TestDocument : public CoreContext {
public:
    explicit TestDocument(
        std::shared_ptr<TestDefinitions> definitions = std::make_shared<TestDefinitions>(),
        bool document = true)
        : CoreContext(definitions), testDefinitions(std::move(definitions)), document_(document) {}

    bool isDocument() const override { return document_; }
    // The store's switches, put back when the returned scope goes.
    std::unique_ptr<SwitchScope> switches() { return std::make_unique<SwitchScope>(*this); }
    void onAddedDirty(Core& object) override {
        events.push_back("dirty " + object.id().toString());
    }
    void onAddedClean(Core& object) override {
        events.push_back("clean " + object.id().toString());
    }
    void onRemoved(Core& object) override {
        events.push_back("removed " + object.id().toString());
        object.onRemoved();
    }
    void completeChanges() override {
        events.push_back(std::string("complete") + (isCompletingChanges() ? "" : " (flag off)"));
    }
    bool allowsCoopChanges() const override { return allowsCoop; }
    void onJournalChanged() override { journalNotifications++; }
    std::shared_ptr<ChangeSet> coopMakeChangeSet(const CorePropertyChanges& changes,
                                                 bool isUndo) override {
        sent.push_back({changes.toString(), isUndo});
        return nullptr;
    }

    template <class T = TestNode>
    std::shared_ptr<T> add() {
        return addObject(std::make_shared<T>());
    }

    struct Sent {
        std::string changes;
        bool isUndo;
    };
    std::shared_ptr<TestDefinitions> testDefinitions;
    std::vector<std::string> events;
    std::vector<Sent> sent;
    int journalNotifications = 0;
    bool allowsCoop = true;

private:
    bool document_;
};

}  // namespace kavo::core::test
