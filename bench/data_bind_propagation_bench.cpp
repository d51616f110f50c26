// 10k context binds from view-model numbers to node x, half of them through
// a rounding converter, with 10% of the sources changed each frame: the
// artboard's data-bind pass next to a plain loop doing the same reads,
// rounding and bound stores into the same nodes. The ratio is the figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/data_bind/converters/data_converter_rounder.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/data_context.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
#include "side_by_side.hpp"

namespace {

namespace model = kavo::model;

constexpr int kBinds = 10000;
constexpr int kChangedEachFrame = kBinds / 10;
constexpr kavo::core::PropertyKey kNodeX = 13;

struct Propagation {
    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::vector<std::shared_ptr<model::Node>> nodes;
    std::vector<std::shared_ptr<model::ViewModelInstanceNumber>> sources;
    int frame = 0;

    Propagation() {
        std::shared_ptr<model::ViewModel> viewModel;
        std::shared_ptr<model::ViewModelInstance> instance;
        std::vector<std::shared_ptr<model::ViewModelProperty>> properties;
        file.addObject(std::make_shared<model::Backboard>())->setDataBindDesignActive(true);
        artboard = file.addObject(std::make_shared<model::Artboard>());
        viewModel = file.addObject(std::make_shared<model::ViewModel>());
        // Listed before the batch, so that each new property gives it a value.
        instance = std::make_shared<model::ViewModelInstance>();
        instance->setViewModelId(viewModel->id());
        instance->setOrder(viewModel->instances().nextFractionalIndex());
        file.addObject(instance);
        file.batchSync([&] {
            for (int i = 0; i < kBinds; ++i) properties.push_back(viewModel->addPropertyNumber());
            auto rounder = file.addObject(std::make_shared<model::DataConverterRounder>());
            rounder->setDecimals(1);
            for (int i = 0; i < kBinds; ++i) {
                auto node = std::make_shared<model::Node>();
                node->setParentId(artboard->id());
                nodes.push_back(file.addObject(node));
                auto bind = std::make_shared<model::DataBindContext>();
                bind->setTargetId(node->id());
                bind->setPropertyKey(kNodeX);
                bind->setSourcePathIds({viewModel->id(), properties[i]->id()});
                if (i % 2 == 1) bind->setConverterId(rounder->id());
                file.addObject(bind);
            }
        });
        file.setActiveArtboard(artboard.get());
        for (const auto& property : properties) {
            sources.push_back(std::static_pointer_cast<model::ViewModelInstanceNumber>(
                instance->propertyValueByPropertyId(property->id())));
        }
        artboard->internalDataContext(model::DataContext::fromInstances({instance}));
        artboard->updateDataBinds();
    }

    // The next tenth of the sources, a new value each.
    template <class OnChanged>
    void changeSources(OnChanged&& onChanged) {
        const int first = (frame % 10) * kChangedEachFrame;
        ++frame;
        for (int i = first; i < first + kChangedEachFrame; ++i) {
            sources[i]->setPlaybackValue(frame + i * 0.01 + 0.04);
            onChanged(i);
        }
    }
};

void BM_ContextBindPropagation(benchmark::State& state) {
    Propagation bound;
    Propagation plain;
    kavo::bench::sideBySide(
        state, "plain loop", 0,
        [&] {
            bound.changeSources([](int) {});
            bound.artboard->updateDataBinds();
        },
        [&] {
            plain.changeSources([&](int i) {
                double value = plain.sources[i]->playbackValue();
                if (i % 2 == 1) value = std::round(value * 10) / 10;
                model::KavoCoreContext::bindDouble(*plain.nodes[i], kNodeX, value);
            });
        });
    state.counters["binds"] = kBinds;
    state.counters["changed"] = kChangedEachFrame;
}
BENCHMARK(BM_ContextBindPropagation)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
