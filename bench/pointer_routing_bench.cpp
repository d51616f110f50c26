// A pointer move over a playing machine's 1000 hit entries, one in ten
// tracking hover (enter, exit, move) and the rest listening to presses only,
// next to a plain loop of box tests over the same shapes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/math/aabb.hpp"
#include "side_by_side.hpp"

namespace {

namespace model = kavo::model;
namespace native = kavo::native;

constexpr int kEntries = 1000;  // 40 x 25 boxes of 15, 20 units apart
constexpr int kColumns = 40;
constexpr int kPoints = 64;

class BoxShape : public model::Shape {
public:
    native::AABB box;
    bool hitTestPoint(const native::Vec2D& p, bool, bool) const override {
        return !isHidden() && p.x >= box.minX() && p.x <= box.maxX() && p.y >= box.minY() && p.y <= box.maxY();
    }
};

class CountingFiring : public model::ListenerFiring {
public:
    void fire(const model::ListenerGroup&, const model::ListenerInvocation&) override { ++fired; }
    int64_t fired = 0;
};

struct RoutingScene {
    RoutingScene() {
        artboard = file.addObject(std::make_shared<model::Artboard>());
        file.setActiveArtboard(artboard.get());
        file.batchSync([&] {
            for (int i = 0; i < kEntries; ++i) {
                auto shape = std::make_shared<BoxShape>();
                const double x = (i % kColumns) * 20.0;
                const double y = (i / kColumns) * 20.0;
                shape->box = native::AABB(x, y, x + 15, y + 15);
                shape->setParentId(artboard->id());
                shapes.push_back(file.addObject(shape));
            }
        });
        artboard->computeDrawOrder();
        router.setArtboard(artboard.get());
        using LT = model::ListenerType;
        const auto hover = model::ListenerInputs::plain(
            {{LT::enter, model::PointerButton::primary}, {LT::exit, model::PointerButton::primary},
             {LT::move, model::PointerButton::primary}});
        const auto press = model::ListenerInputs::plain({{LT::down, model::PointerButton::primary}});
        for (int i = 0; i < kEntries; ++i) {
            auto& group = router.addGroup(std::make_unique<model::ListenerGroup>(nullptr, i % 10 == 0 ? hover : press));
            router.addToHitLookup(*shapes[static_cast<std::size_t>(i)], group);
        }
        router.refreshDrawOrder();
        for (int i = 0; i < kPoints; ++i) points.push_back({(i * 37) % 800 + 0.5, (i * 53) % 500 + 0.5});
    }

    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::vector<std::shared_ptr<BoxShape>> shapes;
    CountingFiring firing;
    model::PointerRouter router{firing};
    std::vector<native::Vec2D> points;
};

void BM_PointerMoveOverHitEntries(benchmark::State& state) {
    RoutingScene scene;
    std::size_t i = 0;
    std::size_t hits = 0;
    kavo::bench::sideBySide(
        state, "box-test loop", 0,
        [&] {
            const auto& p = scene.points[i % scene.points.size()];
            benchmark::DoNotOptimize(scene.router.pointerMove(p));
        },
        [&] {
            const auto& p = scene.points[i++ % scene.points.size()];
            // Topmost box under the point, as the draw order lists them.
            const BoxShape* top = nullptr;
            for (auto it = scene.shapes.begin(); it != scene.shapes.end() && top == nullptr; ++it) {
                const native::AABB& b = (*it)->box;
                if (p.x >= b.minX() && p.x <= b.maxX() && p.y >= b.minY() && p.y <= b.maxY()) top = it->get();
            }
            hits += top != nullptr ? 1 : 0;
            benchmark::DoNotOptimize(top);
        });
    state.counters["fired"] = static_cast<double>(scene.firing.fired) / static_cast<double>(state.iterations());
    state.counters["peer_hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PointerMoveOverHitEntries)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
