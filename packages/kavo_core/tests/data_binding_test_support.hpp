#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/artboard/artboard_host.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model::binding_test {

// A bind that logs what the artboard asks of it.
class FakeBind : public ArtboardDataBind {
public:
    FakeBind(std::string name, int64_t flags, std::vector<std::string>* log = nullptr)
        : name(std::move(name)), flags(flags), log(log) {}

    int64_t bindFlags() const override { return flags; }
    bool isContextBind() const override { return contextBind; }
    ModelObject* bindTarget() const override { return target; }
    core::PropertyKey targetPropertyKey() const override { return key; }
    core::Core* bindObject() override { return object; }
    void bindFromContext(DataContext& context) override {
        note("bind");
        boundTo = &context;
        if (onBind) onBind();
    }
    void updateSourceBinding() override {
        note("source");
        if (onSource) onSource();
    }
    void update(int64_t dirt) override {
        note("update " + std::to_string(dirt));
        if (onUpdate) onUpdate();
    }
    void unbind() override {
        note("unbind");
        boundTo = nullptr;
    }

    std::string name;
    int64_t flags;
    std::vector<std::string>* log;
    bool contextBind = true;
    ModelObject* target = nullptr;
    core::PropertyKey key = 0;
    core::Core* object = nullptr;
    DataContext* boundTo = nullptr;
    std::function<void()> onBind;
    std::function<void()> onSource;
    std::function<void()> onUpdate;

private:
    void note(const std::string& what) {
        if (log != nullptr) log->push_back(name + ":" + what);
    }
};

// A mounted runtime artboard that records the host's calls.
class FakeMounted : public RuntimeMountedArtboard {
public:
    struct Record {
        int advances = 0;
        double advancedSeconds = 0;
        int updatePasses = 0;
        int dataBindUpdates = 0;
        int unbinds = 0;
        int contextClears = 0;
        int destroyed = 0;
        double opacity = -1;
        native::Mat2D transform;
        std::shared_ptr<DataContext> context;
        std::vector<std::shared_ptr<core::Core>> instances;
        // The origin the host set, none when it gave the mounted one back.
        std::optional<native::Vec2D> origin;
    };

    explicit FakeMounted(std::shared_ptr<Record> record) : record(std::move(record)) {}
    ~FakeMounted() override { record->destroyed++; }

    void setTransform(const native::Mat2D& transform) override { record->transform = transform; }
    void setRenderOpacity(double opacity) override { record->opacity = opacity; }
    bool advance(int /*flags*/, double seconds) override {
        record->advances++;
        record->advancedSeconds += seconds;
        return keepsChanging;
    }
    bool hasComponentDirt() const override { return componentDirt; }
    void updatePass() override { record->updatePasses++; }
    void updateDataBinds() override { record->dataBindUpdates++; }
    void clearDataContext() override {
        record->contextClears++;
        record->context.reset();
    }
    void unbind() override { record->unbinds++; }
    void bindDataContext(const std::shared_ptr<DataContext>& context) override {
        record->context = context;
    }
    void bindInstances(const std::vector<std::shared_ptr<core::Core>>& instances) override {
        record->instances = instances;
    }
    int64_t uniqueId() const override { return 7; }
    native::AABB bounds() const override { return contentBounds; }
    native::Vec2D mountedSize() const override { return sizeWhenMounted; }
    void applyOriginOverride(double x, double y) override { record->origin = native::Vec2D{x, y}; }
    void clearOriginOverride() override { record->origin.reset(); }

    std::shared_ptr<Record> record;
    bool keepsChanging = false;
    bool componentDirt = false;
    native::AABB contentBounds{0, 0, 100, 50};
    native::Vec2D sizeWhenMounted{100, 50};
};

// Hosts a new fake in `host` (index 0) and hands it back.
inline FakeMounted& mountFake(ArtboardHost& host,
                              const std::shared_ptr<FakeMounted::Record>& record) {
    auto mounted = std::make_unique<FakeMounted>(record);
    auto& ref = *mounted;
    host.hostArtboard(0, std::move(mounted));
    return ref;
}

class FakeController : public KavoAnimationController {
public:
    explicit FakeController(bool stateMachine) : stateMachine(stateMachine) {}
    bool isStateMachineController() const override { return stateMachine; }
    bool stateMachine;
};

}  // namespace kavo::model::binding_test
