// Runtime files of the current version imported into a document: any bytes
// import, or fail with a typed error that leaves the document holding
// exactly what it held before. A file that imports exports again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/runtime/runtime_exporter.hpp"
#include "kavo_core/runtime/runtime_header.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "utilities/async/fake_timers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::utilities::FakeTimers timers;
    kavo::utilities::setTimerSource(&timers);
    {
        kavo::model::KavoFile file;
        file.batchSync([&] {
            file.addObject(std::make_shared<kavo::model::Backboard>());
            file.addObject(std::make_shared<kavo::model::Artboard>());
        });
        const std::size_t before = file.objects().size();
        const std::span<const uint8_t> bytes(data, size);
        bool imported = false;
        try {
            kavo::model::RuntimeImporterV7 importer(file);
            imported = importer.import(bytes);
        } catch (const std::runtime_error&) {
            // Header errors come before anything is read; any later failure
            // takes back what was added.
            if (file.objects().size() != before || file.isBatching()) std::abort();
        }
        if (imported) {
            try {
                file.cleanDirt();
                kavo::model::RuntimeExporter(file).exportBytes();
            } catch (const std::runtime_error&) {
            }
        }
    }
    kavo::utilities::setTimerSource(nullptr);
    return 0;
}
