// Posting one event to 1,000 observers of its class, beside a plain loop of 1,000 virtual calls
// that do the same work (the reference: what delivery would cost with no bus at all). Observers
// are registered both ways the bus offers: a handler found by name, and a member function.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_app_event_bus {

// Three benchmarks give the same job to a fresh set of observers: each observer adds the event's
// value to its own sum. Creating the observers, registering them and building the event come
// before the timed loop, so only delivery is measured. The plain loop reaches the observers
// through Receiver pointers, while the two posting benchmarks go through the bus. The report then
// divides each posting time by the plain loop's time.
constexpr int kObservers = 1000;

class Receiver {
public:
    virtual ~Receiver() = default;
    virtual void receive(const std::shared_ptr<pf::Object>& event) = 0;
};

class Observer : public pf::Object, public Receiver {
    PF_CLASS(Observer, pf::Object)
public:
    double sum = 0;
    void receive(const std::shared_ptr<pf::Object>& event) override {
        // The cast is unchecked, so the event must be a QVValueAdjustedEvent, the class the
        // observers are registered for. With the value 0.5, four deliveries leave sum at 2.0.
        sum += static_cast<const QVValueAdjustedEvent&>(*event).value();
    }
    void onEvent(const std::shared_ptr<pf::Object>& event) { receive(event); }
    // The string has to match the name given to observeClass in PostToNamedHandlers, which passes
    // no member function.
    static void describe(pf::ClassDescription<Observer>& d) { d.handler("onEvent:", &Observer::onEvent); }
};

std::vector<std::shared_ptr<Observer>> makeObservers() {
    std::vector<std::shared_ptr<Observer>> observers;
    for (int i = 0; i < kObservers; ++i) observers.push_back(std::make_shared<Observer>());
    return observers;
}

void VirtualCallLoop(benchmark::State& state) {
    auto observers = makeObservers();
    std::vector<Receiver*> receivers;
    // These pointers own nothing: observers must keep the objects alive while the loop runs.
    for (const auto& o : observers) receivers.push_back(o.get());
    std::shared_ptr<pf::Object> event = QVValueAdjustedEvent::valueOf("Adjust.Brightness", 0.5);
    for (auto _ : state) {
        for (Receiver* r : receivers) r->receive(event);
        // Makes the compiler treat the sums as visible in memory, so the additions of one pass
        // can't be merged into the next.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(observers[0]->sum);
}

void PostToMemberFunctions(benchmark::State& state) {
    auto bus = std::make_shared<QVEventBus>();
    auto observers = makeObservers();
    for (auto& o : observers)
        bus->observeClass(&QVValueAdjustedEvent::staticClass(), o, "onEvent:", &Observer::onEvent);
    std::shared_ptr<pf::Object> event = QVValueAdjustedEvent::valueOf("Adjust.Brightness", 0.5);
    for (auto _ : state) bus->postEvent(event);
    benchmark::DoNotOptimize(observers[0]->sum);
}

void PostToNamedHandlers(benchmark::State& state) {
    auto bus = std::make_shared<QVEventBus>();
    auto observers = makeObservers();
    for (auto& o : observers) bus->observeClass(&QVValueAdjustedEvent::staticClass(), o, "onEvent:");
    std::shared_ptr<pf::Object> event = QVValueAdjustedEvent::valueOf("Adjust.Brightness", 0.5);
    for (auto _ : state) bus->postEvent(event);
    benchmark::DoNotOptimize(observers[0]->sum);
}

BENCHMARK(VirtualCallLoop);
BENCHMARK(PostToMemberFunctions);
BENCHMARK(PostToNamedHandlers);

void reportAppEventBus(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // Prints a row only when both benchmarks ran and the divisor is above zero; 6000 ns against
    // 2000 ns gives 3.0 x.
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-22s %10.0f ns = %6.1f x %-16s (%.0f ns)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nOne post to %d observers, as a ratio to %d virtual calls:\n", kObservers, kObservers);
    ratio("PostToMemberFunctions", "VirtualCallLoop");
    ratio("PostToNamedHandlers", "VirtualCallLoop");
}

const bool appEventBusHooks = benchsupport::addFileHooks({.report = reportAppEventBus});

}  // namespace bench_app_event_bus
}  // namespace
