// A sample's sums as the fast run forms them (side by side, in vector lanes
// where the arithmetic is emulated) against the steps written out one by
// one, on ordinary deviates and on inputs that send lanes the slow way:
// zeros, ties, tiny and huge values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/study.h"
#include "run/run.h"
#include "run/run_parts.h"
#include "run/sample_sums.h"
#include "stats/extended.h"
#include "stats/sample.h"

using namespace rhox;

namespace {

// The literal steps: every term of the factor's row (zeros above the
// diagonal too), then each column's mean, centred values and the chains.
struct Literal {
    std::vector<double> x, centred, sums;
};

Literal LiteralSums(const Study& s, const double (&factor)[kMaxVars][kMaxVars], const SumsPlan& plan,
                    const std::vector<double>& z) {
    const int n = plan.n, p = plan.p;
    Literal out;
    out.x.assign(n * p, 0.0);
    out.centred.assign(n * p, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < p; ++k) {
            double acc = 0.0;
            for (int m = 0; m < p; ++m) acc = RoundedMulAdd(acc, z[m * n + i], factor[k][m]);
            out.x[k * n + i] = RoundedMulAdd(s.pop_mean[k], acc, s.pop_sd[k]);
        }
    }
    for (int c = 0; c < p; ++c) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) sum = RoundedSum(sum, out.x[c * n + i]);
        const double mean = RoundedQuotient(sum, n);
        for (int i = 0; i < n; ++i) out.centred[c * n + i] = RoundedDifference(out.x[c * n + i], mean);
    }
    for (int q = 0; q < plan.chains; ++q) {
        double acc = 0.0;
        for (int i = 0; i < n; ++i)
            acc = RoundedMulAdd(acc, out.centred[plan.chain_a[q] * n + i], out.centred[plan.chain_b[q] * n + i]);
        out.sums.push_back(acc);
    }
    return out;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Case {
    const char* name;
    int vars;
    const char* n;
    const char* rho;
    std::function<void(FieldTexts&)> edit;
};

// Deviates of several kinds for n p values.
std::vector<std::vector<double>> Inputs(int count, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> small(-16, 16);
    std::vector<std::vector<double>> sets;
    std::vector<double> z(count + 1);
    for (auto& v : z) v = normal(gen);
    sets.push_back(z);
    // Eighths: sums of few bits, exact or exactly halfway between doubles.
    for (auto& v : z) v = small(gen) / 8.0;
    sets.push_back(z);
    // Values that differ in their last bits only, and whose squares and
    // products lie on or next to rounding edges.
    for (size_t i = 0; i < z.size(); ++i) z[i] = 1.0 + static_cast<double>(gen() % 4096) * 0x1p-52;
    sets.push_back(z);
    // Tiny, huge and zero deviates among ordinary ones.
    for (size_t i = 0; i < z.size(); ++i) {
        const double kinds[] = {normal(gen), 0.0, 1e-300, -3e-200, 1e200, normal(gen) * 0x1p-500, normal(gen)};
        z[i] = kinds[gen() % 7];
    }
    sets.push_back(z);
    return sets;
}

TEST(SampleSums, EqualTheStepsOneByOne) {
    const std::vector<Case> cases = {
        {"job M", 7, "28", "0.2", {}},
        {"independent (zero factors)", 4, "13", "0.00", {}},
        {"two variables, n 3", 2, "3", "0.5", {}},
        {"odd rows left over", 5, "37", "-0.1",
         [](FieldTexts& t) {
             t.mean[0] = "50";
             t.sd[1] = "15";
         }},
        {"mean 0 with SD 2, mean -0", 3, "9", "0.3",
         [](FieldTexts& t) {
             t.sd[0] = "2";
             t.mean[1] = "-0";
         }},
        {"extreme SDs and means", 3, "11", "0.9",
         [](FieldTexts& t) {
             t.sd[0] = "0.0001";
             t.sd[1] = "1e60";
             t.mean[2] = "1e9";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = test::Validated({.vars = c.vars, .scope = Scope::All, .n = c.n, .rho = c.rho}, c.edit);
        ASSERT_TRUE(s);
        const Study study = StudyOf(*s);
        double factor[kMaxVars][kMaxVars];
        FactorCorrelation(study, factor);
        const SumsPlan plan(study, factor, TestedPairs(Scope::All, c.vars));
        const int np = plan.n * plan.p;
        int set = 0;
        for (const auto& z : Inputs(np, 7 + c.vars)) {
            SCOPED_TRACE("input set " + std::to_string(set++));
            const Literal want = LiteralSums(study, factor, plan, z);
            for (auto fn : {&SampleSums, &SampleSumsPortable}) {
                SCOPED_TRACE(fn == &SampleSums ? "chosen at run time" : "portable");
                std::vector<double> x(np), centred(np), sums(plan.chains);
                fn(plan, z.data(), x.data(), centred.data(), sums.data());
                for (int i = 0; i < np; ++i) ASSERT_TRUE(SameBits(x[i], want.x[i])) << i << ": " << x[i] << " " << want.x[i];
                for (int i = 0; i < np; ++i) {
                    if (!plan.used[i / plan.n]) continue;
                    ASSERT_TRUE(SameBits(centred[i], want.centred[i])) << i;
                }
                for (int q = 0; q < plan.chains; ++q)
                    ASSERT_TRUE(SameBits(sums[q], want.sums[q])) << q << ": " << sums[q] << " " << want.sums[q];
            }
        }
    }
}

// Doubles with sparse significands (products and sums land on ties and
// next to them), runs of ones and random ones, over a few binades.
double Sparse(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> kind(0, 3), exp(-6, 6), bit(0, 51), count(1, 4);
    uint64_t mant = 0;
    switch (kind(rng)) {
        case 0:
            for (int c = count(rng); c > 0; --c) mant |= uint64_t{1} << bit(rng);
            break;
        case 1: mant = (uint64_t{1} << 52) - 1 - (uint64_t{1} << bit(rng)); break;
        default: mant = rng() & ((uint64_t{1} << 52) - 1); break;
    }
    const double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(mant), -52), exp(rng));
    return (rng() & 1) ? -v : v;
}

