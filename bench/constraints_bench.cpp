// Constraint solving per frame: IK chains of 2, 8 and 32 bones following a
// moving target, next to a plain loop doing the same law-of-cosines angles
// and matrix products on precomputed lengths; and 10k transform constraints
// at strength 0.5, next to a plain decompose-mix-compose loop over the same
// matrices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/root_bone.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/constraints/ik_constraint.hpp"
#include "kavo_core/constraints/transform_constraint.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::native::Mat2D;
using kavo::native::Vec2D;
namespace model = kavo::model;

constexpr double boneLength = 10;

struct Scene {
    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;

    Scene() {
        artboard = file.addObject(std::make_shared<model::Artboard>());
        file.setActiveArtboard(artboard.get());
    }
    template <class T>
    std::shared_ptr<T> add(const model::Component& parent) {
        auto object = std::make_shared<T>();
        object->setParentId(parent.id());
        return file.addObject(object);
    }
};

// ---- IK ----

struct ChainFixture : Scene {
    std::vector<std::shared_ptr<model::Bone>> bones;
    std::shared_ptr<model::Node> target;
    std::shared_ptr<model::IKConstraint> ik;
    int frame = 0;

    explicit ChainFixture(int count) {
        file.batchSync([&] {
            auto root = add<model::RootBone>(*artboard);
            root->setLength(boneLength);
            bones.push_back(root);
            for (int i = 1; i < count; ++i) {
                auto bone = add<model::Bone>(*bones.back());
                bone->setLength(boneLength);
                bones.push_back(bone);
            }
            target = add<model::Node>(*artboard);
            ik = add<model::IKConstraint>(*bones.back());
            ik->setParentBoneCount(count - 1);
            ik->setTargetId(target->id());
        });
        artboard->updateComponents();
    }
    Vec2D nextTarget() {
        const double reach = boneLength * static_cast<double>(bones.size()) * 0.7;
        const double a = ++frame * 0.05;
        return {reach * std::cos(a), reach * std::sin(a) * 0.5};
    }
};

// The plain side: world matrices of a chain and its precomputed lengths.
struct PlainChain {
    std::vector<Mat2D> local, world;
    std::vector<double> lengths;

    explicit PlainChain(int count) : local(count), world(count), lengths(count, boneLength) {}

    void compose(std::size_t from) {
        for (std::size_t i = from; i < local.size(); ++i) {
            world[i] = i == 0 ? local[0] : world[i - 1].mul(local[i]);
        }
    }
    static void pose(Mat2D& m, double r, double x) {
        Mat2D::fromRotation(m, r);
        m[4] = static_cast<float>(x);
    }
    void solve(const Vec2D& t) {
        const std::size_t n = local.size();
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const Vec2D a = world[j].translation();
            const Vec2D b = world[j + 1].translation();
            const Vec2D tip = world[n - 1] * Vec2D(lengths[n - 1], 0);
            const double la = std::hypot(tip.x - b.x, tip.y - b.y);
            const double lb = lengths[j];
            const double lc = std::hypot(t.x - a.x, t.y - a.y);
            if (la == 0 || lc == 0) continue;
            const double alpha =
                std::acos(std::clamp((lb * lb + lc * lc - la * la) / (2 * lb * lc), -1.0, 1.0));
            const double beta =
                std::acos(std::clamp((la * la + lb * lb - lc * lc) / (2 * la * lb), -1.0, 1.0));
            const double theta = std::atan2(t.y - a.y, t.x - a.x);
            pose(local[j], theta + alpha, j == 0 ? 0 : lengths[j - 1]);
            pose(local[j + 1], beta - std::numbers::pi, lengths[j]);
            compose(j);
        }
    }
};

