// Stage timings of the kernel: uniform stream, accepted polar pairs in bulk
// (converted, and as bare output values), coordinates, polar factors, normal
// deviates, one sample, the tests of one sample, and whole runs (M: 7
// variables, n = 28; L: 7 variables, n = 2000), on both threads and on one;
// and the exact theory's single calls (rejection probability, critical r,
// probability of an interval of r) over easy and hard cases.
// Built with -DRHOX_PORTABLE_ARITHMETIC=ON it times the emulated arithmetic.
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <vector>

#include "run/run.h"
#include "run/run_parts.h"
#include "state/validation.h"
#include "stats/exact_power.h"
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
    ValidateParameters(*s, t);
    return s;
}

void BM_UniformDeviate(benchmark::State& state) {
    auto s = std::make_unique<GeneratorState>();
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
    auto s = std::make_unique<GeneratorState>();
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
    auto s = std::make_unique<GeneratorState>();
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
    auto s = std::make_unique<GeneratorState>();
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
    auto s = std::make_unique<GeneratorState>();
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
    auto s = std::make_unique<GeneratorState>();
    int32_t st = -1;
    for (auto _ : state) benchmark::DoNotOptimize(NormalDeviate(*s, st));
}
BENCHMARK(BM_NormalDeviate);

void BM_DrawSample_7x28(benchmark::State& state) {
    auto s = Prepared(7, "28", "0.2", "1");
    const Study study = StudyOf(*s);
    GeneratorState g = GeneratorOf(*s);
    auto w = std::make_unique<SampleScratch>();
    FactorCorrelation(study, w->chol_factor);
    for (auto _ : state) DrawSample(study, g, *w);
}
BENCHMARK(BM_DrawSample_7x28);

void BM_PearsonTest_28(benchmark::State& state) {
    auto s = Prepared(2, "28", "0.2", "1");
    GeneratorState g = GeneratorOf(*s);
    auto w = std::make_unique<SampleScratch>();
    GenerateSample(StudyOf(*s), g, *w);
    for (int i = 0; i < 28; ++i) w->col_x[i] = w->sample[i][0], w->col_y[i] = w->sample[i][1];
    double r, p;
    for (auto _ : state) {
        PearsonTest(w->col_x, w->col_y, 28, Tail::TwoSided, r, p);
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

// Exact theory: one call each, from the everyday case to the hardest ones
// (|rho| close to 1 with n = 3, n = 2000 at the smallest Bonferroni level,
// far tails of the wrong direction).
struct TheoryCase {
    double rho;
    int n;
    double alpha;
    Tail tail;
    const char* label;
};
constexpr TheoryCase kTheoryCases[] = {
    {0.3, 50, 0.05, Tail::TwoSided, "rho .3 n 50"},
    {0.5, 28, 0.0001 / 21, Tail::TwoSided, "rho .5 n 28 alpha .0001/21"},
    {0.9999, 3, 0.05, Tail::TwoSided, "rho .9999 n 3"},
    {0.999999, 3, 0.0001, Tail::TwoSided, "rho .999999 n 3 alpha .0001"},
    {0.99999, 2000, 0.0001 / 21, Tail::TwoSided, "rho .99999 n 2000 alpha .0001/21"},
    {0.1, 2000, 0.05, Tail::TwoSided, "rho .1 n 2000"},
    {0.001, 2000, 0.0001 / 21, Tail::Greater, "rho .001 n 2000 greater"},
    {0.5, 2000, 0.05, Tail::Less, "rho .5 n 2000 less (1e-144)"},
    {-0.5, 28, 0.9999, Tail::Greater, "rho -.5 n 28 alpha .9999 greater"},
};

void BM_RejectionProbability(benchmark::State& state) {
    const TheoryCase& c = kTheoryCases[state.range(0)];
    state.SetLabel(c.label);
    for (auto _ : state) benchmark::DoNotOptimize(RejectionProbability(c.rho, c.n, c.alpha, c.tail));
}
BENCHMARK(BM_RejectionProbability)
    ->DenseRange(0, static_cast<int>(std::size(kTheoryCases)) - 1)
    ->Unit(benchmark::kMicrosecond);

void BM_CriticalR(benchmark::State& state) {
    const TheoryCase& c = kTheoryCases[state.range(0)];
    state.SetLabel(c.label);
    for (auto _ : state) benchmark::DoNotOptimize(CriticalR(c.n, c.alpha, c.tail));
}
BENCHMARK(BM_CriticalR)->Arg(0)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_CorrelationProbability(benchmark::State& state) {
    const double rho = state.range(0) == 0 ? 0.5 : 0.999999;
    const int n = state.range(0) == 0 ? 28 : 3;
    for (auto _ : state) benchmark::DoNotOptimize(CorrelationProbability(0.2, 0.3, rho, n));
}
BENCHMARK(BM_CorrelationProbability)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
