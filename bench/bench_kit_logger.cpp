// The cost of a log line: a line dropped by the level filter beside a plain function call, and a
// delivered line (time, prefix, message, one target) beside formatting the same message alone.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "MVKit/MVLogger.h"

namespace {
namespace bench_kit_logger {

class DiscardingTarget : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override { benchmark::DoNotOptimize(line.data()); }
};

void registerDiscardingTarget() {
    static bool once = [] {
        MVLogger::sharedLogger().registerTarget(std::make_shared<DiscardingTarget>());
        return true;
    }();
    benchmark::DoNotOptimize(once);
}

__attribute__((noinline)) void plainCall(int value) { benchmark::DoNotOptimize(value); }

void BM_DroppedLine(benchmark::State& state) {
    MVLogger::sharedLogger().setMinimalLogLevel(MVLogLevelError);
    int i = 0;
    for (auto _ : state) MVLogDebug("value %d of %s", ++i, "dropped");
    MVLogger::sharedLogger().setMinimalLogLevel(MVLogLevelDebug);
}
BENCHMARK(BM_DroppedLine);

void BM_ReferencePlainCall(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) plainCall(++i);
}
BENCHMARK(BM_ReferencePlainCall);

void BM_DeliveredLine(benchmark::State& state) {
    registerDiscardingTarget();
    int i = 0;
    for (auto _ : state) MVLogInfo("value %d of %s", ++i, "delivered");
}
BENCHMARK(BM_DeliveredLine);

void BM_ReferenceFormatMessageOnly(benchmark::State& state) {
    int i = 0;
    char buffer[128];
    for (auto _ : state) {
        int n = std::snprintf(buffer, sizeof buffer, "value %d of %s", ++i, "delivered");
        std::string message(buffer, static_cast<std::size_t>(n));
        benchmark::DoNotOptimize(message.data());
    }
}
BENCHMARK(BM_ReferenceFormatMessageOnly);

}  // namespace bench_kit_logger
}  // namespace
