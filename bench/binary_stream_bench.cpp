// Writing and reading 1M varuints and 1M float32 values through the byte
// streams. Each case runs its peer in the same iterations: protobuf's varint
// coder for varuints, a memcpy of the same bytes for float32 values.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::bench::sideBySide;
using kavo::native::BinaryReader;
using kavo::native::BinaryWriter;
namespace pbio = google::protobuf::io;

constexpr int kCount = 1'000'000;

const std::vector<uint64_t>& varUints() {
    static const std::vector<uint64_t> values = [] {
        std::mt19937_64 random(7);
        std::vector<uint64_t> v(kCount);
        // Mostly small keys and counts, some larger ids.
        for (auto& x : v) x = random() % 8 == 0 ? random() % (uint64_t{1} << 35) : random() % 2000;
        return v;
    }();
    return values;
}

const std::vector<double>& floats() {
    static const std::vector<double> values = [] {
        std::vector<double> v(kCount);
        for (int i = 0; i < kCount; i++) v[i] = i * 0.25;
        return v;
    }();
    return values;
}

template <class Value, class Write>
std::vector<uint8_t> encodedWith(const std::vector<Value>& values, Write write) {
    BinaryWriter writer;
    for (Value v : values) write(writer, v);
    return writer.toBytes();
}

const std::vector<uint8_t>& encodedVarUints() {
    static const auto bytes =
        encodedWith(varUints(), [](BinaryWriter& w, uint64_t v) { w.writeVarUint(v); });
    return bytes;
}

const std::vector<uint8_t>& encodedFloats() {
    static const auto bytes =
        encodedWith(floats(), [](BinaryWriter& w, double v) { w.writeFloat32(v); });
    return bytes;
}

int64_t sizeOf(const std::vector<uint8_t>& bytes) {
    return static_cast<int64_t>(bytes.size());
}

// The memcpy peer: the same bytes copied into a target made fresh (arg 0,
// paying for its pages as a fresh writer does) or kept (arg 1).
class CopyPeer {
public:
    CopyPeer(const std::vector<uint8_t>& source, bool fresh)
        : source_(source), fresh_(fresh), kept_(source.size()) {}
    void operator()() {
        std::unique_ptr<uint8_t[]> target;
        uint8_t* out = kept_.data();
        if (fresh_) {
            target = std::make_unique_for_overwrite<uint8_t[]>(source_.size());
            out = target.get();
        }
        std::memcpy(out, source_.data(), source_.size());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }

private:
    const std::vector<uint8_t>& source_;
    bool fresh_;
    std::vector<uint8_t> kept_;
};

// Arg 0: a fresh writer each time (growth from 1 KiB included), against
// protobuf writing into a fresh string; arg 1: one writer rewound and reused,
// as long-lived encoders do, against protobuf writing into a kept array.
void BM_WriteVarUint(benchmark::State& state) {
    const auto& values = varUints();
    const bool fresh = state.range(0) == 0;
    BinaryWriter reused;
    std::vector<uint8_t> array(encodedVarUints().size() + 64);
    sideBySide(
        state, "protobuf CodedOutputStream::WriteVarint64", sizeOf(encodedVarUints()),
        [&] {
            BinaryWriter freshWriter;
            BinaryWriter& writer = fresh ? freshWriter : reused;
            writer.setWriteIndex(0);
            for (uint64_t v : values) writer.writeVarUint(v);
            benchmark::DoNotOptimize(writer.uint8Buffer().data());
        },
        [&] {
            std::string text;
            if (fresh) {
                pbio::StringOutputStream stream(&text);
                pbio::CodedOutputStream coded(&stream);
                for (uint64_t v : values) coded.WriteVarint64(v);
            } else {
                pbio::ArrayOutputStream stream(array.data(), static_cast<int>(array.size()));
                pbio::CodedOutputStream coded(&stream);
                for (uint64_t v : values) coded.WriteVarint64(v);
            }
            benchmark::DoNotOptimize(text.data());
            benchmark::DoNotOptimize(array.data());
        });
}

void BM_ReadVarUint(benchmark::State& state) {
    const auto& bytes = encodedVarUints();
    sideBySide(
        state, "protobuf CodedInputStream::ReadVarint64", sizeOf(bytes),
        [&] {
            BinaryReader reader(bytes);
            uint64_t sum = 0;
            while (!reader.isEOF()) sum += reader.readVarUint();
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            pbio::CodedInputStream coded(bytes.data(), static_cast<int>(bytes.size()));
            uint64_t sum = 0;
            uint64_t v = 0;
            while (coded.ReadVarint64(&v)) sum += v;
            benchmark::DoNotOptimize(sum);
        });
}

// Args as for varuints; the peer copies the same bytes.
void BM_WriteFloat32(benchmark::State& state) {
    const auto& values = floats();
    const bool fresh = state.range(0) == 0;
    BinaryWriter reused;
    sideBySide(
        state, "memcpy", sizeOf(encodedFloats()),
        [&] {
            BinaryWriter freshWriter;
            BinaryWriter& writer = fresh ? freshWriter : reused;
            writer.setWriteIndex(0);
            for (double v : values) writer.writeFloat32(v);
            benchmark::DoNotOptimize(writer.uint8Buffer().data());
        },
        CopyPeer(encodedFloats(), fresh));
}

// Decodes into an array of doubles, as a reader of vertex lists would; the
// peer copies the same bytes.
void BM_ReadFloat32(benchmark::State& state) {
    const auto& bytes = encodedFloats();
    std::vector<double> decoded(kCount);
    sideBySide(
        state, "memcpy", sizeOf(bytes),
        [&] {
            BinaryReader reader(bytes);
            for (double& v : decoded) v = reader.readFloat32();
            benchmark::DoNotOptimize(decoded.data());
            benchmark::ClobberMemory();
        },
        CopyPeer(bytes, false));
}

BENCHMARK(BM_WriteVarUint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVarUint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloat32)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloat32)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
