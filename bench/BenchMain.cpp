// The one main of each area's benchmark program: runs the selected benchmarks of all its files
// (--benchmark_filter picks one file's, or one benchmark), then lets each file print its ratios.
#include "bench/RatioReporter.h"

namespace benchsupport {

namespace {
std::vector<FileHooks>& registeredFileHooks() {
    static std::vector<FileHooks> hooks;
    return hooks;
}
}  // namespace

bool addFileHooks(FileHooks hooks) {
    registeredFileHooks().push_back(std::move(hooks));
    return true;
}

const std::vector<FileHooks>& fileHooks() { return registeredFileHooks(); }

}  // namespace benchsupport

int main(int argc, char** argv) {
    using benchsupport::fileHooks;
    for (const auto& hooks : fileHooks())
        if (hooks.registerBenchmarks) hooks.registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const auto& hooks : fileHooks())
        if (hooks.check && !hooks.check()) return 1;
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& hooks : fileHooks())
        if (hooks.report) hooks.report(reporter);
    benchmark::Shutdown();
    for (const auto& hooks : fileHooks())
        if (hooks.finish) hooks.finish();
    return 0;
}
