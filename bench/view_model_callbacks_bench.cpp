// Change delivery of view-model values: handleCallbacks on an instance with
// 1k observed numbers of which 10% change per frame, and pushing 1k numbers
// through the editor-side values, each next to a plain loop over the same
// flags and floats. The native side here is a table of slots behind the
// binding's symbols, so the figures are the binding's own cost per value.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kavo_native/ffi/symbol_source.hpp"
#include "kavo_native/runtime/internal_view_model.hpp"
#include "kavo_native/runtime/view_model_runtime.hpp"

namespace {

namespace kn = kavo::native;

constexpr int kValues = 1000;
constexpr int kChangedEvery = 10;

struct Slot {
    bool changed = false;
    float value = 0;
};

std::vector<Slot>& slots() {
    static std::vector<Slot> all(kValues);
    return all;
}
int nextSlot = 0;

Slot& slotOf(void* handle) {
    return *static_cast<Slot*>(handle);
}

void* numberProperty(void*, const char*) {
    return &slots()[static_cast<std::size_t>(nextSlot++ % kValues)];
}
bool hasChanged(void* h) {
    return slotOf(h).changed;
}
void clearChanges(void* h) {
    slotOf(h).changed = false;
}
float getNumber(void* h) {
    return slotOf(h).value;
}
void setNumber(void* h, float v) {
    slotOf(h).value = v;
}
void* callbackAddress(void* h) {
    return h;
}
void release(void*) {}

class SlotSource : public kn::SymbolSource {
public:
    void* lookup(const char* name) override {
        const std::string n = name;
        if (n == "vmiRuntimeGetNumberProperty") return reinterpret_cast<void*>(&numberProperty);
        if (n == "vmiValueRuntimeHasChanged") return reinterpret_cast<void*>(&hasChanged);
        if (n == "vmiValueRuntimeClearChanges") return reinterpret_cast<void*>(&clearChanges);
        if (n == "getVMINumberRuntimeValue") return reinterpret_cast<void*>(&getNumber);
        if (n == "setViewModelInstanceNumberValue") return reinterpret_cast<void*>(&setNumber);
        if (n == "setViewModelInstanceNumberCallback") return reinterpret_cast<void*>(&callbackAddress);
        if (n == "deleteVMIRuntime" || n == "deleteVMIValueRuntime" ||
            n == "deleteViewModelInstanceValue") {
            return reinterpret_cast<void*>(&release);
        }
        return nullptr;
    }
};

// Flags every tenth slot, moving by one each frame.
void markFrame(int frame) {
    auto& all = slots();
    for (int i = frame % kChangedEvery; i < kValues; i += kChangedEvery) {
        all[static_cast<std::size_t>(i)].changed = true;
        all[static_cast<std::size_t>(i)].value = static_cast<float>(frame);
    }
}

void BM_HandleCallbacks(benchmark::State& state) {
    SlotSource source;
    kn::ViewModelBindings api(source);
    nextSlot = 0;
    auto root = kn::FFIKavoBindableViewModelInstanceRuntime::make(api, &slots()[0]);
    double sum = 0;
    auto listener = std::make_shared<const std::function<void(double)>>([&](double v) { sum += v; });
    std::vector<std::shared_ptr<kn::FFIViewModelInstanceNumberRuntime>> values;
    for (int i = 0; i < kValues; ++i) {
        values.push_back(root->number("n"));
        values.back()->addListener(listener);
    }
    int frame = 0;
    for (auto _ : state) {
        markFrame(frame++);
        root->handleCallbacks();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_HandleCallbacks);

void BM_PlainChangedFlagLoop(benchmark::State& state) {
    double sum = 0;
    int frame = 0;
    for (auto _ : state) {
        markFrame(frame++);
        for (Slot& slot : slots()) {
            if (!slot.changed) continue;
            sum += slot.value;
            slot.changed = false;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PlainChangedFlagLoop);

void BM_PushValues(benchmark::State& state) {
    SlotSource source;
    kn::ViewModelBindings api(source);
    std::vector<std::unique_ptr<kn::FFIInternalViewModelInstanceNumber>> values;
    for (int i = 0; i < kValues; ++i) {
        values.push_back(
            std::make_unique<kn::FFIInternalViewModelInstanceNumber>(api, &slots()[static_cast<std::size_t>(i)]));
    }
    double v = 0;
    for (auto _ : state) {
        v += 1;
        for (auto& value : values) value->setValue(v);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PushValues);

void BM_PlainFloatWrites(benchmark::State& state) {
    float v = 0;
    for (auto _ : state) {
        v += 1;
        for (Slot& slot : slots()) slot.value = v;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PlainFloatWrites);

}  // namespace
