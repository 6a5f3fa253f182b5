#pragma once

// Shared by the GPU benchmarks: one GL context for the whole run, and the memcpy of the same bytes
// that a GPU figure is read against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"

namespace gpubench {

inline void makeContextCurrent() {
    static auto context = [] {
        auto made = MVGLContext::make();
        MVGLContext::setCurrentContext(made);
        return made;
    }();
    benchmark::DoNotOptimize(context.get());
}

// The body of a reference benchmark: copies `bytes` once per iteration.
inline void copySameBytes(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace gpubench
