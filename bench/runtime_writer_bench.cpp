// The generated runtime writers next to hand-coded BinaryWriter loops writing
// the same bytes (checked equal before timing), for 100k objects each:
// - double key frames with a frame, cubic interpolation, an interpolator and
//   a value, and an owner id that runtime files leave out;
// - rectangles with a parent, a position, a size and one linked corner radius;
// - view-model instance values of five kinds (the live runtime mirror exports
//   them often), and 10k data-bind contexts with their source paths.
// The ratios are the figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/runtime_id_converter.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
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

// Instance values of five kinds in turn (number, text, bool, colour, enum),
// none at its default, each naming its view-model property, which the runtime
// file carries as an index.
struct InstanceValues {
    std::vector<std::unique_ptr<kavo::model::ModelObject>> values;

    InstanceValues() {
        values.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) values.push_back(make(i));
    }

    static std::unique_ptr<kavo::model::ModelObject> make(int i) {
        std::unique_ptr<kavo::model::ViewModelInstanceValue> value;
        switch (i % 5) {
            case 0: {
                auto number = std::make_unique<kavo::model::ViewModelInstanceNumber>();
                number->setPropertyValue(0.5 * i + 0.25);
                value = std::move(number);
                break;
            }
            case 1: {
                auto text = std::make_unique<kavo::model::ViewModelInstanceString>();
                text->setPropertyValue("item " + std::to_string(i));
                value = std::move(text);
                break;
            }
            case 2: {
                auto flag = std::make_unique<kavo::model::ViewModelInstanceBoolean>();
                flag->setPropertyValue(true);
                value = std::move(flag);
                break;
            }
            case 3: {
                auto colour = std::make_unique<kavo::model::ViewModelInstanceColor>();
                colour->setPropertyValue(0xFF000000 | (i + 1));
                value = std::move(colour);
                break;
            }
            default: {
                auto choice = std::make_unique<kavo::model::ViewModelInstanceEnum>();
                choice->setPropertyValue(Id(1, 40));
                value = std::move(choice);
                break;
            }
        }
        value->setViewModelInstanceId(Id(1, 30));  // never in runtime files
        value->setViewModelPropertyId(Id(1, 31));
        return value;
    }
};

std::vector<uint8_t> writeInstanceValuesByHand() {
    BinaryWriter writer(1 << 20);
    for (int i = 0; i < kObjects; ++i) {
        writer.writeVarUint(554);
        writer.writeVarUint(kLinkIndex);
        switch (i % 5) {
            case 0:
                writer.writeVarUint(575);
                writer.writeFloat32(0.5 * i + 0.25);
                break;
            case 1:
                writer.writeVarUint(561);
                writer.writeString("item " + std::to_string(i));
                break;
            case 2:
                writer.writeVarUint(593);
                writer.writeUint8(1);
                break;
            case 3:
                writer.writeVarUint(555);
                writer.writeUint32(0xFF000000u | static_cast<uint32_t>(i + 1));
                break;
            default:
                writer.writeVarUint(560);
                writer.writeVarUint(kLinkIndex);
                break;
        }
    }
    return writer.toBytes();
}

void BM_InstanceValueRuntimeProperties(benchmark::State& state) {
    static const InstanceValues data;
    generatedNextToByHand(state, data.values, [] { return writeInstanceValuesByHand(); });
}
BENCHMARK(BM_InstanceValueRuntimeProperties)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kBinds = 10'000;

// Data-bind contexts with a bound key, flags, a converter and a source path
// of three ids (one index each).
struct BindContexts {
    std::vector<std::unique_ptr<kavo::model::DataBindContext>> binds;

    BindContexts() {
        binds.reserve(kBinds);
        for (int i = 0; i < kBinds; ++i) {
            auto bind = std::make_unique<kavo::model::DataBindContext>();
            bind->setTargetId(Id(1, 50));  // never in runtime files
            bind->setPropertyKey(13 + i % 3);
            bind->setFlags(i % 2 == 0 ? 2 : 0);
            bind->setConverterId(Id(1, 51));
            bind->setSourcePathIds(kavo::core::IdList{Id(1, 60), Id(1, 61), Id(1, 62)});
            binds.push_back(std::move(bind));
        }
    }
};

std::vector<uint8_t> writeBindContextsByHand() {
    BinaryWriter writer(1 << 20);
    for (int i = 0; i < kBinds; ++i) {
        writer.writeVarUint(586);
        writer.writeVarUint(static_cast<uint64_t>(13 + i % 3));
        if (i % 2 == 0) {
            writer.writeVarUint(587);
            writer.writeVarUint(2);
        }
        writer.writeVarUint(660);
        writer.writeVarUint(kLinkIndex);
        writer.writeVarUint(588);
        writer.writeVarUint(3);
        for (int id = 0; id < 3; ++id) writer.writeVarUint(kLinkIndex);
    }
    return writer.toBytes();
}

void BM_DataBindContextRuntimeProperties(benchmark::State& state) {
    static const BindContexts data;
    generatedNextToByHand(state, data.binds, [] { return writeBindContextsByHand(); });
}
BENCHMARK(BM_DataBindContextRuntimeProperties)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
