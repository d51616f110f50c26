// The generated runtime writers next to hand-coded BinaryWriter loops writing
// the same bytes (checked equal before timing), for 100k objects each:
// - double key frames with a frame, cubic interpolation, an interpolator and
//   a value, and an owner id that runtime files leave out;
// - rectangles with a parent, a position, a size and one linked corner radius.
// The ratios are the figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "core/runtime/runtime_id_converter.hpp"
#include "kavo_core/generated/key_frame_double.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::core::Id;
using kavo::model::KeyFrameDouble;
using kavo::model::Rectangle;
using kavo::native::BinaryWriter;

constexpr int kObjects = 100'000;
constexpr int64_t kLinkIndex = 3;

// Every id is one linked object (interpolator, parent) at a fixed runtime index.
class OneIndexConverter : public kavo::core::RuntimeIdConverter {
public:
    int64_t from(const Id&, kavo::core::PropertyKey) override { return kLinkIndex; }
    int64_t fromString(const std::string&) override { return -1; }
    int64_t fromLibraryString(const std::string&) override { return -1; }
    void add(const Id&, int64_t, kavo::core::PropertyKey) override {}
};

struct KeyFrames {
    std::vector<std::unique_ptr<KeyFrameDouble>> frames;
    std::vector<double> values;

    KeyFrames() {
        frames.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            auto frame = std::make_unique<KeyFrameDouble>();
            frame->setKeyedPropertyId(Id(1, 7));
            frame->setFrame(i + 1);
            frame->setInterpolationType(2);
            frame->setInterpolatorId(Id(1, 9));
            frame->setValue(0.5 * i + 0.25);
            values.push_back(frame->value());
            frames.push_back(std::move(frame));
        }
    }
};

const KeyFrames& keyFrames() {
    static const KeyFrames data;
    return data;
}

template <class Object>
std::vector<uint8_t> writeGenerated(const std::vector<std::unique_ptr<Object>>& objects) {
    BinaryWriter writer(1 << 20);
    kavo::core::PropertyToField fields;
    OneIndexConverter converter;
    const kavo::core::ExportScope scope;
    for (const auto& object : objects)
        object->writeRuntimeProperties(writer, fields, converter, scope);
    return writer.toBytes();
}

std::vector<uint8_t> writeByHand(const KeyFrames& data) {
    BinaryWriter writer(1 << 20);
    for (int i = 0; i < kObjects; ++i) {
        writer.writeVarUint(67);
        writer.writeVarUint(static_cast<uint64_t>(i + 1));
        writer.writeVarUint(68);
        writer.writeVarUint(2);
        writer.writeVarUint(69);
        writer.writeVarUint(kLinkIndex);
        writer.writeVarUint(70);
        writer.writeFloat32(data.values[static_cast<size_t>(i)]);
    }
    return writer.toBytes();
}

// Times the generated writer against the hand-coded one, once both are
// known to write the same bytes.
template <class Object, class ByHand>
void generatedNextToByHand(benchmark::State& state,
                           const std::vector<std::unique_ptr<Object>>& objects, ByHand&& byHand) {
    const auto expected = byHand();
    if (writeGenerated(objects) != expected) {
        std::cerr << "the generated writer and the hand-coded one disagree\n";
        std::abort();
    }
    kavo::bench::sideBySide(
        state, "hand-coded BinaryWriter", static_cast<int64_t>(expected.size()),
        [&] { benchmark::DoNotOptimize(writeGenerated(objects)); },
        [&] { benchmark::DoNotOptimize(byHand()); });
}

void BM_KeyFrameDoubleRuntimeProperties(benchmark::State& state) {
    const KeyFrames& data = keyFrames();
    generatedNextToByHand(state, data.frames, [&] { return writeByHand(data); });
}
BENCHMARK(BM_KeyFrameDoubleRuntimeProperties)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Rectangles {
    std::vector<std::unique_ptr<Rectangle>> shapes;

    Rectangles() {
        shapes.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            auto shape = std::make_unique<Rectangle>();
            shape->setParentId(Id(1, 2));
            shape->setX(1.0 + i * 0.5);
            shape->setY(1.0 + i * 0.25);
            shape->setWidth(40.0 + i % 7);
            shape->setHeight(30.0 + i % 5);
            shape->setCornerRadiusTL(4.0);
            shapes.push_back(std::move(shape));
        }
    }
};

std::vector<uint8_t> writeRectanglesByHand(const Rectangles& data) {
    BinaryWriter writer(1 << 20);
    for (const auto& shape : data.shapes) {
        writer.writeVarUint(5);
        writer.writeVarUint(kLinkIndex);
        writer.writeVarUint(13);
        writer.writeFloat32(shape->x());
        writer.writeVarUint(14);
        writer.writeFloat32(shape->y());
        writer.writeVarUint(20);
        writer.writeFloat32(shape->width());
        writer.writeVarUint(21);
        writer.writeFloat32(shape->height());
        writer.writeVarUint(31);
        writer.writeFloat32(shape->cornerRadiusTL());
    }
    return writer.toBytes();
}

void BM_RectangleRuntimeProperties(benchmark::State& state) {
    static const Rectangles data;
    generatedNextToByHand(state, data.shapes, [&] { return writeRectanglesByHand(data); });
}
BENCHMARK(BM_RectangleRuntimeProperties)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
