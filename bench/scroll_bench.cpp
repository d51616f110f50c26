// One frame of a scroll constraint over 2,000 layout children: `constrain`
// on the content (targets, clamping through the elastic overshoot) and
// `constrainChild` on every child, next to the plain matrix products that
// move the same children's world transforms by the same offset.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/constraints/scrolling/scroll_constraint.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::native::Mat2D;
namespace model = kavo::model;

constexpr int childCount = 2000;

struct ScrollScene {
    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::shared_ptr<model::LayoutComponent> viewport;
    std::shared_ptr<model::LayoutComponent> content;
    std::vector<std::shared_ptr<model::LayoutComponent>> children;
    std::shared_ptr<model::ScrollConstraint> scroll;
    std::vector<Mat2D> start;

    template <class T>
    std::shared_ptr<T> add(const model::Component& parent) {
        auto object = std::make_shared<T>();
        object->setParentId(parent.id());
        return file.addObject(object);
    }

    ScrollScene() {
        artboard = file.addObject(std::make_shared<model::Artboard>());
        file.setActiveArtboard(artboard.get());
        file.batchSync([&] {
            viewport = add<model::LayoutComponent>(*artboard);
            content = add<model::LayoutComponent>(*viewport);
            for (int i = 0; i < childCount; ++i) {
                auto child = add<model::LayoutComponent>(*content);
                child->setX(i % 40);
                child->setY(i * 10.0);
                children.push_back(child);
            }
            scroll = add<model::ScrollConstraint>(*content);
        });
        artboard->updateComponents();
        // Pulled past the start with elastic physics active: the clamp
        // takes its overshoot path.
        scroll->initPhysics();
        scroll->setScrollOffsetY(35);
        for (const auto& child : children) start.push_back(child->worldTransform());
    }
};

void BM_ScrollFrameVsPlainProducts(benchmark::State& state) {
    ScrollScene scene;
    std::vector<Mat2D> plain = scene.start;
    scene.scroll->constrain(*scene.content);
    const Mat2D offset = scene.scroll->offsetTransform();
    kavo::bench::sideBySide(
        state, "plain matrix products", 0,
        [&] {
            for (std::size_t i = 0; i < scene.children.size(); ++i) {
                scene.children[i]->worldTransform() = scene.start[i];
            }
            scene.scroll->constrain(*scene.content);
            for (const auto& child : scene.children) scene.scroll->constrainChild(*child);
            benchmark::DoNotOptimize(scene.children.back()->worldTransform());
        },
        [&] {
            for (std::size_t i = 0; i < plain.size(); ++i) {
                Mat2D::multiply(plain[i], scene.start[i], offset);
            }
            benchmark::DoNotOptimize(plain.back());
        });
}
BENCHMARK(BM_ScrollFrameVsPlainProducts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(0.3);

}  // namespace
