// Access by name against the direct call of the same accessor, and the cost of an observer.
// Prints each figure and, at the end, its ratio to the direct call measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/runtime/BoundedProperty.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_platform_runtime {

class BenchProcessor : public pf::Object {
    PF_CLASS(BenchProcessor, pf::Object)
public:
    // DirectSet reads the counter named in the last argument once its loop is over.
    PF_BOUNDED_PROPERTY(double, intensity, Intensity, 0.0, 1.0, 0.5, ++updates)
    PF_PROPERTY(double, radius, Radius)
    int updates = 0;
};

double next(double v) { return v > 0.9 ? 0.0 : v + 0.01; }

void DirectSet(benchmark::State& state) {
    auto p = std::make_shared<BenchProcessor>();
    double v = 0;
    for (auto _ : state) {
        p->setIntensity(v);
        v = next(v);
        // Makes the compiler assume that memory is read here, so it cannot merge the stores of
        // successive passes into one.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(p->updates);
}

void SetByName(benchmark::State& state) {
    auto p = std::make_shared<BenchProcessor>();
    double v = 0;
    for (auto _ : state) {
        // The double is wrapped in a Value in every pass, so that cost counts towards access by
        // name.
        auto status = p->setValueForKey(pf::Value(v), "intensity");
        benchmark::DoNotOptimize(status);
        v = next(v);
    }
}

void DirectGet(benchmark::State& state) {
    auto p = std::make_shared<BenchProcessor>();
    p->setIntensity(0.25);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p->intensity());
        // Without this the compiler could read the member once and reuse it, leaving an empty loop
        // to time.
        benchmark::ClobberMemory();
    }
}

void GetByName(benchmark::State& state) {
    auto p = std::make_shared<BenchProcessor>();
    p->setIntensity(0.25);
    for (auto _ : state) {
        auto value = p->valueForKey("intensity");
        benchmark::DoNotOptimize(value);
    }
}

// One observer of the key asking for old and new values, as a toolbar item syncing with a
// processor does.
void ObservedDirectSet(benchmark::State& state) {
    auto p = std::make_shared<BenchProcessor>();
    double seen = 0;
    // The callback refers to seen, which is therefore declared before o and destroyed after it.
    auto o = p->observe("intensity", pf::ObservingOptions::Old | pf::ObservingOptions::New,
                        [&](const pf::KeyValueChange& c) { seen += c.newValue.doubleValue(); });
    double v = 0;
    for (auto _ : state) {
        p->setIntensity(v);
        v = next(v);
    }
    benchmark::DoNotOptimize(seen);
}

// Combines the wrapping and the look-up by name with the observer, yet the report divides it by
// DirectSet too, so its ratio covers all of them together.
void ObservedSetByName(benchmark::State& state) {
    auto p = std::make_shared<BenchProcessor>();
    double seen = 0;
    auto o = p->observe("intensity", pf::ObservingOptions::Old | pf::ObservingOptions::New,
                        [&](const pf::KeyValueChange& c) { seen += c.newValue.doubleValue(); });
    double v = 0;
    for (auto _ : state) {
        auto status = p->setValueForKey(pf::Value(v), "intensity");
        benchmark::DoNotOptimize(status);
        v = next(v);
    }
    benchmark::DoNotOptimize(seen);
}

// An object observed on another key only: the set pays for the look-up of observers.
void DirectSetOtherKeyObserved(benchmark::State& state) {
    auto p = std::make_shared<BenchProcessor>();
    // The loop never sets radius, so this empty callback adds no work of its own. The loop body
    // equals that of DirectSet, which leaves the presence of the observer as the difference.
    auto o = p->observe("radius", pf::ObservingOptions::New, [](const pf::KeyValueChange&) {});
    double v = 0;
    for (auto _ : state) {
        p->setIntensity(v);
        v = next(v);
        benchmark::ClobberMemory();
    }
}

// With no unit given, times are in nanoseconds, as the report's "ns" labels expect.
BENCHMARK(DirectSet);
BENCHMARK(SetByName);
BENCHMARK(DirectGet);
BENCHMARK(GetByName);
BENCHMARK(ObservedDirectSet);
BENCHMARK(ObservedSetByName);
BENCHMARK(DirectSetOtherKeyObserved);

void reportPlatformRuntime(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // The names are matched as text, so renaming a benchmark without changing its string here
    // makes its line vanish silently. For example, 40 ns against 2 ns prints 20.0 x.
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-26s %8.2f ns = %6.1f x %-10s (%.2f ns)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nRatios to the direct call of the same accessor:\n");
    ratio("GetByName", "DirectGet");
    ratio("SetByName", "DirectSet");
    ratio("ObservedDirectSet", "DirectSet");
    ratio("ObservedSetByName", "DirectSet");
    ratio("DirectSetOtherKeyObserved", "DirectSet");
}

const bool platformRuntimeHooks = benchsupport::addFileHooks({.report = reportPlatformRuntime});

}  // namespace bench_platform_runtime
}  // namespace
