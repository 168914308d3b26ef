/*
 * Draws correlated normal samples from small studies built by hand and checks both the Cholesky
 * factor behind them and the values themselves. StateFor prepares a Drawing with a study and a
 * fixed generator state, and generate() leaves the factor, its status and the sample in the
 * scratch storage. The sample tests replay the stream through NormalDeviate from an equal starting
 * state, so they depend on the order in which deviates are used up.
 */
#include "stats/sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "stats/random.h"

using namespace rhox;

namespace {

// A study, its generator and the storage its samples are drawn into.
struct Drawing {
    Study study{};
    GeneratorState g{};
    std::unique_ptr<SampleScratch> w = std::make_unique<SampleScratch>();
    void generate() { GenerateSample(study, g, *w); }
};

// lower must hold at least p(p-1)/2 values, one for p = 2 and three for p = 3, because the loop
// reads them without checking for the end.
std::unique_ptr<Drawing> StateFor(int p, int n, std::initializer_list<double> lower) {
    auto s = std::make_unique<Drawing>();
    s->study.num_vars = p;
    s->study.sample_size = n;
    for (int k = 0; k < p; ++k) {
        s->study.pop_mean[k] = 0.0;
        s->study.pop_sd[k] = 1.0;
        s->study.pop_corr[k][k] = 1.0;
    }
    // lower triangle row by row: (2,1), (3,1), (3,2), ...
    auto it = lower.begin();
    for (int i = 1; i < p; ++i)
        for (int j = 0; j < i; ++j) {
            s->study.pop_corr[i][j] = s->study.pop_corr[j][i] = *it++;
        }
    // The reference streams below start from the same -7, so the two must change together.
    s->g.sample_rng_state = -7;
    return s;
}

struct CholCase {
    const char* name;
    int p;
    std::initializer_list<double> lower;
    std::vector<std::vector<double>> factor;  // expected L, row by row (lower part)
    bool status_set;
};

// A pivot that is not positive gives a zero column and status 2: r = 1 leaves 1 - 1 = 0, r = 2
// leaves 1 - 4 = -3.
TEST(CholeskyPacked, KnownFactors) {
    const double s75 = std::sqrt(0.75);
    const CholCase cases[] = {
        {"p2 r.5", 2, {0.5}, {{1}, {0.5, s75}}, false},
        {"r1 zero column", 2, {1.0}, {{1}, {1, 0}}, true},
        {"r2 zero column", 2, {2.0}, {{1}, {2, 0}}, true},
        {"identity", 3, {0, 0, 0}, {{1}, {0, 1}, {0, 0, 1}}, false},
        // .9, .9, -.9: the third pivot is negative and its column is zeroed.
        {"indefinite", 3, {0.9, 0.9, -0.9}, {{1}, {0.9, std::sqrt(1 - 0.81)}, {0.9, (-0.9 - 0.81) / std::sqrt(0.19), 0}}, true},
    };
    for (const auto& c : cases) {
        auto s = StateFor(c.p, 10, c.lower);
        s->generate();
        for (int i = 0; i < c.p; ++i)
            for (int j = 0; j < c.p; ++j) {
                const double want = j <= i ? c.factor[i][j] : 0.0;
                EXPECT_NEAR(s->w->chol_factor[i][j], want, 1e-14) << c.name << " L(" << i + 1 << "," << j + 1 << ")";
            }
        EXPECT_EQ(s->w->chol_status == 2, c.status_set) << c.name;
    }
}

TEST(GenerateSample, DrawsColumnByColumnFromTheStream) {
    auto s = StateFor(3, 4, {0, 0, 0});
    s->study.pop_mean[1] = 10;
    s->study.pop_sd[2] = 3;
    s->generate();
    GeneratorState ref{};
    int32_t st = -7;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            const double z = NormalDeviate(ref, st);
            const double want = j == 1 ? z + 10 : j == 2 ? z * 3 : z;
            EXPECT_EQ(s->w->sample[i][j], want) << i << "," << j;
        }
    // The next sample starts with deviate 13 of the stream.
    s->generate();
    ref.normal_cached = 0;
    EXPECT_EQ(s->w->sample[0][0], NormalDeviate(ref, st));
}

TEST(GenerateSample, OddCountDiscardsTheCachedPartner) {
    auto s = StateFor(3, 3, {0, 0, 0});  // 9 deviates: the 10th stays in the cache
    s->generate();
    EXPECT_EQ(s->g.normal_cached, 1);
    const double spare = s->g.normal_spare;
    s->generate();
    // The first variable has mean 0 and sd 1 and uses the first deviate alone, so a reused spare
    // would appear here unchanged.
    EXPECT_NE(s->w->sample[0][0], spare);
}

TEST(GenerateSample, PerfectCorrelationCopiesTheFirstVariable) {
    auto s = StateFor(2, 20, {1.0});
    s->study.pop_mean[1] = 5;
    s->study.pop_sd[1] = 2;
    s->generate();
    // With a zero second column in the factor, the second deviate has no weight and equality is
    // exact.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s->w->sample[i][1], s->w->sample[i][0] * 2 + 5);
}

TEST(GenerateSample, HalfCorrelationMixesTheDeviates) {
    auto s = StateFor(2, 5, {0.5});
    s->generate();
    GeneratorState ref{};
    int32_t st = -7;
    double z[2][5];
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i) z[j][i] = NormalDeviate(ref, st);
    // Each variable takes five deviates, so observation i mixes deviates i and 5 + i of the
    // stream, with weights 0.5 and sqrt(1 - 0.25).
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s->w->sample[i][0], z[0][i]);
        EXPECT_NEAR(s->w->sample[i][1], 0.5 * z[0][i] + 0.8660254037844386 * z[1][i], 1e-15);
    }
}

}  // namespace
