#include <cmath>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

namespace {

native::Mat2D rotationScaleMatrix(double rotation, double scaleX, double scaleY) {
    native::Mat2D m;
    native::Mat2D::fromRotation(m, rotation);
    native::Mat2D::scaleByValues(m, scaleX, scaleY);
    return m;
}

// Min and max in order whatever the sign of the size.
native::AABB orderedBox(double x, double y, double width, double height) {
    return {std::min(x, x + width), std::min(y, y + height), std::max(x, x + width),
            std::max(y, y + height)};
}

bool isFiniteBox(const native::AABB& box) {
    return std::isfinite(box.minX()) && std::isfinite(box.minY()) && std::isfinite(box.maxX()) &&
           std::isfinite(box.maxY());
}

bool stageBoxesOverlap(const native::AABB& b, const native::AABB& w) {
    return !(b.minX() - w.maxX() > 0 || b.minY() - w.maxY() > 0 || w.minX() - b.maxX() > 0 ||
             w.minY() - b.maxY() > 0);
}

}  // namespace

native::Vec2D Artboard::origin() const {
    return {actualWidth() * originX(), actualHeight() * originY()};
}

native::Vec2D Artboard::originWorld() const {
    return {x() + actualWidth() * originX(), y() + actualHeight() * originY()};
}

native::Mat2D Artboard::selfTransform() const {
    return rotationScaleMatrix(rotation(), scaleX(), scaleY());
}

bool Artboard::hasSelfTransform() const {
    return !(rotation() == 0 && scaleX() == 1 && scaleY() == 1);
}

native::Mat2D Artboard::stageTransform() const {
    const native::Mat2D m = selfTransform();
    const native::Vec2D o = originWorld();
    return {m[0], m[1], m[2], m[3], o.x, o.y};
}

native::Mat2D Artboard::stageFrameTransform() const {
    if (!hasSelfTransform()) return native::Mat2D();
    const native::Vec2D o = originWorld();
    return native::Mat2D::fromTranslate(o.x, o.y)
        .mul(selfTransform())
        .mul(native::Mat2D::fromTranslate(-o.x, -o.y));
}

native::AABB Artboard::localBounds() const { return {0, 0, actualWidth(), actualHeight()}; }

native::AABB Artboard::localContentBounds() const {
    const double w = actualWidth(), h = actualHeight();
    return {-originX() * w, -originY() * h, (1 - originX()) * w, (1 - originY()) * h};
}

native::AABB Artboard::worldBounds() const {
    return {x(), y(), x() + actualWidth(), y() + actualHeight()};
}

native::Mat2D Artboard::transformMat(const native::Mat2D& m) const {
    if (hasSelfTransform()) return stageTransform().mul(m);
    native::Mat2D out;
    return native::Mat2D::translate(out, m, originWorld());
}

native::AABB Artboard::transformBounds(const native::AABB& box) const {
    if (hasSelfTransform()) {
        const native::Mat2D m = stageTransform();
        const native::Vec2D corners[] = {m.mapXY(box.minX(), box.minY()),
                                         m.mapXY(box.maxX(), box.minY()),
                                         m.mapXY(box.minX(), box.maxY()),
                                         m.mapXY(box.maxX(), box.maxY())};
        return native::AABB::fromPoints(corners);
    }
    const native::Vec2D o = originWorld();
    return {box.minX() + o.x, box.minY() + o.y, box.maxX() + o.x, box.maxY() + o.y};
}

native::Vec2D Artboard::translate(const native::Vec2D& p) const {
    if (hasSelfTransform()) return stageTransform() * p;
    return originWorld() + p;
}

native::Vec2D Artboard::translateToWorld(const native::Vec2D& p) const {
    if (hasSelfTransform()) {
        native::Mat2D inverse;
        if (native::Mat2D::invert(inverse, stageTransform())) return inverse * p;
    }
    return p - originWorld();
}

