#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace kavo::native {

// The floats the verbs consume; -1 as soon as a verb is not one of the five codes.
int64_t pointsRequiredForVerbs(const std::vector<uint8_t>& verbs);

// A path collected in the engine's format. Typed copies are made on first
// read and dropped by every edit.
class PathOpsPathBuffers {
public:
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadTo(double cx, double cy, double x, double y);
    void cubicTo(double ax, double ay, double bx, double by, double x, double y);
    void close();

    const std::vector<float>& points() const;
    const std::vector<uint8_t>& verbs() const;
    bool isConsistent() const;

private:
    void add(uint8_t verb, std::initializer_list<double> coordinates);

    std::vector<double> pointList_;
    std::vector<int> verbList_;
    mutable std::optional<std::vector<float>> points_;
    mutable std::optional<std::vector<uint8_t>> verbs_;
};

}  // namespace kavo::native
