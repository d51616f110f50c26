// Follow-path and list follow-path constraints, and the draggable
// constraint's pointer handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/constraints/draggable_constraint.hpp"
#include "kavo_core/constraints/list_follow_path_constraint.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/shapes/straight_vertex.hpp"
#include "kavo_native/render/ffi_path_effects.hpp"

namespace kavo::model {
namespace {

using native::Mat2D;
using native::Vec2D;
constexpr double pi = std::numbers::pi;

// A render path that keeps the points it was drawn through (straight lines
// only), joined paths mapped through their transforms.
class PolylineRenderPath final : public native::RenderPath {
public:
    std::vector<Vec2D> points;
    void moveTo(double x, double y) override { points.push_back({x, y}); }
    void lineTo(double x, double y) override { points.push_back({x, y}); }
    void cubicTo(double, double, double, double, double x, double y) override {
        points.push_back({x, y});
    }
    void close() override {}
    void setFillType(native::PathFillType) override {}
    native::PathFillType fillType() const override { return native::PathFillType::nonZero; }
    void reset() override { points.clear(); }
    void addPath(native::RenderPath& other, const Mat2D& transform) override {
        for (const Vec2D& p : static_cast<PolylineRenderPath&>(other).points) {
            points.push_back(transform * p);
        }
    }
    native::AABB computeBounds(const Mat2D&) override { return {}; }
    bool hitTest(const Vec2D&, double, const Mat2D&) override { return false; }
    std::vector<native::PathCommand> commands() override { return {}; }
};

class PolylineFactory final : public native::Factory {
public:
    std::unique_ptr<native::RenderPath> makePath(bool) override {
        return std::make_unique<PolylineRenderPath>();
    }
    std::unique_ptr<native::RenderPaint> makePaint() override { return nullptr; }
    std::unique_ptr<native::RenderImage> decodeImage(const std::vector<uint8_t>&) override {
        return nullptr;
    }
    std::unique_ptr<native::RenderBuffer> makeVertexBuffer(int) override { return nullptr; }
    std::unique_ptr<native::RenderBuffer> makeIndexBuffer(int) override { return nullptr; }
    bool isSupported() const override { return true; }
};

// Measures a polyline as it stands when made.
class PolylineMeasure final : public native::PathMeasure {
public:
    explicit PolylineMeasure(std::vector<Vec2D> points) : points_(std::move(points)) {
        for (std::size_t i = 1; i < points_.size(); ++i) length_ += segment(i);
    }
    double length() const override { return length_; }
    native::PathMeasureQuery atPercentage(double t) const override {
        if (points_.size() < 2) return {Vec2D(), Vec2D(), 0};
        double left = std::clamp(t, 0.0, 1.0) * length_;
        for (std::size_t i = 1; i < points_.size(); ++i) {
            const double l = segment(i);
            if (left <= l || i + 1 == points_.size()) {
                const Vec2D a = points_[i - 1], b = points_[i];
                const double f = l > 0 ? left / l : 0;
                return {Vec2D(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f),
                        Vec2D(b.x - a.x, b.y - a.y), t * length_};
            }
            left -= l;
        }
        return {Vec2D(), Vec2D(), 0};
    }
    void dispose() override {}

private:
    double segment(std::size_t i) const {
        return std::hypot(points_[i].x - points_[i - 1].x, points_[i].y - points_[i - 1].y);
    }
    std::vector<Vec2D> points_;
    double length_ = 0;
};

class FollowPathFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setPathRenderFactory(&factory);
        setFollowPathMeasureMaker([](native::RenderPath& path) {
            return std::make_unique<PolylineMeasure>(static_cast<PolylineRenderPath&>(path).points);
        });
    }
    void TearDown() override {
        setFollowPathMeasureMaker(nullptr);
        setPathRenderFactory(nullptr);
    }