// The steps in lanes, one by one against the scalar steps: accumulators
// that cancel the product in part or in full (the product's own rounding
// to 64 bits then decides), zeros, ties, tiny and huge accumulators.
TEST(SampleSums, LaneStepsEqualTheScalarSteps) {
    std::mt19937_64 rng(5);
    const int count = 400000;
    std::vector<double> a(count), b(count), c(count);
    for (int i = 0; i < count; ++i) {
        a[i] = Sparse(rng);
        b[i] = Sparse(rng);
        const double p = a[i] * b[i];
        switch (i % 8) {
            case 0: c[i] = -p; break;
            case 1: c[i] = -RoundedProduct(p, 0.75); break;
            case 2: c[i] = -std::ldexp(std::nearbyint(std::ldexp(p, 20)), -20); break;
            case 3: c[i] = (i % 16 == 3) ? 0.0 : -0.0; break;
            case 4: c[i] = (i % 16 == 4) ? 1e-300 : 1e300; break;
            default: c[i] = Sparse(rng); break;
        }
    }
    // Next to powers of two, where the rounding interval below is half the
    // one above: accumulators 2^e and tails around a quarter unit below.
    const double u = 0x1p-52;
    const double tails[] = {u / 4, u / 4 - 0x1p-70, u / 4 + 0x1p-70, u / 4 - 0x1p-64, u / 4 + 0x1p-64,
                            u / 4 - 0x1p-62, u / 2, u / 8, 3 * u / 8};
    for (int e = -3; e <= 3; ++e) {
        for (double tail : tails) {
            for (double sign : {1.0, -1.0}) {
                a.push_back(-tail * sign), b.push_back(std::ldexp(1.0, e)), c.push_back(std::ldexp(sign, e));
                a.push_back(-tail * sign), b.push_back(std::ldexp(1.0 + 0x1p-30, e)), c.push_back(std::ldexp(sign, e));
            }
        }
    }
    // Accumulators that leave c + a b just next to a power of two, 2^e + the
    // product's error, the product twice as large: its own rounding to 64
    // bits then weighs as much as the room the rounding interval leaves.
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int i = 0; i < 200000; ++i) {
        const double x = mantissa(rng), y = mantissa(rng);
        const double power = std::ldexp(1.0, std::ilogb(x * y) - 1);
        a.push_back(x), b.push_back(y), c.push_back(power - x * y);
    }
    const int all = static_cast<int>(a.size());
    // Sums: a with b, and with values that cancel it in part or in full.
    std::vector<double> d(all);
    for (int i = 0; i < all; ++i) d[i] = (i % 3 == 0) ? -a[i] : (i % 3 == 1) ? b[i] : -RoundedProduct(a[i], 0.75);
    std::vector<double> f(a);
    for (int i = count; i < all; ++i) d[i] = c[i], f[i] = a[i] * b[i];
    std::vector<double> out(all);
    for (bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "chosen at run time");
        LaneMulAdds(c.data(), a.data(), b.data(), all, out.data(), portable);
        for (int i = 0; i < all; ++i)
            ASSERT_TRUE(SameBits(out[i], RoundedMulAdd(c[i], a[i], b[i])))
                << std::hexfloat << "c " << c[i] << " a " << a[i] << " b " << b[i] << ": " << out[i];
        LaneSums(d.data(), f.data(), all, out.data(), portable);
        for (int i = 0; i < all; ++i)
            ASSERT_TRUE(SameBits(out[i], RoundedSum(d[i], f[i])))
                << std::hexfloat << "a " << d[i] << " b " << f[i] << ": " << out[i];
    }
}

// The chains: squares of the used columns in column order, then the tested
// pairs in the order given.
TEST(SampleSums, ChainsFollowTheTestedPairs) {
    auto s = test::Validated({.vars = 5, .scope = Scope::All, .n = "10"});
    ASSERT_TRUE(s);
    const Study study = StudyOf(*s);
    double factor[kMaxVars][kMaxVars];
    FactorCorrelation(study, factor);
    const std::vector<int> tested = {PairIndex(4, 5), PairIndex(1, 4)};
    const SumsPlan plan(study, factor, tested);
    EXPECT_EQ(plan.chains, 5);
    EXPECT_EQ(plan.first_pair_chain, 3);
    const int used[] = {0, 3, 4};
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(plan.chain_a[u], used[u]);
        EXPECT_EQ(plan.chain_b[u], used[u]);
        EXPECT_EQ(plan.square_chain[used[u]], u);
    }
    EXPECT_FALSE(plan.used[1]);
    EXPECT_FALSE(plan.used[2]);
    EXPECT_EQ(plan.chain_a[3], 3);
    EXPECT_EQ(plan.chain_b[3], 4);
    EXPECT_EQ(plan.chain_a[4], 0);
    EXPECT_EQ(plan.chain_b[4], 3);
}

}  // namespace
