// Decoding a gamepad batch of 10k change records (one device, one to four
// changes each, buttons and axes), with a memcpy of the batch's bytes as
// the peer in the same iterations. The decoder keeps the device across
// iterations, as a playing state machine's controller does.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kavo_core/animation/gamepad_batch_decoder.hpp"
#include "side_by_side.hpp"

namespace {

constexpr int kRecords = 10'000;

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

const std::vector<uint8_t>& connectBatch() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        putU32(out, 2);
        out.insert(out.end(), {0, 1, 0, 0, 0, 0, 17, 6, 0});
        for (int i = 0; i < 17 + 6; ++i) putU32(out, 0);
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& changeBatch() {
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 random(7);
        std::vector<uint8_t> out;
        putU32(out, 2);
        for (int record = 0; record < kRecords; ++record) {
            const int count = 1 + static_cast<int>(random() % 4);
            out.insert(out.end(), {1, 1, 0, 0, 0, static_cast<uint8_t>(count)});
            for (int k = 0; k < count; ++k) {
                const bool axis = random() % 3 == 0;
                out.push_back(axis ? 1 : 0);
                out.push_back(static_cast<uint8_t>(random() % (axis ? 6 : 17)));
                const float value = static_cast<float>(random() % 1000) / 1000.0F;
                putU32(out, std::bit_cast<uint32_t>(value));
            }
        }
        return out;
    }();
    return bytes;
}

class CopyGamepadBatch {
public:
    CopyGamepadBatch() : target_(changeBatch().size()) {}
    void operator()() {
        std::memcpy(target_.data(), changeBatch().data(), target_.size());
        benchmark::DoNotOptimize(target_.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<uint8_t> target_;
};

void BM_DecodeGamepadChanges(benchmark::State& state) {
    kavo::model::GamepadBatchDecoder decoder;
    decoder.decode(connectBatch());
    size_t invocations = 0;
    kavo::bench::sideBySide(
        state, "memcpy of the batch's bytes", static_cast<int64_t>(changeBatch().size()),
        [&] {
            auto out = decoder.decode(changeBatch());
            invocations = out.size();
            benchmark::DoNotOptimize(out.data());
        },
        CopyGamepadBatch());
    state.counters["records"] = kRecords;
    state.counters["invocations"] = static_cast<double>(invocations);
}

}  // namespace

BENCHMARK(BM_DecodeGamepadChanges)->UseManualTime()->Unit(benchmark::kMillisecond);