    template <class T>
    std::shared_ptr<T> add(const Component& parent, const std::function<void(T&)>& init = {}) {
        auto object = std::make_shared<T>();
        if (init) init(*object);
        object->setParentId(parent.id());
        return doc.file.addObject(object);
    }
    std::shared_ptr<Node> node(const Component& parent, double x, double y) {
        return add<Node>(parent, [&](Node& n) {
            n.setX(x);
            n.setY(y);
        });
    }
    // An open straight path from (x0, 0) to (x1, 0) in a shape at the origin.
    std::shared_ptr<Shape> line(double x0, double x1) {
        auto shape = add<Shape>(*doc.artboard);
        auto path = add<PointsPath>(*shape, [](PointsPath& p) { p.setIsClosed(false); });
        for (double x : {x0, x1}) {
            add<StraightVertex>(*path, [&](StraightVertex& v) {
                v.setX(x);
                v.setY(0);
            });
        }
        return shape;
    }
    void settle() { doc.artboard->updateComponents(); }

    PolylineFactory factory;
    spine_test::DocumentFixture doc;
};

struct FollowCase {
    const char* name;
    double x0, x1;
    double distance, strength;
    bool orient, offset;
    double startRotation;
    double x, y, rotation;
};

const FollowCase followCases[] = {
    {"MidpointLeftToRight", 0, 100, 0.5, 1, true, false, 0, 50, 0, 0},
    {"MidpointRightToLeft", 100, 0, 0.5, 1, true, false, 0, 50, 0, pi},
    {"OrientOffKeepsRotation", 0, 100, 0.25, 1, false, false, 0.7, 25, 0, 0.7},
    {"HalfStrengthMovesHalfWay", 0, 100, 1, 0.5, false, false, 0, 55, 2.5, 0},
    {"OffsetAddsLocalPosition", 0, 100, 0.5, 1, false, true, 0, 60, 5, 0},
    // Strength 0 with orient takes the target's rotation and keeps the position.
    {"ZeroStrengthOrientTakesTargetRotation", 0, 100, 0.5, 0, true, false, 0.7, 10, 5, 0},
};

