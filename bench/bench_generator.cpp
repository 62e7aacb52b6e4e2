// Generating the large book used by every other benchmark.

#include "BookGenerator.h"

#include <benchmark/benchmark.h>

static void BM_GenerateBook(benchmark::State &state)
{
    for (auto _ : state) {
        auto book = nmbench::generateBook({static_cast<int>(state.range(0)), 10, 1});
        benchmark::DoNotOptimize(book.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GenerateBook)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
