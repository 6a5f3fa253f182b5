// Routing link text as it arrives from outside ("quarvel --open-url", the platform's open-URL
// request), beside parsing the same text into a URL (the reference: one pass over the link).
// Links of 2,000, 4,000 and 60,000 path components ("…/tutorials/clarity/a/a/…", 4 kB, 8 kB and
// 120 kB): the first two are routed whole, as the tutorials screen's link is, the last one is
// longer than the router reads and is refused; each stays a small multiple of its parse, and
// doubling the link doubles the time (linear, not quadratic, in its length).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/foundation/deeplinks/QVApplicationContext.h"
#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Url.h"

namespace {
namespace bench_app_deep_links {

class CountingHandler : public QVDeepLinkHandler {
public:
    long handled = 0;
    bool canHandleDeepLink(const pf::Url&, const QVApplicationContext&) override { return true; }
    void handleDeepLink(const pf::Url&, const QVApplicationContext&) override { ++handled; }
};

std::string linkOfComponents(long components) {
    std::string link = "https://edit.quarvel.com/tutorials/clarity";
    for (long i = 0; i < components; ++i) link += "/a";
    return link;
}

void ParseLink(benchmark::State& state) {
    const std::string link = linkOfComponents(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(pf::Url::fromString(link));
    state.SetLabel(std::to_string(link.size()) + " bytes");
}

void RouteLink(benchmark::State& state) {
    const std::string link = linkOfComponents(state.range(0));
    QVDeepLinkHandlerRouter router("edit.quarvel.com");
    auto handler = std::make_shared<CountingHandler>();
    router.registerHandler(handler, "/tutorials");
    router.registerHandler(std::make_shared<CountingHandler>(), "/");
    const QVApplicationContext context(nullptr);
    bool routed = false;
    for (auto _ : state) routed = router.routeDeepLinkText(link, context).ok();
    state.SetLabel(std::string(routed ? "routed, " : "refused, ") + std::to_string(link.size()) + " bytes");
}

// The walk alone over a long path, as the router's own answer and the push payloads use it.
void FindHandler(benchmark::State& state) {
    const auto url = pf::Url::fromString(linkOfComponents(state.range(0)));
    QVDeepLinkHandlerRouter router("edit.quarvel.com");
    router.registerHandler(std::make_shared<CountingHandler>(), "/tutorials");
    for (auto _ : state) benchmark::DoNotOptimize(router.handlerForDeepLink(*url));
}

BENCHMARK(ParseLink)->Arg(2000)->Arg(4000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RouteLink)->Arg(2000)->Arg(4000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindHandler)->Arg(2000)->Arg(4000)->Arg(60000)->Unit(benchmark::kMicrosecond);

void reportAppDeepLinks(benchsupport::RatioReporter& r) {
    auto& t = r.timesByRun;
    const auto time = [&](const char* name, long components) {
        const auto found = t.find(std::string(name) + "/" + std::to_string(components));
        return found == t.end() ? 0.0 : found->second;
    };
    r.heading("\nDeep links, routing as a ratio to parsing the same text (times in microseconds):\n");
    for (long components : {2000L, 4000L, 60000L}) {
        const double parse = time("ParseLink", components), route = time("RouteLink", components),
                     find = time("FindHandler", components);
        if (parse <= 0 || route <= 0 || find <= 0) continue;
        r.line("%6ld components: route %9.1f us = %5.2f x parse (%8.1f us); the walk alone %9.1f us = %5.2f x parse\n",
               components, route, route / parse, parse, find, find / parse);
    }
    const double small = time("FindHandler", 2000), large = time("FindHandler", 4000);
    if (small > 0 && large > 0) r.line("Twice the components, the walk takes %.2f x as long (2.0 is linear)\n", large / small);
}

const bool appDeepLinksHooks = benchsupport::addFileHooks({.report = reportAppDeepLinks});

}  // namespace bench_app_deep_links
}  // namespace
