#include "kavo_core/document/nested_artboard_cycles.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_native/sort/dependency_sorter.hpp"

namespace kavo::model {

namespace {

// One node per artboard: the artboards that nest it, in the order met.
using NestingGraph = std::unordered_map<Artboard*, std::vector<Artboard*>>;

class NestingCycleSorter : public native::TarjansDependencySorter<Artboard*> {
public:
    explicit NestingCycleSorter(const NestingGraph& graph) : graph_(graph) {}

protected:
    std::vector<Artboard*> dependentsOf(Artboard* const& node) override {
        auto found = graph_.find(node);
        return found == graph_.end() ? std::vector<Artboard*>{} : found->second;
    }

private:
    const NestingGraph& graph_;
};

struct NestingLink {
    NestedArtboard* nested;
    Artboard* host;
    Artboard* source;
};

}  // namespace

bool NestedArtboardCycles::isInNestedCycle(const core::Core& nestedArtboard) const {
    return marked_.contains(nestedArtboard.id());
}

void NestedArtboardCycles::check(KavoFile& file) {
    NestingGraph graph;
    std::vector<Artboard*> order;
    for (const auto& artboard : file.artboards()) {
        artboard->setHasNestedArtboardCycle(false);
        if (graph.emplace(artboard.get(), std::vector<Artboard*>{}).second) {
            order.push_back(artboard.get());
        }
    }

    std::vector<NestingLink> links;
    for (const auto& nested : file.objectsOfType<NestedArtboard>()) {
        Artboard* host = nested->artboard();
        Artboard* source = file.resolve<Artboard>(nested->artboardId()).get();
        links.push_back({nested.get(), host, source});
        if (host == nullptr || source == nullptr) continue;
        if (host == source) {
            host->setHasNestedArtboardCycle(true);
            continue;
        }
        auto sourceNode = graph.find(source);
        if (sourceNode == graph.end() || !graph.contains(host)) continue;
        auto& dependants = sourceNode->second;
        if (std::find(dependants.begin(), dependants.end(), host) == dependants.end()) {
            dependants.push_back(host);
        }
    }

    std::unordered_set<Artboard*> onCycle;
    for (Artboard* root : order) {
        if (graph[root].empty()) continue;
        NestingCycleSorter sorter(graph);
        for (Artboard* artboard : sorter.findCycles(root)) {
            artboard->setHasNestedArtboardCycle(true);
            onCycle.insert(artboard);
        }
    }

    std::unordered_set<core::Id> marked;
    for (const auto& link : links) {
        if (onCycle.contains(link.host) && onCycle.contains(link.source)) {
            marked.insert(link.nested->id());
        }
    }
    std::vector<core::Id> changed;
    for (const auto& link : links) {
        const core::Id& id = link.nested->id();
        if (marked.contains(id) != marked_.contains(id)) changed.push_back(id);
    }
    marked_ = std::move(marked);
    for (const auto& id : changed) markChanged_.notify(id);
}

}  // namespace kavo::model
