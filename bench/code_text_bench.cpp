// Editing collaborative code text on a 10k-line file next to the same edits
// on one plain std::u32string. Each iteration builds a fresh file (untimed),
// then times ours and the plain string's edit one after the other.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_line.hpp"
#include "kavo_core/scripting/code/code_operations.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::model::AddOperation;
using kavo::model::CodeFile;
using kavo::model::CodeUnits;
using kavo::model::Cursor;
using kavo::model::CursorPosition;
using kavo::model::EraseOperation;
using kavo::model::KavoFile;

constexpr int benchLineCount = 10000;

std::string benchLineText(int i) { return "  local value" + std::to_string(i) + " = compute(" + std::to_string(i) + ")"; }

std::string benchFileText() {
    std::string text;
    for (int i = 0; i < benchLineCount; i++) {
        if (i > 0) text += '\n';
        text += benchLineText(i);
    }
    return text;
}

std::u32string benchWide(const std::string& text) {
    const CodeUnits units = kavo::model::toCodeUnits(text);
    return std::u32string(units.begin(), units.end());
}

struct BenchDocument {
    BenchDocument() {
        file.setNextObjectId(kavo::core::Id(5, 100));
        code = CodeFile::fromText(benchFileText(), file, nullptr);
    }
    void insert(const CursorPosition& at, const CodeUnits& units) {
        file.batchSyncAndCapture([&] {
            AddOperation add(*code);
            code->insertCodeUnits(units, at, add);
            add.process();
        });
    }
    KavoFile file;
    std::shared_ptr<CodeFile> code;
};

// Offset in the plain string of the end of a line.
size_t benchLineEnd(const std::u32string& text, int line) {
    size_t at = 0;
    for (int i = 0; i <= line; i++) at = text.find(U'\n', i == 0 ? 0 : at + 1);
    return at;
}

template <class Ours, class Peer>
void benchSideBySide(benchmark::State& state, Ours&& ours, Peer&& peer) {
    double oursTotal = 0;
    double peerTotal = 0;
    for (auto _ : state) {
        BenchDocument document;
        std::u32string plain = benchWide(benchFileText());
        const double oursSeconds = kavo::bench::secondsOf([&] { ours(document); });
        peerTotal += kavo::bench::secondsOf([&] { peer(plain); });
        oursTotal += oursSeconds;
        state.SetIterationTime(oursSeconds);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetLabel("peer: std::u32string");
    state.counters["ours_ms"] = benchmark::Counter(oursTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["peer_ms"] = benchmark::Counter(peerTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
}

void BM_ThousandKeystrokesAtLineEnd(benchmark::State& state) {
    benchSideBySide(
        state,
        [](BenchDocument& document) {
            const int64_t start = document.code->lineAtIndex(5000)->totalCodeUnitCount();
            for (int64_t i = 0; i < 1000; i++) {
                document.insert({5000, start + i}, {static_cast<uint32_t>('a' + i % 26)});
            }
        },
        [](std::u32string& plain) {
            const size_t at = benchLineEnd(plain, 5000);
            for (size_t i = 0; i < 1000; i++) plain.insert(at + i, 1, static_cast<char32_t>('a' + i % 26));
        });
}

void BM_PasteTwoHundredLines(benchmark::State& state) {
    std::string pasted;
    for (int i = 0; i < 200; i++) pasted += "pasted line " + std::to_string(i) + "\n";
    const CodeUnits units = kavo::model::toCodeUnits(pasted);
    benchSideBySide(
        state, [&](BenchDocument& document) { document.insert({5000, 4}, units); },
        [&](std::u32string& plain) {
            plain.insert(benchLineEnd(plain, 4999) + 5, std::u32string(units.begin(), units.end()));
        });
}

void BM_EraseAcrossThousandLines(benchmark::State& state) {
    benchSideBySide(
        state,
        [](BenchDocument& document) {
            document.file.batchSyncAndCapture([&] {
                EraseOperation erase;
                document.code->eraseCursor(Cursor({2000, 5}, {3000, 7}), erase);
                erase.process();
            });
        },
        [](std::u32string& plain) {
            const size_t from = benchLineEnd(plain, 1999) + 1 + 5;
            const size_t to = benchLineEnd(plain, 2999) + 1 + 7;
            plain.erase(from, to - from);
        });
}

void BM_TextOfTheFile(benchmark::State& state) {
    BenchDocument document;
    std::vector<std::string> lines;
    for (int i = 0; i < benchLineCount; i++) lines.push_back(benchLineText(i));
    double oursTotal = 0;
    double peerTotal = 0;
    for (auto _ : state) {
        // A fresh edit drops one line's cache, as typing does between reads.
        document.insert({5000, 0}, {'x'});
        std::string ours;
        const double oursSeconds = kavo::bench::secondsOf([&] { ours = document.code->text(); });
        std::string joined;
        peerTotal += kavo::bench::secondsOf([&] {
            for (size_t i = 0; i < lines.size(); i++) {
                if (i > 0) joined += '\n';
                joined += lines[i];
            }
        });
        oursTotal += oursSeconds;
        state.SetIterationTime(oursSeconds);
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetLabel("peer: joining the lines' strings");
    state.counters["ours_ms"] = benchmark::Counter(oursTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["peer_ms"] = benchmark::Counter(peerTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
}

}  // namespace

BENCHMARK(BM_ThousandKeystrokesAtLineEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PasteTwoHundredLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EraseAcrossThousandLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextOfTheFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
