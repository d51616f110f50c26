// An artboard with 10k data binds over 100 nodes: `updateDataBinds` per
// frame (auto-key suppression, the host pass and the snapshot of the list
// included) next to the same per-bind updates run from a prebuilt vector.
// The ratio is the figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/artboard_host.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::model::Artboard;
using kavo::model::ArtboardDataBind;
using kavo::model::Backboard;
using kavo::model::KavoFile;
using kavo::model::ModelObject;
using kavo::model::Node;

constexpr int kBinds = 10000;
constexpr int kNodes = 100;

// Copies a changing source value into a slot of its target each frame.
class CopyBind : public ArtboardDataBind {
public:
    CopyBind(Node* target, double* slot) : target_(target), slot_(slot) {}
    int64_t bindFlags() const override { return 0; }
    bool isContextBind() const override { return true; }
    ModelObject* bindTarget() const override { return target_; }
    kavo::core::PropertyKey targetPropertyKey() const override { return 13; }
    void bindFromContext(kavo::model::DataContext&) override {}
    void updateSourceBinding() override {
        source_ += 1;
        addBindDirt(kavo::model::DataBindDirt::apply);
    }
    void update(int64_t) override { *slot_ = source_; }
    void unbind() override {}

private:
    Node* target_;
    double* slot_;
    double source_ = 0;
};

struct Bound {
    KavoFile file;
    std::shared_ptr<Artboard> artboard;
    std::vector<std::shared_ptr<Node>> nodes;
    std::vector<double> slots = std::vector<double>(kBinds);
    std::vector<std::shared_ptr<ArtboardDataBind>> binds;

    Bound() {
        file.batchSync([&] {
            file.addObject(std::make_shared<Backboard>())->setDataBindDesignActive(true);
            artboard = file.addObject(std::make_shared<Artboard>());
            for (int i = 0; i < kNodes; ++i) {
                auto node = std::make_shared<Node>();
                node->setParentId(artboard->id());
                nodes.push_back(file.addObject(node));
            }
        });
        file.setActiveArtboard(artboard.get());
        for (int i = 0; i < kBinds; ++i) {
            binds.push_back(std::make_shared<CopyBind>(nodes[i % kNodes].get(), &slots[i]));
            artboard->addDataBind(binds.back());
        }
    }
};

void BM_UpdateDataBinds(benchmark::State& state) {
    Bound bound;
    kavo::bench::sideBySide(
        state, "prebuilt vector", 0, [&] { bound.artboard->updateDataBinds(); },
        [&] {
            for (const auto& bind : bound.binds) Artboard::updateDataBind(*bind);
        });
    benchmark::DoNotOptimize(bound.slots.data());
}
BENCHMARK(BM_UpdateDataBinds)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
