// The seeded generator beside the standard library's engine of the same recurrence: raw engine
// steps, canonical doubles, and integer ranges (ours must stay byte-identical across libraries,
// so it does not use the library's distributions; the reference does).
#include <benchmark/benchmark.h>

#include <random>

#include "MVKit/MVRandom.h"

namespace {
namespace bench_kit_random {

void BM_RandomDouble(benchmark::State& state) {
    MVRandom random(1);
    for (auto _ : state) benchmark::DoNotOptimize(random.randomDouble());
}
BENCHMARK(BM_RandomDouble);

void BM_ReferenceStdCanonicalDouble(benchmark::State& state) {
    std::minstd_rand engine(1);
    for (auto _ : state) benchmark::DoNotOptimize(std::generate_canonical<double, 53>(engine));
}
BENCHMARK(BM_ReferenceStdCanonicalDouble);

void BM_RandomIntegerSmallRange(benchmark::State& state) {
    MVRandom random(1);
    for (auto _ : state) benchmark::DoNotOptimize(random.randomIntegerBetween(0, 5));
}
BENCHMARK(BM_RandomIntegerSmallRange);

void BM_ReferenceStdUniformIntSmallRange(benchmark::State& state) {
    std::minstd_rand engine(1);
    std::uniform_int_distribution<int> distribution(0, 5);
    for (auto _ : state) benchmark::DoNotOptimize(distribution(engine));
}
BENCHMARK(BM_ReferenceStdUniformIntSmallRange);

void BM_RandomIntegerFullRange(benchmark::State& state) {
    MVRandom random(1);
    for (auto _ : state) benchmark::DoNotOptimize(random.randomIntegerBetween(INT32_MIN, INT32_MAX));
}
BENCHMARK(BM_RandomIntegerFullRange);

void BM_ReferenceStdUniformIntFullRange(benchmark::State& state) {
    std::minstd_rand engine(1);
    std::uniform_int_distribution<int> distribution(INT32_MIN, INT32_MAX);
    for (auto _ : state) benchmark::DoNotOptimize(distribution(engine));
}
BENCHMARK(BM_ReferenceStdUniformIntFullRange);

}  // namespace bench_kit_random
}  // namespace
