// The generated runtime writer of 100k double key frames next to a hand-coded
// BinaryWriter loop writing the same bytes (checked equal before timing). Each
// key frame has a frame, cubic interpolation, an interpolator and a value, and
// an owner id that runtime files leave out. The ratio is the figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "core/runtime/runtime_id_converter.hpp"
#include "kavo_core/generated/key_frame_double.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::core::Id;
using kavo::model::KeyFrameDouble;
using kavo::native::BinaryWriter;

constexpr int kKeyFrames = 100'000;
constexpr int64_t kInterpolatorIndex = 3;

// Every id is the one interpolator, at a fixed runtime index.
class OneIndexConverter : public kavo::core::RuntimeIdConverter {
public:
    int64_t from(const Id&, kavo::core::PropertyKey) override { return kInterpolatorIndex; }
    int64_t fromString(const std::string&) override { return -1; }
    int64_t fromLibraryString(const std::string&) override { return -1; }
    void add(const Id&, int64_t, kavo::core::PropertyKey) override {}
};

struct KeyFrames {
    std::vector<std::unique_ptr<KeyFrameDouble>> frames;
    std::vector<double> values;

    KeyFrames() {
        frames.reserve(kKeyFrames);
        for (int i = 0; i < kKeyFrames; ++i) {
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

std::vector<uint8_t> writeGenerated(const KeyFrames& data) {
    BinaryWriter writer(1 << 20);
    kavo::core::PropertyToField fields;
    OneIndexConverter converter;
    const kavo::core::ExportScope scope;
    for (const auto& frame : data.frames)
        frame->writeRuntimeProperties(writer, fields, converter, scope);
    return writer.toBytes();
}

std::vector<uint8_t> writeByHand(const KeyFrames& data) {
    BinaryWriter writer(1 << 20);
    for (int i = 0; i < kKeyFrames; ++i) {
        writer.writeVarUint(67);
        writer.writeVarUint(static_cast<uint64_t>(i + 1));
        writer.writeVarUint(68);
        writer.writeVarUint(2);
        writer.writeVarUint(69);
        writer.writeVarUint(kInterpolatorIndex);
        writer.writeVarUint(70);
        writer.writeFloat32(data.values[static_cast<size_t>(i)]);
    }
    return writer.toBytes();
}

void BM_KeyFrameDoubleRuntimeProperties(benchmark::State& state) {
    const KeyFrames& data = keyFrames();
    const auto expected = writeByHand(data);
    if (writeGenerated(data) != expected) {
        std::cerr << "the generated writer and the hand-coded one disagree\n";
        std::abort();
    }
    kavo::bench::sideBySide(
        state, "hand-coded BinaryWriter", static_cast<int64_t>(expected.size()),
        [&] { benchmark::DoNotOptimize(writeGenerated(data)); },
        [&] { benchmark::DoNotOptimize(writeByHand(data)); });
}
BENCHMARK(BM_KeyFrameDoubleRuntimeProperties)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