void BM_IKChainVsPlainSolve(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ChainFixture chain(count);
    PlainChain plain(count);
    plain.compose(0);
    Vec2D target;
    kavo::bench::sideBySide(
        state, "plain law-of-cosines loop", 0,
        [&] {
            target = chain.nextTarget();
            chain.target->worldTransform()[4] = static_cast<float>(target.x);
            chain.target->worldTransform()[5] = static_cast<float>(target.y);
            chain.ik->constrain(*chain.bones.back());
            benchmark::DoNotOptimize(chain.bones.back()->worldTransform());
        },
        [&] {
            plain.solve(target);
            benchmark::DoNotOptimize(plain.world.back());
        });
}
BENCHMARK(BM_IKChainVsPlainSolve)
    ->Arg(2)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->MinTime(0.3);

// ---- Transform constraints ----

constexpr int constraintCount = 10000;

struct TransformFixture : Scene {
    std::shared_ptr<model::Node> target;
    std::vector<std::shared_ptr<model::Node>> nodes;
    std::vector<std::shared_ptr<model::TransformConstraint>> constraints;
    std::vector<Mat2D> start;

    TransformFixture() {
        file.batchSync([&] {
            target = add<model::Node>(*artboard);
            target->setX(100);
            target->setRotation(2.5);
            target->setScaleX(1.5);
            for (int i = 0; i < constraintCount; ++i) {
                auto node = add<model::Node>(*artboard);
                node->setX(i % 100);
                node->setY(i / 100);
                node->setRotation(i * 0.001);
                auto c = add<model::TransformConstraint>(*node);
                c->setTargetId(target->id());
                c->setStrength(0.5);
                nodes.push_back(node);
                constraints.push_back(c);
            }
        });
        artboard->updateComponents();
        for (const auto& n : nodes) start.push_back(n->worldTransform());
    }
};

// A plain decompose, mix and compose of a into b by t.
void plainMix(Mat2D& a, const Mat2D& b, double t) {
    auto parts = [](const Mat2D& m, double out[6]) {
        out[0] = m[4];
        out[1] = m[5];
        out[2] = std::hypot(m[0], m[1]);
        const double det = m[0] * m[3] - m[1] * m[2];
        out[3] = out[2] != 0 ? det / out[2] : 0;
        out[4] = std::atan2(m[1], m[0]);
        out[5] = std::atan2(m[0] * m[2] + m[1] * m[3], det);
    };
    double pa[6], pb[6];
    parts(a, pa);
    parts(b, pb);
    constexpr double turn = 2 * std::numbers::pi;
    const double f = std::fmod(std::fmod(pa[4], turn) + turn, turn);
    double d = std::fmod(std::fmod(pb[4], turn) + turn, turn) - f;
    if (d > std::numbers::pi) d -= turn;
    if (d < -std::numbers::pi) d += turn;
    const double r = f + d * t;
    double mixed[6];
    for (int i = 0; i < 6; ++i) mixed[i] = pa[i] * (1 - t) + pb[i] * t;
    const double c = std::cos(r), s = std::sin(r);
    a[0] = static_cast<float>(c * mixed[2]);
    a[1] = static_cast<float>(s * mixed[2]);
    a[2] = static_cast<float>((-s + c * std::tan(mixed[5])) * mixed[3]);
    a[3] = static_cast<float>((c + s * std::tan(mixed[5])) * mixed[3]);
    a[4] = static_cast<float>(mixed[0]);
    a[5] = static_cast<float>(mixed[1]);
}

void BM_TransformConstraintsVsPlainMix(benchmark::State& state) {
    TransformFixture f;
    std::vector<Mat2D> plain = f.start;
    const Mat2D targetWorld = f.target->worldTransform();
    kavo::bench::sideBySide(
        state, "plain decompose-mix-compose loop", 0,
        [&] {
            for (std::size_t i = 0; i < f.nodes.size(); ++i) {
                f.nodes[i]->worldTransform() = f.start[i];
                f.constraints[i]->constrain(*f.nodes[i]);
            }
            benchmark::DoNotOptimize(f.nodes.back()->worldTransform());
        },
        [&] {
            for (std::size_t i = 0; i < plain.size(); ++i) {
                plain[i] = f.start[i];
                plainMix(plain[i], targetWorld, 0.5);
            }
            benchmark::DoNotOptimize(plain.back());
        });
}
BENCHMARK(BM_TransformConstraintsVsPlainMix)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(0.3);

}  // namespace
