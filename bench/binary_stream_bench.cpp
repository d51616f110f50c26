// Writing and reading 1M varuints and 1M float32 values through the byte
// streams, next to a memcpy of the same byte count: the ratio is the figure.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace {

using kavo::native::BinaryReader;
using kavo::native::BinaryWriter;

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

std::vector<uint8_t> encodedVarUints() {
    BinaryWriter writer;
    for (uint64_t v : varUints()) writer.writeVarUint(v);
    return writer.toBytes();
}

// Arg 0: a fresh writer each time (growth from 1 KiB included);
// arg 1: one writer rewound and reused, as long-lived encoders do.
void BM_WriteVarUint(benchmark::State& state) {
    const auto& values = varUints();
    BinaryWriter reused;
    for (auto _ : state) {
        BinaryWriter fresh;
        BinaryWriter& writer = state.range(0) == 0 ? fresh : reused;
        writer.setWriteIndex(0);
        for (uint64_t v : values) writer.writeVarUint(v);
        benchmark::DoNotOptimize(writer.uint8Buffer().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(encodedVarUints().size()));
}

void BM_ReadVarUint(benchmark::State& state) {
    const auto bytes = encodedVarUints();
    for (auto _ : state) {
        BinaryReader reader(bytes);
        uint64_t sum = 0;
        while (!reader.isEOF()) sum += reader.readVarUint();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_WriteFloat32(benchmark::State& state) {
    BinaryWriter reused;
    for (auto _ : state) {
        BinaryWriter fresh;
        BinaryWriter& writer = state.range(0) == 0 ? fresh : reused;
        writer.setWriteIndex(0);
        for (int i = 0; i < kCount; i++) writer.writeFloat32(i * 0.25);
        benchmark::DoNotOptimize(writer.uint8Buffer().data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kCount} * 4);
}

void BM_ReadFloat32(benchmark::State& state) {
    BinaryWriter writer;
    for (int i = 0; i < kCount; i++) writer.writeFloat32(i * 0.25);
    const auto bytes = writer.toBytes();
    for (auto _ : state) {
        BinaryReader reader(bytes);
        double sum = 0;
        for (int i = 0; i < kCount; i++) sum += reader.readFloat32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kCount} * 4);
}

// The floor: copying the same number of bytes as the varuint stream (arg 0)
// or the float stream (arg 1).
void BM_Memcpy(benchmark::State& state) {
    const size_t size = state.range(0) == 0 ? encodedVarUints().size() : size_t{kCount} * 4;
    std::vector<uint8_t> source(size, 1), target(size);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), size);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

BENCHMARK(BM_WriteVarUint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVarUint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloat32)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloat32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