class FollowPathTest : public FollowPathFixture, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowPathTest, Places) {
    const FollowCase& c = GetParam();
    auto shape = line(c.x0, c.x1);
    auto n = node(*doc.artboard, 10, 5);
    n->setRotation(c.startRotation);
    add<FollowPathConstraint>(*n, [&](FollowPathConstraint& f) {
        f.setTargetId(shape->id());
        f.setDistance(c.distance);
        f.setStrength(c.strength);
        f.setOrient(c.orient);
        f.setOffset(c.offset);
    });
    settle();
    const Mat2D& w = n->worldTransform();
    EXPECT_NEAR(w[4], c.x, 1e-3);
    EXPECT_NEAR(w[5], c.y, 1e-3);
    const double r = std::atan2(w[1], w[0]);
    EXPECT_NEAR(std::cos(r), std::cos(c.rotation), 1e-5);
    EXPECT_NEAR(std::sin(r), std::sin(c.rotation), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowPathTest, ::testing::ValuesIn(followCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A target turned by 6.2 and a tangent at 0.1 differ by more than π: the
// blend goes the short way round (6.2 + 0.1832·s, not 6.2 − 6.1·s).
TEST_F(FollowPathFixture, OrientBlendsTheShortWayRound) {
    auto shape = add<Shape>(*doc.artboard, [](Shape& s) { s.setRotation(6.2); });
    auto path = add<PointsPath>(*shape, [](PointsPath& p) { p.setIsClosed(false); });
    const double local = 0.1 - 6.2;
    for (double l : {0.0, 100.0}) {
        add<StraightVertex>(*path, [&](StraightVertex& v) {
            v.setX(l * std::cos(local));
            v.setY(l * std::sin(local));
        });
    }
    auto n = node(*doc.artboard, 0, 0);
    auto c = add<FollowPathConstraint>(*n, [&](FollowPathConstraint& f) {
        f.setTargetId(shape->id());
        f.setOrient(true);
        f.setStrength(0.5);
    });
    settle();
    const Mat2D pulled = c->targetTransform(0.5);
    const double expected = 6.2 + (0.1 - 6.2 + 2 * pi) * 0.5;
    EXPECT_NEAR(std::atan2(pulled[1], pulled[0]), std::remainder(expected, 2 * pi), 1e-4);
}

TEST_F(FollowPathFixture, ValidTargetsAndCollapsedTarget) {
    auto shape = line(0, 100);
    auto plain = node(*doc.artboard, 0, 0);
    auto n = node(*doc.artboard, 3, 4);
    auto c = add<FollowPathConstraint>(*n);
    EXPECT_TRUE(c->validate()) << "no target";
    c->setTargetId(plain->id());
    EXPECT_FALSE(c->validate()) << "a plain node";
    c->setTargetId(shape->id());
    EXPECT_TRUE(c->validate());
    shape->propagateCollapse(true);
    settle();
    EXPECT_FLOAT_EQ(n->worldTransform()[4], 3);
    EXPECT_EQ(FollowPathConstraint::timelinePropertyUIKey(363), "follow_distance");
    EXPECT_EQ(ListFollowPathConstraint::timelinePropertyUIKey(363), "distance_start");
    EXPECT_EQ(ListFollowPathConstraint::timelinePropertyUIKey(364), "follow_orient");
    EXPECT_EQ(ListFollowPathConstraint::timelinePropertyUIKey(889), "distance_offset");
}

// ---- List follow path ----

// A list that hosts plain item transforms and runs its list constraints.
class FakeList : public Node, public ConstrainableList {
public:
    std::vector<Mat2D> items;
    std::vector<ListConstraint*> registered;

    void addListConstraint(ListConstraint& constraint) override {
        if (std::find(registered.begin(), registered.end(), &constraint) == registered.end()) {
            registered.push_back(&constraint);
        }
    }
    void removeListConstraint(ListConstraint& constraint) override {
        std::erase(registered, &constraint);
    }
    const Mat2D& listWorldTransform() const override { return worldTransform(); }
    std::vector<Mat2D*> listItemTransforms() override {
        std::vector<Mat2D*> out;
        for (Mat2D& m : items) out.push_back(&m);
        return out;
    }
    // Lists leave list constraints out of their ordinary constraint pass.
    void updateConstraints() override {}
    void runListConstraints() {
        for (ListConstraint* c : std::vector<ListConstraint*>(registered)) c->constrainList(*this);
    }
};

struct ListCase {
    const char* name;
    int count;
    double start, end, shift;
    std::vector<double> xs;
};

const ListCase listCases[] = {
    {"FiveEvenly", 5, 0, 1, 0, {0, 25, 50, 75, 100}},
    {"ShiftedThree", 3, 0.2, 0.8, 0.1, {30, 60, 90}},
    {"OneIgnoresEnd", 1, 0.4, 1, 0, {40}},
    {"EndBelowStartRunsBackwards", 3, 1, 0, 0, {100, 50, 0}},
    {"EmptyListChangesNothing", 0, 0, 1, 0, {}},
};

class ListFollowPathTest : public FollowPathFixture,
                           public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListFollowPathTest, PlacesItems) {
    const ListCase& c = GetParam();
    auto shape = line(0, 100);
    auto list = add<FakeList>(*doc.artboard);
    list->items.assign(c.count, Mat2D());
    add<ListFollowPathConstraint>(*list, [&](ListFollowPathConstraint& f) {
        f.setTargetId(shape->id());
        f.setDistance(c.start);
        f.setDistanceEnd(c.end);
        f.setDistanceOffset(c.shift);
    });
    settle();
    list->runListConstraints();
    ASSERT_EQ(list->items.size(), c.xs.size());
    for (std::size_t i = 0; i < c.xs.size(); ++i) EXPECT_NEAR(list->items[i][4], c.xs[i], 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListFollowPathTest, ::testing::ValuesIn(listCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FollowPathFixture, ListDestinationLocalBringsPathOutThroughList) {
    auto shape = line(0, 100);
    auto list = add<FakeList>(*doc.artboard, [](FakeList& l) { l.setX(1000); });
    list->items.assign(1, Mat2D());
    add<ListFollowPathConstraint>(*list, [&](ListFollowPathConstraint& f) {
        f.setTargetId(shape->id());
        f.setDistance(0.5);
        f.setDestSpaceValue(1);
    });
    settle();
    list->runListConstraints();
    EXPECT_NEAR(list->items[0][4], 1050, 1e-3);
}

TEST_F(FollowPathFixture, ListConstraintRegistersOnceAndSwitchesOff) {
    auto shape = line(0, 100);
    auto list = add<FakeList>(*doc.artboard);
    list->items.assign(2, Mat2D::fromTranslate(7, 7));
    auto c = add<ListFollowPathConstraint>(*list, [&](ListFollowPathConstraint& f) {
        f.setTargetId(shape->id());
    });
    settle();
    c->buildDependencies();
    c->buildDependencies();
    EXPECT_EQ(list->registered.size(), 1u);
    EXPECT_TRUE(c->validate());

    c->setFlag(ComponentFlags::editorHidden);
    list->runListConstraints();
    EXPECT_FLOAT_EQ(list->items[0][4], 7);
    c->clearFlag(ComponentFlags::editorHidden);
    list->runListConstraints();
    EXPECT_FLOAT_EQ(list->items[1][4], 100);

    auto plain = add<ListFollowPathConstraint>(*node(*doc.artboard, 0, 0));
    EXPECT_FALSE(plain->validate()) << "a list constraint needs a list";
}

// The list keeps plain links: a constraint that leaves must not stay on it.
TEST_F(FollowPathFixture, ListConstraintUnregistersOnRemovalAndReparent) {
    auto shape = line(0, 100);
    auto first = add<FakeList>(*doc.artboard);
    auto second = add<FakeList>(*doc.artboard);
    auto c = add<ListFollowPathConstraint>(*first, [&](ListFollowPathConstraint& f) {
        f.setTargetId(shape->id());
    });
    settle();
    ASSERT_EQ(first->registered.size(), 1u);

    c->setParentId(second->id());
    doc.file.cleanDirt();
    EXPECT_TRUE(first->registered.empty());
    EXPECT_EQ(second->registered.size(), 1u);
    EXPECT_EQ(c->registeredList(), second.get());

    c->remove();
    EXPECT_TRUE(second->registered.empty());
    c.reset();
    second->items.assign(1, Mat2D());
    second->runListConstraints();
    spine_test::expectEditsStillRecorded(doc.file);
}

// ---- Draggable ----

class RecordingProxy : public DraggableProxy {
public:
    std::vector<std::string>* log = nullptr;
    double threshold = 0;
    std::shared_ptr<Component> hit;

    std::shared_ptr<Component> hitComponent() const override { return hit; }
    bool isOpaque() const override { return true; }
    bool startDrag(const Vec2D& p, double) override {
        log->push_back("start " + std::to_string(static_cast<int>(p.x)));
        return true;
    }
    bool drag(const Vec2D& p, double) override {
        log->push_back("drag " + std::to_string(static_cast<int>(p.x)));
        return p.x >= threshold;
    }
    void endDrag() override { log->push_back("end"); }
};

class RecordingController : public DragEventReceiver {
public:
    std::vector<std::string>* log = nullptr;
    void dragStart(const Vec2D& p) override {
        log->push_back("dragStart " + std::to_string(static_cast<int>(p.x)));
    }
    void dragEnd(const Vec2D& p, const DragPointerEvent*) override {
        log->push_back("dragEnd " + std::to_string(static_cast<int>(p.x)));
    }
};

// A draggable constraint with proxies supplied by the test.
class ProxiedConstraint : public DraggableConstraint {
public:
    std::vector<std::shared_ptr<DraggableProxy>> proxies;
    std::vector<std::shared_ptr<DraggableProxy>> draggables() override { return proxies; }
};

struct DragStep {
    DragEventType type;
    int button;
    double x;
    bool over;
    DragProcessResult result;
};

struct DragCase {
    const char* name;
    double threshold;
    std::vector<DragStep> steps;
    std::vector<std::string> log;
};

using T = DragEventType;
using R = DragProcessResult;

const DragCase dragCases[] = {
    {"PressMoveRelease",
     0,
     {{T::down, 0, 1, true, R::none},
      {T::move, 0, 5, true, R::scroll},
      {T::move, 0, 9, false, R::scroll},
      {T::up, 0, 9, true, R::scroll}},
     {"start 1", "drag 5", "dragStart 5", "drag 9", "end", "dragEnd 9"}},
    {"PressReleaseWithoutMove",
     0,
     {{T::down, 0, 1, true, R::none}, {T::up, 0, 1, true, R::none}},
     {"start 1", "end"}},
    {"SecondaryButtonIgnored",
     0,
     {{T::down, 2, 1, true, R::none}, {T::move, 0, 5, true, R::none}, {T::up, 2, 5, true, R::none}},
     {}},
    {"ThresholdDeclinesSmallMoves",
     10,
     {{T::down, 0, 1, true, R::none},
      {T::move, 0, 4, true, R::none},
      {T::move, 0, 12, true, R::scroll},
      {T::up, 0, 12, true, R::scroll}},
     {"start 1", "drag 4", "drag 12", "dragStart 12", "end", "dragEnd 12"}},
    {"ReleaseAwayEndsDrag",
     0,
     {{T::down, 0, 1, true, R::none},
      {T::move, 0, 3, true, R::scroll},
      {T::up, 0, 50, false, R::scroll}},
     {"start 1", "drag 3", "dragStart 3", "end", "dragEnd 50"}},
};

class DragSequenceTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragSequenceTest, Records) {
    const DragCase& c = GetParam();
    spine_test::DocumentFixture doc;
    auto owner = doc.addNode<Node>(*doc.artboard);
    auto constraint = std::make_shared<ProxiedConstraint>();
    constraint->setParentId(owner->id());
    doc.file.addObject(constraint);
    std::vector<std::string> log;
    auto proxy = std::make_shared<RecordingProxy>();
    proxy->log = &log;
    proxy->threshold = c.threshold;
    proxy->hit = owner;
    constraint->proxies = {proxy};
    RecordingController controller;
    controller.log = &log;

    auto groups = constraint->listenerGroups();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].targets.size(), 1u);
    EXPECT_EQ(groups[0].targets[0].component.lock(), owner);
    EXPECT_TRUE(groups[0].targets[0].opaque);
    for (const DragStep& step : c.steps) {
        DragPointerEvent event{1.5};
        EXPECT_EQ(groups[0].group->processEvent({step.x, 0}, &event, step.type, step.button,
                                                step.over, controller),
                  step.result);
    }
    EXPECT_EQ(log, c.log);
    EXPECT_FALSE(groups[0].group->isDragging());
}

INSTANTIATE_TEST_SUITE_P(Cases, DragSequenceTest, ::testing::ValuesIn(dragCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The controller keeps its groups after the constraint is gone: a press
// then reaches no freed object and does nothing.
TEST(DraggableConstraint, GroupOutlivingItsConstraintDoesNothing) {
    spine_test::DocumentFixture doc;
    auto owner = doc.addNode<Node>(*doc.artboard);
    auto constraint = std::make_shared<ProxiedConstraint>();
    constraint->setParentId(owner->id());
    doc.file.addObject(constraint);
    std::vector<std::string> log;
    auto proxy = std::make_shared<RecordingProxy>();
    proxy->log = &log;
    constraint->proxies = {proxy};
    auto groups = constraint->listenerGroups();
    RecordingController controller;
    controller.log = &log;

    constraint->remove();
    constraint.reset();
    proxy.reset();
    EXPECT_EQ(groups[0].group->processEvent({1, 0}, nullptr, T::down, 0, true, controller),
              R::none);
    EXPECT_EQ(groups[0].group->processEvent({5, 0}, nullptr, T::move, 0, true, controller),
              R::none);
    EXPECT_TRUE(log.empty());
    spine_test::expectEditsStillRecorded(doc.file);
}

TEST(DraggableConstraint, DirectionFromIndex) {
    auto c = std::make_shared<ProxiedConstraint>();
    c->setDirectionValue(7);
    EXPECT_EQ(c->direction(), DraggableConstraintDirection::horizontal);
    c->setDirectionValue(2);
    EXPECT_TRUE(c->constrainsHorizontal());
    EXPECT_TRUE(c->constrainsVertical());
    EXPECT_TRUE(c->constrainsAll());
    c->setDirectionValue(1);
    EXPECT_FALSE(c->constrainsHorizontal());
    EXPECT_EQ(toString(c->direction()), "DraggableConstraintDirection.vertical");
    EXPECT_TRUE(c->listenerGroups().empty()) << "no proxies, no groups";
}

}  // namespace
}  // namespace kavo::model
