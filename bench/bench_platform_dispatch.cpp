// Cost of handing work to dispatch queues, each beside the same work done without them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ThreadPool.h"

namespace {
namespace bench_platform_dispatch {

constexpr int Blocks = 1000;

// Reference: the same small blocks called in place through std::function.
void BM_DirectCalls(benchmark::State& state) {
    std::atomic<int> counter{0};
    std::function<void()> block = [&] { counter.fetch_add(1, std::memory_order_relaxed); };
    for (auto _ : state) {
        for (int i = 0; i < Blocks; ++i) block();
        benchmark::DoNotOptimize(counter.load());
    }
    state.SetItemsProcessed(state.iterations() * Blocks);
}
BENCHMARK(BM_DirectCalls);

// The same blocks through a serial queue, waited for with a group.
void BM_SerialQueueAsync(benchmark::State& state) {
    auto queue = pf::DispatchQueue::makeSerial("bench.serial");
    std::atomic<int> counter{0};
    for (auto _ : state) {
        auto group = pf::DispatchGroup::make();
        for (int i = 0; i < Blocks; ++i) queue->async(group, [&] { counter.fetch_add(1, std::memory_order_relaxed); });
        group->wait();
    }
    state.SetItemsProcessed(state.iterations() * Blocks);
}
BENCHMARK(BM_SerialQueueAsync)->UseRealTime();

// A serial queue behind another serial queue (the GPU queue's shape).
void BM_TargetedSerialQueueAsync(benchmark::State& state) {
    auto high = pf::DispatchQueue::makeSerial("bench.high");
    auto low = pf::DispatchQueue::makeSerial("bench.low", high);
    std::atomic<int> counter{0};
    for (auto _ : state) {
        auto group = pf::DispatchGroup::make();
        for (int i = 0; i < Blocks; ++i) low->async(group, [&] { counter.fetch_add(1, std::memory_order_relaxed); });
        group->wait();
    }
    state.SetItemsProcessed(state.iterations() * Blocks);
}
BENCHMARK(BM_TargetedSerialQueueAsync)->UseRealTime();

void BM_SerialQueueSync(benchmark::State& state) {
    auto queue = pf::DispatchQueue::makeSerial("bench.sync");
    int counter = 0;
    for (auto _ : state) queue->sync([&] { ++counter; });
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialQueueSync)->UseRealTime();

// Work cut into strips on a concurrent queue (the shape of the kit's parallel matrix dispatch),
// beside the same loop on one thread.
std::vector<float> makeData() {
    std::vector<float> data(1 << 22);
    std::iota(data.begin(), data.end(), 0.0f);
    return data;
}

double stripSum(const std::vector<float>& data, std::size_t begin, std::size_t end) {
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += std::sqrt(data[i]);
    return sum;
}

void BM_StripsOnOneThread(benchmark::State& state) {
    auto data = makeData();
    for (auto _ : state) benchmark::DoNotOptimize(stripSum(data, 0, data.size()));
    state.SetBytesProcessed(state.iterations() * data.size() * sizeof(float));
}
BENCHMARK(BM_StripsOnOneThread)->UseRealTime();

void BM_StripsOnConcurrentQueue(benchmark::State& state) {
    auto data = makeData();
    auto queue = pf::DispatchQueue::makeConcurrent("bench.strips");
    const std::size_t strips = std::thread::hardware_concurrency();
    std::vector<double> sums(strips);
    for (auto _ : state) {
        auto group = pf::DispatchGroup::make();
        for (std::size_t s = 0; s < strips; ++s) {
            queue->async(group, [&, s] {
                std::size_t h = data.size() / strips;
                sums[s] = stripSum(data, s * h, s + 1 == strips ? data.size() : (s + 1) * h);
            });
        }
        group->wait();
        benchmark::DoNotOptimize(std::accumulate(sums.begin(), sums.end(), 0.0));
    }
    state.SetBytesProcessed(state.iterations() * data.size() * sizeof(float));
    state.counters["strips"] = static_cast<double>(strips);
}
BENCHMARK(BM_StripsOnConcurrentQueue)->UseRealTime();

}  // namespace bench_platform_dispatch
}  // namespace
