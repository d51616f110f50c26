// Encoding and decoding a change set of 100k property changes of mixed field
// types (values through their codecs, then the change set's byte form). Each
// case runs its peer, a memcpy of the whole change set's bytes, in the same
// iterations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/change_set/change_set.hpp"
#include "core/codec/core_field_types.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "side_by_side.hpp"

namespace {

using namespace kavo::core;
using kavo::native::BinaryReader;
using kavo::native::BinaryWriter;

constexpr int kChanges = 100'000;
constexpr int kChangesPerObject = 10;

struct Property {
    PropertyKey key;
    const AnyCoreFieldType* codec;
    CoreValue value;
};

// The recorded values of one operation: per object, ten properties of mixed kinds.
const std::vector<std::vector<Property>>& operation() {
    static const std::vector<std::vector<Property>> objects = [] {
        std::mt19937_64 random(11);
        std::vector<std::vector<Property>> result(kChanges / kChangesPerObject);
        for (auto& properties : result) {
            properties = {
                {13, &CoreDoubleType::instance(), static_cast<double>(random() % 1000) / 4},
                {14, &CoreDoubleType::instance(), static_cast<double>(random() % 1000) / 7},
                {4, &CoreStringType::instance(),
                 std::string("Shape ") + std::to_string(random() % 100)},
                {5, &CoreIdType::instance(), Id(7, static_cast<int64_t>(random() % 100000))},
                {23, &CoreIntType::instance(), static_cast<int64_t>(random() % 400) - 200},
                {37, &CoreColorType::instance(),
                 static_cast<int64_t>(0xFF000000 | (random() % 0xFFFFFF))},
                {41, &CoreBoolType::instance(), random() % 2 == 0},
                {89, &CoreUintType::instance(), static_cast<int64_t>(random() % 5000)},
                {120, &CoreFractionalIndexType::instance(),
                 kavo::fractional::FractionalIndex(static_cast<int64_t>(random() % 50 + 1), 97)},
                {200, &CoreListIdType::instance(),
                 IdList{Id(7, 1), Id(7, static_cast<int64_t>(random() % 900))}},
            };
        }
        return result;
    }();
    return objects;
}

ChangeSet makeChangeSet() {
    std::vector<ObjectChanges> objects;
    objects.reserve(operation().size());
    int64_t number = 1;
    for (const auto& properties : operation()) {
        ObjectChanges object{Id(7, number++), {}};
        object.changes.reserve(properties.size());
        for (const auto& property : properties) {
            object.changes.push_back(
                Change{property.key, property.codec->serializeChangeValue(property.value)});
        }
        objects.push_back(std::move(object));
    }
    return ChangeSet(32, std::move(objects));
}

const std::vector<uint8_t>& encoded() {
    static const std::vector<uint8_t> bytes = [] {
        auto changeSet = makeChangeSet();
        BinaryWriter writer(8 * static_cast<int64_t>(changeSet.numProperties()));
        changeSet.serialize(writer);
        return writer.toBytes();
    }();
    return bytes;
}

class CopyChangeSetBytes {
public:
    CopyChangeSetBytes() : target_(encoded().size()) {}
    void operator()() {
        std::memcpy(target_.data(), encoded().data(), target_.size());
        benchmark::DoNotOptimize(target_.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<uint8_t> target_;
};

int64_t encodedSize() {
    return static_cast<int64_t>(encoded().size());
}

// Arg 0: a fresh writer sized 8 bytes a change, as a protocol message is;
// arg 1: one writer rewound and reused.
void BM_EncodeChangeSet(benchmark::State& state) {
    const bool fresh = state.range(0) == 0;
    BinaryWriter reused;
    kavo::bench::sideBySide(
        state, "memcpy of the change set's bytes", encodedSize(),
        [&] {
            auto changeSet = makeChangeSet();
            BinaryWriter freshWriter(fresh ? 8 * static_cast<int64_t>(changeSet.numProperties()) : 1);
            BinaryWriter& writer = fresh ? freshWriter : reused;
            writer.setWriteIndex(0);
            changeSet.serialize(writer);
            benchmark::DoNotOptimize(writer.uint8Buffer().data());
        },
        CopyChangeSetBytes());
    state.counters["changes"] = kChanges;
}

void BM_DecodeChangeSet(benchmark::State& state) {
    const auto& bytes = encoded();
    const auto& objects = operation();
    kavo::bench::sideBySide(
        state, "memcpy of the change set's bytes", encodedSize(),
        [&] {
            BinaryReader reader(bytes);
            auto changeSet = ChangeSet::deserialize(reader);
            size_t decoded = 0;
            for (size_t i = 0; i < changeSet->objects().size(); i++) {
                const auto& changes = changeSet->objects()[i].changes;
                for (size_t j = 0; j < changes.size(); j++) {
                    BinaryReader value(changes[j].value);
                    decoded += objects[i][j].codec->deserializeValue(value).index();
                }
            }
            benchmark::DoNotOptimize(decoded);
        },
        CopyChangeSetBytes());
    state.counters["changes"] = kChanges;
}

}  // namespace

BENCHMARK(BM_EncodeChangeSet)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeChangeSet)->UseManualTime()->Unit(benchmark::kMillisecond);
