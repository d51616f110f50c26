// Serialized view-model instances as the runtime library hands them back:
// any bytes read into an instance or fail with the importer's typed error,
// leaving the store holding exactly what it held before.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "kavo_core/viewmodel/serialized_view_model_instance.hpp"
#include "utilities/async/fake_timers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::utilities::FakeTimers timers;
    kavo::utilities::setTimerSource(&timers);
    {
        kavo::model::KavoFile store;
        try {
            const auto read =
                kavo::model::readSerializedViewModelInstance(store, std::span<const uint8_t>(data, size));
            if (read.instance == nullptr) std::abort();
        } catch (const kavo::model::RuntimeImportError&) {
            if (!store.objects().empty() || store.isBatching()) std::abort();
        }
    }
    kavo::utilities::setTimerSource(nullptr);
    return 0;
}
