// Stage timings of the kernel: uniform stream, accepted polar pairs in bulk
// (converted, and as bare output values), coordinates, polar factors, normal
// deviates, one sample, the tests of one sample, and whole runs (M: 7
// variables, n = 28; L: 7 variables, n = 2000), on both threads and on one.
// Built with -DRHOX_PORTABLE_ARITHMETIC=ON it times the emulated arithmetic.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "run/run.h"
#include "state/validation.h"
#include "stats/random.h"
#include "stats/sample.h"
#include "stats/significance.h"

using namespace rhox;

namespace {

std::unique_ptr<SimulationState> Prepared(int vars, const char* n, const char* rho, const char* sims) {
    auto s = std::make_unique<SimulationState>();
    ResetToStartup(*s);
    s->num_vars = vars;
    s->num_tests = NumTests(Scope::All, vars);
    FieldTexts t;
    for (int k = 0; k < kMaxVars; ++k) t.mean[k] = "0.0", t.sd[k] = "1.0";
    for (auto& c : t.corr) c = rho;
    t.n = n;
    t.alpha = "0.05";
    t.sims = sims;
    t.seed = "1";
    ValidateParameters(*s, t, QLocale::c());
    return s;
}

void BM_UniformDeviate(benchmark::State& state) {
    auto s = std::make_unique<SimulationState>();
    int32_t st = -1;
    for (auto _ : state) benchmark::DoNotOptimize(UniformDeviate(*s, st));
}
BENCHMARK(BM_UniformDeviate);

void BM_PolarFactor(benchmark::State& state) {
    double x = 0.123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PolarFactor(x));
        x = x * 0.999 + 0.0009;
    }
}
BENCHMARK(BM_PolarFactor);

void BM_PolarFactorReference(benchmark::State& state) {
    double x = 0.123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PolarFactorReference(x));
        x = x * 0.999 + 0.0009;
    }
}
BENCHMARK(BM_PolarFactorReference);

// Accepted polar pairs in bulk, per pair.
void BM_DrawPolarPairs(benchmark::State& state) {
    auto s = std::make_unique<SimulationState>();
    int32_t st = -1;
    std::vector<PolarPair> pairs(4096);
    for (auto _ : state) {
        DrawPolarPairs(*s, st, pairs.data(), pairs.size());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_DrawPolarPairs);

// Accepted tries in bulk as bare output values (what a run's drawing thread
// does), per pair.
void BM_DrawRawPairs(benchmark::State& state) {
    auto s = std::make_unique<SimulationState>();
    int32_t st = -1;
    std::vector<RawPair> pairs(4096);
    for (auto _ : state) {
        DrawRawPairs(*s, st, pairs.data(), pairs.size());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_DrawRawPairs);

// Coordinates and square sums of a batch of drawn tries, per pair.
void BM_PolarPairsFromRaw(benchmark::State& state) {
    auto s = std::make_unique<SimulationState>();
    int32_t st = -1;
    std::vector<RawPair> raw(4096);
    DrawRawPairs(*s, st, raw.data(), raw.size());
    std::vector<PolarPair> out(raw.size());
    for (auto _ : state) {
        PolarPairsFromRaw(raw.data(), raw.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(raw.size()));
}
BENCHMARK(BM_PolarPairsFromRaw);

// Factors of a batch of the generator's own pairs, per factor.
void BM_PolarFactors(benchmark::State& state) {
    auto s = std::make_unique<SimulationState>();
    int32_t st = -1;
    std::vector<PolarPair> pairs(4096);
    DrawPolarPairs(*s, st, pairs.data(), pairs.size());
    std::vector<double> out(pairs.size());
    for (auto _ : state) {
        PolarFactors(pairs.data(), pairs.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_PolarFactors);

void BM_NormalDeviate(benchmark::State& state) {
    auto s = std::make_unique<SimulationState>();
    int32_t st = -1;
    for (auto _ : state) benchmark::DoNotOptimize(NormalDeviate(*s, st));
}
BENCHMARK(BM_NormalDeviate);

void BM_DrawSample_7x28(benchmark::State& state) {
    auto s = Prepared(7, "28", "0.2", "1");
    FactorCorrelation(*s);
    for (auto _ : state) DrawSample(*s);
}
BENCHMARK(BM_DrawSample_7x28);

void BM_PearsonTest_28(benchmark::State& state) {
    auto s = Prepared(2, "28", "0.2", "1");
    GenerateSample(*s);
    for (int i = 0; i < 28; ++i) s->col_x[i] = s->sample[i][0], s->col_y[i] = s->sample[i][1];
    double r, p;
    for (auto _ : state) {
        PearsonTest(s->col_x, s->col_y, 28, Tail::TwoSided, r, p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PearsonTest_28);

void BM_Run_M_1000(benchmark::State& state) {  // 7 variables, n = 28, all pairs, rho .2
    auto s = Prepared(7, "28", "0.2", "1000");
    const auto pairs = TestedPairs(Scope::All, 7);
    for (auto _ : state) RunSimulations(*s, pairs);
}
BENCHMARK(BM_Run_M_1000)->Unit(benchmark::kMillisecond);

// The same on the calling thread alone: the arithmetic's own cost, for
// setting one arithmetic layer against another.
void BM_Run_M_1000_OneThread(benchmark::State& state) {
    auto s = Prepared(7, "28", "0.2", "1000");
    const auto pairs = TestedPairs(Scope::All, 7);
    for (auto _ : state) RunSimulations(*s, pairs, {}, nullptr, nullptr, RunThreads::CallingOnly);
}
BENCHMARK(BM_Run_M_1000_OneThread)->Unit(benchmark::kMillisecond);

// Job M's samples with and without the multiple-testing procedures counted
// (the procedures may cost at most 15 %).
void BM_Run_M_20000(benchmark::State& state) {
    auto s = Prepared(7, "28", "0.2", "20000");
    const auto pairs = TestedPairs(Scope::All, 7);
    for (auto _ : state) RunSimulations(*s, pairs);
}
BENCHMARK(BM_Run_M_20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Run_M_20000_Procedures(benchmark::State& state) {
    auto s = Prepared(7, "28", "0.2", "20000");
    const auto pairs = TestedPairs(Scope::All, 7);
    ProcedureTallies procedures;
    for (auto _ : state) RunSimulations(*s, pairs, {}, nullptr, &procedures);
}
BENCHMARK(BM_Run_M_20000_Procedures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Run_L_20(benchmark::State& state) {  // 7 variables, n = 2000, all pairs, rho .5
    auto s = Prepared(7, "2000", "0.5", "20");
    const auto pairs = TestedPairs(Scope::All, 7);
    for (auto _ : state) RunSimulations(*s, pairs);
}
BENCHMARK(BM_Run_L_20)->Unit(benchmark::kMillisecond);

void BM_RunReference_M_1000(benchmark::State& state) {
    auto s = Prepared(7, "28", "0.2", "1000");
    const auto pairs = TestedPairs(Scope::All, 7);
    for (auto _ : state) RunSimulationsReference(*s, pairs);
}
BENCHMARK(BM_RunReference_M_1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
