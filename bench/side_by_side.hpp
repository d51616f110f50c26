#pragma once

// Times our code and its peer alternately in each iteration of one benchmark,
// so both see the same machine load. Times are the thread's CPU time (the
// machine is shared: wall time would count other work). The benchmark's own
// time is ours; the counters give both times and ours / peer (below 1: ours
// is faster).
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <utility>

namespace kavo::bench {

inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Work>
double secondsOf(Work&& work) {
    const double start = threadSeconds();
    std::forward<Work>(work)();
    return threadSeconds() - start;
}

template <class Ours, class Peer>
void sideBySide(benchmark::State& state, const std::string& peerName, int64_t bytesEach,
                Ours&& ours, Peer&& peer) {
    double oursTotal = 0;
    double peerTotal = 0;
    for (auto _ : state) {
        const double oursSeconds = secondsOf(ours);
        peerTotal += secondsOf(peer);
        oursTotal += oursSeconds;
        state.SetIterationTime(oursSeconds);
    }
    state.SetLabel("peer: " + peerName);
    state.SetBytesProcessed(state.iterations() * bytesEach);
    state.counters["ours_ms"] = benchmark::Counter(oursTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["peer_ms"] = benchmark::Counter(peerTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
}

}  // namespace kavo::bench