bool Artboard::worldContains(const native::Vec2D& p) const {
    const native::Vec2D q = translateToWorld(p);
    const native::AABB b = localContentBounds();
    return b.minX() <= q.x && q.x <= b.maxX() && b.minY() <= q.y && q.y <= b.maxY();
}

void Artboard::moveToEmptySpace(bool newLine, const Artboard* relativeTo) {
    KavoFile* file = document();
    if (file == nullptr) return;
    double left = relativeTo != nullptr ? relativeTo->x() : x();
    double top = relativeTo != nullptr ? relativeTo->y() : y();
    if (!std::isfinite(left)) left = 0;
    if (!std::isfinite(top)) top = 0;
    // A NaN or infinite size takes no room; a negative one is measured from
    // the far edge.
    const double w = std::isfinite(actualWidth()) ? actualWidth() : 0;
    const double h = std::isfinite(actualHeight()) ? actualHeight() : 0;
    native::AABB box = orderedBox(left, top, w, h);
    const auto others = file->artboards();
    // Every step passes one artboard, so a free place is found within this
    // many; the bound only guards against a layout that keeps sending it back.
    for (std::size_t step = 0; step <= others.size(); ++step) {
        const Artboard* blocking = nullptr;
        native::AABB blockingBox;
        for (const auto& other : others) {
            if (other.get() == this) continue;
            native::AABB w = orderedBox(other->x(), other->y(), other->actualWidth(),
                                        other->actualHeight());
            if (!isFiniteBox(w) || !stageBoxesOverlap(box, w)) continue;
            blocking = other.get();
            blockingBox = w;
            break;
        }
        if (blocking == nullptr) break;
        const double nextLeft = newLine ? blockingBox.minX() : blockingBox.maxX() + 100;
        const double nextTop = newLine ? blockingBox.maxY() + 100 : blockingBox.minY();
        box = native::AABB(nextLeft, nextTop, nextLeft + box.width(), nextTop + box.height());
    }
    // Only the position moves: the size stays as stored, so an animating
    // timeline gets no size key.
    const native::Vec2D shift = {box.minX() - std::min(left, left + w),
                                 box.minY() - std::min(top, top + h)};
    setX(left + shift.x);
    setY(top + shift.y);
}

native::Mat2D Artboard::undoSelfTransformAt(native::Vec2D origin, double rotation, double scaleX,
                                            double scaleY) {
    if (rotation == 0 && scaleX == 1 && scaleY == 1) return native::Mat2D();
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, rotationScaleMatrix(rotation, scaleX, scaleY))) {
        return native::Mat2D();
    }
    return native::Mat2D::fromTranslate(origin.x, origin.y)
        .mul(inverse)
        .mul(native::Mat2D::fromTranslate(-origin.x, -origin.y));
}

native::Mat2D Artboard::frameUntransformedBox(const native::AABB& box, const native::AABB& frame,
                                              native::Vec2D origin, double rotation,
                                              double scaleX, double scaleY) {
    if (box.width() <= 0 || box.height() <= 0) return native::Mat2D();
    const native::Mat2D a =
        native::Mat2D::fromScaleAndTranslation(frame.width() / box.width(),
                                               frame.height() / box.height(), frame.minX(),
                                               frame.minY());
    const native::Mat2D b =
        native::Mat2D::fromTranslate(-(box.minX() + origin.x), -(box.minY() + origin.y));
    return a.mul(b).mul(undoSelfTransformAt(origin, rotation, scaleX, scaleY));
}

void Artboard::xChanged(double, double) { addDirt(ComponentDirt::worldTransform); }

void Artboard::yChanged(double, double) { addDirt(ComponentDirt::worldTransform); }

void Artboard::originXChanged(double, double) { addDirt(ComponentDirt::worldTransform); }

void Artboard::originYChanged(double, double) { addDirt(ComponentDirt::worldTransform); }

}  // namespace kavo::model
