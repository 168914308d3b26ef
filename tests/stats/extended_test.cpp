// The emulated extended arithmetic: exact 64-bit roundings of + - * / and
// square root, the fused steps of the kernel, the logarithm and exponential.
// Where x87 long double is at hand the emulation is set against it natively;
// tables of known results cover the rest everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "stats/extended.h"

using namespace rhox;
using emulated::SoftExtended;

namespace {

uint64_t BitsOf(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Same double, to the bit (NaN equal to NaN).
::testing::AssertionResult SameDouble(double a, double b) {
    if ((std::isnan(a) && std::isnan(b)) || BitsOf(a) == BitsOf(b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << a << " vs " << b;
}

::testing::AssertionResult Is(const SoftExtended& x, bool neg, uint64_t m, int e) {
    if (x.kind() == SoftExtended::kFinite && x.negative() == neg && x.significand() == m && x.exponent() == e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "got " << (x.negative() ? "-" : "+") << x.significand()
                                         << " 2^" << std::dec << x.exponent() << " kind " << int(x.kind());
}

// Doubles that stress roundings: sparse significands (exact products and sums
// land on ties), runs of ones, and plain random ones, over a few binades.
class Nasty {
public:
    explicit Nasty(uint64_t seed, int spread = 8) : rng_(seed), spread_(spread) {}
    double operator()() {
        std::uniform_int_distribution<int> kind(0, 5), exp(-spread_, spread_), bit(0, 51), count(1, 4);
        uint64_t mant = 0;
        switch (kind(rng_)) {
            case 0:
            case 1:
                for (int c = count(rng_); c > 0; --c) mant |= uint64_t{1} << bit(rng_);
                break;
            case 2: mant = (uint64_t{1} << 52) - 1 - (uint64_t{1} << bit(rng_)); break;
            case 3: mant = ((uint64_t{1} << 52) - 1) >> bit(rng_); break;
            default: mant = rng_() & ((uint64_t{1} << 52) - 1); break;
        }
        const double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(mant), -52), exp(rng_));
        return (rng_() & 1) ? -v : v;
    }

private:
    std::mt19937_64 rng_;
    int spread_;
};

// Exact results of 64-bit rounding, from a 300-bit evaluation.
TEST(SoftExtended, ArithmeticTable) {
    // 1 + 2^-64: a tie at 64 bits, to the even 1.
    EXPECT_TRUE(Is(SoftExtended(1.0) + SoftExtended(std::ldexp(1.0, -64)), false, 0x8000000000000000ull, -63));
    // 1 + 3 2^-65: above the tie, up.
    EXPECT_TRUE(Is(SoftExtended(1.0) + SoftExtended(std::ldexp(3.0, -65)), false, 0x8000000000000001ull, -63));
    // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: tie, even.
    const double a = 1.0 + std::ldexp(1.0, -32);
    EXPECT_TRUE(Is(SoftExtended(a) * SoftExtended(a), false, 0x8000000100000000ull, -63));
    // 1 / 3 and 2 / 3.
    EXPECT_TRUE(Is(SoftExtended(1) / SoftExtended(3), false, 0xAAAAAAAAAAAAAAABull, -65));
    EXPECT_TRUE(Is(SoftExtended(2) / SoftExtended(3), false, 0xAAAAAAAAAAAAAAABull, -64));
    // sqrt 2 and sqrt 0.5.
    EXPECT_TRUE(Is(Sqrt(SoftExtended(2)), false, 0xB504F333F9DE6484ull, -63));
    EXPECT_TRUE(Is(Sqrt(SoftExtended(0.5)), false, 0xB504F333F9DE6484ull, -64));
    // 1 - 2^-70: the borrow from far below rounds back to 1.
    EXPECT_TRUE(Is(SoftExtended(1.0) - SoftExtended(std::ldexp(1.0, -70)), false, 0x8000000000000000ull, -63));
    // 1 - 2^-65 - 2^-100: just below the tie between 1 - 2^-64 and 1.
    EXPECT_TRUE(Is(SoftExtended(1.0) - SoftExtended(std::ldexp(1.0, -65) + std::ldexp(1.0, -100)), false,
                   0xFFFFFFFFFFFFFFFFull, -64));
    // 1 - 2^-65: the tie itself, to the even 1.
    EXPECT_TRUE(Is(SoftExtended(1.0) - SoftExtended(std::ldexp(1.0, -65)), false, 0x8000000000000000ull, -63));
}

// Rounding to double: the 64-bit value rounded again, in the subnormal range
// with fewer bits, and beyond the top to infinity.
TEST(SoftExtended, ToDoubleRoundsAgain) {
    struct Row {
        uint64_t m;
        int e;
        double expected;
    };
    const Row rows[] = {
        {0x8000000000000400ull, -63, 1.0},                              // tie, even
        {0x8000000000000C00ull, -63, 1.0 + std::ldexp(2.0, -52)},       // tie, even up
        {0x8000000000000401ull, -63, 1.0 + std::ldexp(1.0, -52)},       // above
        {0x8000000000000000ull, -1074 - 63, std::ldexp(1.0, -1074)},    // smallest subnormal
        {0x8000000000000000ull, -1075 - 63, 0.0},                       // half of it: tie to 0
        {0x8000000000000001ull, -1075 - 63, std::ldexp(1.0, -1074)},    // above half
        {0xC000000000000000ull, -1074 - 63, std::ldexp(2.0, -1074)},    // 1.5 units: to even 2
        {0xFFFFFFFFFFFFFFFFull, 1023 - 63, std::numeric_limits<double>::infinity()},
        {0xFFFFFFFFFFFFF800ull, 1023 - 63, std::ldexp(0x1.fffffffffffffp0, 1023)},
    };
    for (const Row& r : rows) EXPECT_TRUE(SameDouble(SoftExtended::Make(false, r.m, r.e).ToDouble(), r.expected));
    EXPECT_TRUE(SameDouble(SoftExtended(-0.0).ToDouble(), -0.0));
    EXPECT_TRUE(SameDouble((SoftExtended(0.0) - SoftExtended(0.0)).ToDouble(), 0.0));
    EXPECT_TRUE(SameDouble((SoftExtended(-0.0) + SoftExtended(-0.0)).ToDouble(), -0.0));
    EXPECT_TRUE(SameDouble((SoftExtended(2.5) - SoftExtended(2.5)).ToDouble(), 0.0));
    EXPECT_TRUE(std::isnan(Sqrt(SoftExtended(-1.0)).ToDouble()));
    EXPECT_TRUE(std::isinf((SoftExtended(1.0) / SoftExtended(0.0)).ToDouble()));
    // Subnormal doubles convert exactly and back.
    for (double d : {std::ldexp(1.0, -1074), std::ldexp(3.0, -1070), -std::ldexp(0x1.23456p-1, -1022)})
        EXPECT_TRUE(SameDouble(SoftExtended(d).ToDouble(), d));
}

// The logarithm as ln 2 (rounded to 64 bits) times log2 x, and the
// exponential, each rounded once to 64 bits: the significand and exponent of
// the result's magnitude, from a 300-bit evaluation.
TEST(SoftExtended, LogAndExpTable) {
    struct Row {
        double x;
        uint64_t m;
        int e;
    };
    const Row logs[] = {
        {0.1, 0x935d8dddaaa8ab17ull, -62},       {0.5, 0xb17217f7d1cf79acull, -64},
        {0.75, 0x934b1089a6dc93c2ull, -65},      {1.5, 0xcf991f65fcc25f96ull, -65},
        {2, 0xb17217f7d1cf79acull, -64},         {10, 0x935d8dddaaa8ac17ull, -62},
        {1e-20, 0xb834f1551552d72dull, -58},     {123456.789, 0xbb940e56c5421e27ull, -60},
        {0.999999, 0x8637c16ba6917d8dull, -83},  {1.0000001, 0xd6bf9423db2490ecull, -87},
        {1e-300, 0xacb1a23fc3fda9abull, -54},    {7.5, 0x80f42bcc75cd199full, -62},
    };
    for (const Row& r : logs) {
        SCOPED_TRACE(r.x);
        EXPECT_TRUE(Is(Log(SoftExtended(r.x)), r.x < 1, r.m, r.e));
    }
    const Row exps[] = {
        {-0.5, 0x9b4597e37cb04ff4ull, -64},   {-1, 0xbc5ab1b16779be35ull, -65},
        {-10, 0xbe6bcdab23e4d4e3ull, -78},    {-700, 0x8a79587dc983f856ull, -1073},
        {-1000, 0x9e210cf20c4aa07aull, -1506}, {0.25, 0xa45af1e1f40c333bull, -63},
        {3, 0xa0af2dfb7d882f97ull, -59},      {-2.5e-5, 0xfffe5c9328e66e4aull, -64},
    };
    for (const Row& r : exps) {
        SCOPED_TRACE(r.x);
        EXPECT_TRUE(Is(Exp(SoftExtended(r.x)), false, r.m, r.e));
    }
    // Arguments next to 1 that are no doubles: ln(1 + x) = x - x^2 / 2 ...
    // to the last bit.
    struct Near {
        uint64_t am;
        int ae;
        uint64_t m;
        int e;
    };
    const Near near_one[] = {
        {0x8000000000000022ull, -63, 0x87FFFFFFFFFFFFEEull, -121},  // 1 + 34 2^-63
        {0xFFFFFFFFFFFFFFDDull, -64, 0x8C0000000000000Aull, -122},  // 1 - 35 2^-64
        {0x8000000000148C7Dull, -63, 0xA463E7FFFFF2CDFBull, -106},
        {0xFFFFFFFFFFF8730Dull, -64, 0xF19E60000003902Full, -109},
    };
    for (const Near& r : near_one) {
        SCOPED_TRACE(r.am);
        const SoftExtended a = SoftExtended::Make(false, r.am, r.ae);
        EXPECT_TRUE(Is(Log(a), r.ae == -64, r.m, r.e));
        EXPECT_TRUE(Is(emulated::LogSlow(a), r.ae == -64, r.m, r.e));
    }
    EXPECT_TRUE(SameDouble(Log(SoftExtended(1.0)).ToDouble(), 0.0));
    EXPECT_TRUE(SameDouble(Exp(SoftExtended(0.0)).ToDouble(), 1.0));
}

TEST(WideIntegers, PortableRoutesAgree) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
        const U128 p = MulWidePortable(a, b), q = MulWide(a, b);
        EXPECT_EQ(p.hi, q.hi);
        EXPECT_EQ(p.lo, q.lo);
        const uint64_t d = (rng() >> (rng() % 63)) | 1u;
        const uint64_t hi = rng() % d, lo = rng();
        uint64_t r1, r2;
        EXPECT_EQ(DivWidePortable(hi, lo, d, r1), DivWide(hi, lo, d, r2));
        EXPECT_EQ(r1, r2);
    }
}

// Fused steps on cases built to sit on or next to a double midpoint after
// rounding to 64 bits, with known results (from x87): each would come out
// differently from a single rounding to double.
TEST(EmulatedSteps, DoubleRoundingTable) {
    const double one = 1.0, u = std::ldexp(1.0, -52);
    // 1 + (2^-53 + 2^-70): once rounded, up; twice, the tie goes to even 1.
    EXPECT_TRUE(SameDouble(emulated::Sum(one, u / 2 + std::ldexp(1.0, -70)), 1.0));
    EXPECT_TRUE(SameDouble(emulated::Sum(one + u, u / 2 + std::ldexp(1.0, -70)), 1.0 + 2 * u));
    // Just beyond the extended half unit: up.
    EXPECT_TRUE(SameDouble(emulated::Sum(one, u / 2 + std::ldexp(1.0, -62)), 1.0 + u));
    // On the extended tie itself: to the even extended value, then to 1.
    EXPECT_TRUE(SameDouble(emulated::Sum(one, u / 2 + std::ldexp(1.0, -64)), 1.0));
    // Below a power of two the units halve.
    EXPECT_TRUE(SameDouble(emulated::Sum(one, -(u / 4 + std::ldexp(1.0, -72))), 1.0));
    EXPECT_TRUE(SameDouble(emulated::Sum(one, -(u / 4 + std::ldexp(1.0, -64))), 1.0 - u / 2));
    // (1 + 2^-27)(1 + 2^-26 + 2^-40) = 1 + 3 2^-27 + 2^-40 + 2^-53 + 2^-67: a
    // double midpoint plus a tail below the extended unit; once rounded it
    // would go up.
    const double a = 1.0 + std::ldexp(1.0, -27);
    const double b = 1.0 + std::ldexp(1.0, -26) + std::ldexp(1.0, -40);
    const double even = 1.0 + std::ldexp(3.0, -27) + std::ldexp(1.0, -40);
    EXPECT_TRUE(SameDouble(emulated::Product(a, b), even));
    EXPECT_TRUE(SameDouble(emulated::MulAdd(0.0, a, b), even));
    EXPECT_TRUE(SameDouble(emulated::SquareSum(a, 0x1p-30), 1.0 + std::ldexp(1.0, -26)));
    EXPECT_TRUE(SameDouble(emulated::MulAdd(1.0, u / 2 + std::ldexp(1.0, -70), 1.0), 1.0));
    EXPECT_TRUE(SameDouble(emulated::MulAdd(-1.0, 1.0, 1.0), 0.0));
    EXPECT_TRUE(SameDouble(emulated::MulAdd(-0.0, 0.0, -1.0), -0.0));
    EXPECT_TRUE(SameDouble(emulated::Quotient(1.0, 3.0), 1.0 / 3.0));
    EXPECT_TRUE(SameDouble(emulated::Quotient(0.0, -3.0), -0.0));
}

// Correlations built to land on or next to a double midpoint after the
// three roundings to 64 bits: with sxx = g^2 and syy = 1 the root is g
// exactly, and sxy = g + j 2^-52 puts the ratio 1 + j 2^-52 / g a few 2^-73
// from a midpoint; the extended rounding lands on the tie, which goes to
// even, where rounding the exact ratio once would go the other way. Also the
// same scaled by powers of four, zeros and the slow route's operands.
TEST(EmulatedSteps, CorrelationTable) {
    const double u = std::ldexp(1.0, -52);
    const double g = 1.0 + std::ldexp(1.0, -20), gg = g * g;  // gg exact
    struct Row {
        double sxy, sxx, syy, expected;
    };
    const Row rows[] = {
        // Ratio 1 + u (2^19 + 3/2 - 3 2^-21): the tie, to even 2^19 + 2.
        {g + (0x1p19 + 2) * u, gg, 1.0, 1.0 + (0x1p19 + 2) * u},
        {-(g + (0x1p19 + 2) * u), 1.0, gg, -(1.0 + (0x1p19 + 2) * u)},
        {std::ldexp(g + (0x1p19 + 2) * u, 7), std::ldexp(gg, 4), std::ldexp(1.0, 10), 1.0 + (0x1p19 + 2) * u},
        // 1 + u (2^19 + 1/2 - 2^-21): the tie, to even 2^19.
        {g + (0x1p19 + 1) * u, gg, 1.0, 1.0 + 0x1p19 * u},
        // Far from any midpoint: 1 + u (2^18 - 1/4 + ...), to 2^18.
        {g + 0x1p18 * u, gg, 1.0, 1.0 + 0x1p18 * u},
        {0.5, 1.0, 1.0, 0.5},
        {3.0, 4.0, 9.0, 0.5},
        {0.0, 2.0, 3.0, 0.0},
        {-0.0, 2.0, 3.0, -0.0},
        {1e-300, 1e-300, 1e-300, 1.0},
        {1e300, 1e300, 1e300, 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << r.sxy << " " << r.sxx << " " << r.syy);
        EXPECT_TRUE(SameDouble(emulated::Correlation(r.sxy, r.sxx, r.syy), r.expected));
        EXPECT_TRUE(SameDouble(emulated::CorrelationSlow(r.sxy, r.sxx, r.syy), r.expected));
    }
    EXPECT_TRUE(std::isinf(emulated::Correlation(1.0, 0.0, 1.0)));
    EXPECT_TRUE(std::isnan(emulated::Correlation(0.0, 0.0, 1.0)));
    EXPECT_TRUE(std::isnan(emulated::Correlation(1.0, -1.0, 1.0)));
}

// The square root of a quotient: x = (1 + 2^-53 + 2^-64)^2 rounded, whose
// root rounds to the extended 1 + 2^-53, a double tie, to the even 1 (once
// rounded it would go up); the same scaled; plain and degenerate cases.
TEST(EmulatedSteps, RootOfQuotientTable) {
    struct Row {
        SoftExtended x;
        double s, expected;
    };
    const Row rows[] = {
        {SoftExtended::Make(false, 0x8000000000000801ull, -63), 1.0, 1.0},
        {SoftExtended::Make(false, 0x8000000000000801ull, -63 + 6), 4.0, 4.0},
        // (1 + 3 2^-53 + 2^-64)^2: the tie 1 + 3 2^-53, to the even 1 + 2^-51.
        {SoftExtended::Make(false, 0x8000000000001801ull, -63), 1.0, 1.0 + std::ldexp(1.0, -51)},
        {SoftExtended(8.0), 2.0, 2.0},
        {SoftExtended(2.0), 1.0, 0x1.6a09e667f3bcdp+0},
        {SoftExtended(0.0), 0.5, 0.0},
        {SoftExtended(1.0), 0x1p-600, 0x1p300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.x.significand() << " " << std::hexfloat << r.s);
        EXPECT_TRUE(SameDouble(emulated::RootOfQuotient(r.x, r.s), r.expected));
        EXPECT_TRUE(SameDouble(emulated::RootOfQuotientSlow(r.x, r.s), r.expected));
    }
    EXPECT_TRUE(std::isnan(emulated::RootOfQuotient(SoftExtended(-1.0), 2.0)));
    EXPECT_TRUE(std::isinf(emulated::RootOfQuotient(SoftExtended(1.0), 0.0)));
}

::testing::AssertionResult SameSoft(const SoftExtended& a, const SoftExtended& b) {
    if (a.kind() == b.kind() && a.negative() == b.negative() &&
        (a.kind() != SoftExtended::kFinite || (a.significand() == b.significand() && a.exponent() == b.exponent())))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << (a.negative() ? "-" : "+") << a.significand() << " 2^"
                                         << std::dec << a.exponent() << " kind " << int(a.kind()) << " vs "
                                         << std::hex << (b.negative() ? "-" : "+") << b.significand() << " 2^"
                                         << std::dec << b.exponent() << " kind " << int(b.kind());
}

// The fast routes against the step-by-step evaluation: the logarithm by its
// table against the Newton step, the fused correlation and root of a
// quotient against the SoftExtended operations, on random operands, on
// operands built near midpoints (as in the tables above), near 1 (the
// logarithm's cancellation), at powers of two and far out.
TEST(EmulatedSteps, FastRoutesMatchStepByStep) {
    Nasty next(21, 60);
    std::mt19937_64 rng(22);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int failures = 0;
    auto check_log = [&](const SoftExtended& a) {
        if (SameSoft(Log(a), emulated::LogSlow(a))) return;
        ++failures;
        ADD_FAILURE() << std::hex << a.significand() << " 2^" << std::dec << a.exponent() << ": "
                      << SameSoft(Log(a), emulated::LogSlow(a)).message();
    };
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        check_log(SoftExtended(std::fabs(next())));
        // Any 64-bit significand, at exponents near 1 and far out.
        const int e = (i % 3 == 0) ? static_cast<int>(rng() % 32000) - 16000 : static_cast<int>(rng() % 5) - 66;
        check_log(SoftExtended::Make(false, rng() | (uint64_t{1} << 63), e));
        // Next to 1: 1 + k 2^-63 and 1 - k 2^-64, k of a few bits.
        const uint64_t k = (rng() >> (rng() % 64)) | 1u;
        check_log(SoftExtended::Make(false, (uint64_t{1} << 63) + (k >> 1), -63));
        check_log(SoftExtended::Make(false, ~uint64_t{0} - (k >> 1), -64));
    }
    for (int e = -16000; e <= 16000; e += 7) check_log(SoftExtended::Make(false, uint64_t{1} << 63, e));
    auto check_exp = [&](const SoftExtended& a) {
        if (SameSoft(Exp(a), emulated::ExpSlow(a))) return;
        ++failures;
        ADD_FAILURE() << (a.negative() ? "-" : "") << std::hex << a.significand() << " 2^" << std::dec
                      << a.exponent() << ": " << SameSoft(Exp(a), emulated::ExpSlow(a)).message();
    };
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        // Any 64-bit significand from tiny arguments to beyond the fast route
        // (|a| >= 2^13), doubles, and values next to multiples of ln 2 / 128.
        const int e = static_cast<int>(rng() % 80) - 130;
        check_exp(SoftExtended::Make((rng() & 1) != 0, rng() | (uint64_t{1} << 63), e));
        check_exp(SoftExtended(next()));
        const double near = std::ldexp(static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000), -7) *
                            0x1.62e42fefa39efp-1;
        check_exp(SoftExtended::Make(false, rng() | (uint64_t{1} << 63), -63 - static_cast<int>(rng() % 40)) +
                  SoftExtended(near));
    }
    for (double x : {0.0, -0.0, 1.0, -1.0, 8191.9, -8191.9, 8192.0, -11355.0, 11357.0, std::nan("")})
        check_exp(SoftExtended(x));
    for (double x : {0.0, -1.0, 1.0, std::numeric_limits<double>::infinity(), std::nan("")}) check_log(SoftExtended(x));

    auto check = [&](double sxy, double sxx, double syy, const SoftExtended& x, double s) {
        const bool ok = SameDouble(emulated::Correlation(sxy, sxx, syy), emulated::CorrelationSlow(sxy, sxx, syy)) &&
                        SameDouble(emulated::RootOfQuotient(x, s), emulated::RootOfQuotientSlow(x, s));
        if (!ok) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << sxy << " " << sxx << " " << syy << " " << s;
        }
    };
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        double sxy = next(), sxx = std::fabs(next()), syy = std::fabs(next());
        if (i % 3 == 1) {
            // Near midpoints: root g exact, ratio 1 + j 2^-52 / g.
            const double g = 1.0 + std::ldexp(static_cast<double>(rng() % 4096), -20);
            const int a = static_cast<int>(rng() % 21) - 10, b = static_cast<int>(rng() % 21) - 10;
            sxx = std::ldexp(g * g, 2 * a);
            syy = std::ldexp(1.0, 2 * b);
            sxy = std::ldexp(g + std::ldexp(static_cast<double>(rng() % (1u << 21)), -52), a + b);
            if (rng() & 1) sxy = -sxy;
        } else if (i % 3 == 2) {
            // Correlations of a run: sums of a few squares and products.
            const double r = unit(rng) * 2 - 1;
            sxx = 1 + unit(rng) * 50, syy = 1 + unit(rng) * 50;
            sxy = r * std::sqrt(sxx * syy);
        }
        // The polar factor's operand -2 ln s and its neighbours.
        const double s = unit(rng);
        SoftExtended x = SoftExtended(-2.0) * Log(SoftExtended(s));
        if (i % 4 == 0) x = SoftExtended::Make(false, x.significand() ^ (rng() & 0xFFF), x.exponent());
        check(sxy, sxx, syy, x, s > 0 ? s : 0.5);
    }
    // Far out and degenerate: the slow routes.
    for (double a : {1e-300, 1e300, -0.0, 5e-324, std::numeric_limits<double>::infinity()})
        for (double b : {1e-300, 1e300, 2.0, 0.0, -1.0})
            check(a, b, 2.0, SoftExtended(a), std::fabs(b) > 0 ? std::fabs(b) : 1.0);
    EXPECT_EQ(failures, 0);
}

#if RHOX_HAVE_X87

SoftExtended FromLongDouble(long double x) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &x, sizeof x);
    uint64_t m;
    uint16_t se;
    std::memcpy(&m, raw, 8);
    std::memcpy(&se, raw + 8, 2);
    const bool neg = (se >> 15) != 0;
    const int field = se & 0x7FFF;
    if (field == 0x7FFF) return SoftExtended(static_cast<double>(x));
    if (m == 0) return SoftExtended(neg ? -0.0 : 0.0);
    return SoftExtended::Make(neg, m, field - 16383 - 63);
}

::testing::AssertionResult SameExtended(const SoftExtended& s, long double x) {
    const SoftExtended r = FromLongDouble(x);
    if (s.kind() == r.kind() && s.negative() == r.negative() &&
        (s.kind() != SoftExtended::kFinite || (s.significand() == r.significand() && s.exponent() == r.exponent())))
        return ::testing::AssertionSuccess();
    if (s.kind() == SoftExtended::kNaN && r.kind() == SoftExtended::kNaN) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "emulated " << s.significand() << " 2^" << std::dec
                                         << s.exponent() << ", x87 " << std::hex << r.significand() << " 2^"
                                         << std::dec << r.exponent();
}

// Every operation, rounding for rounding, against x87 on stressing operands,
// including chains (operands that are themselves extended results).
TEST(SoftExtended, MatchesX87) {
    Nasty next(11);
    int failures = 0;
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        const double a = next(), b = next(), c = next();
        const long double la = a, lb = b, lc = c;
        const SoftExtended sa(a), sb(b), sc(c);
        const SoftExtended p = sa * sb;
        const long double lp = la * lb;
        bool ok = SameExtended(sa + sb, la + lb) && SameExtended(sa - sb, la - lb) && SameExtended(p, lp) &&
                  SameExtended(sa / sb, la / lb) && SameExtended(Sqrt(Abs(sa)), std::sqrt(std::fabs(la))) &&
                  SameExtended(p + sc, lp + lc) && SameExtended(p - sc * sa, lp - lc * la) &&
                  SameExtended(p / (sc + sb), lp / (lc + lb)) && SameExtended(Sqrt(p * p + sc), std::sqrt(lp * lp + lc)) &&
                  (p < sc) == (lp < lc) && (p == sc) == (lp == lc);
        const double d = (p + sc).ToDouble();
        ok = ok && SameDouble(d, static_cast<double>(lp + lc));
        if (!ok) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << "a " << a << " b " << b << " c " << c;
        }
    }
    EXPECT_EQ(failures, 0);
}

// Values far apart in scale, tiny and huge: conversions to double into the
// subnormal range and beyond the top.
TEST(SoftExtended, MatchesX87AtTheEdges) {
    Nasty next(12, 1000);
    for (int i = 0; i < 100000; ++i) {
        const double a = next(), b = next();
        const long double la = a, lb = b;
        const SoftExtended sa(a), sb(b);
        ASSERT_TRUE(SameDouble((sa * sb).ToDouble(), static_cast<double>(la * lb))) << std::hexfloat << a << " " << b;
        ASSERT_TRUE(SameDouble((sa / sb).ToDouble(), static_cast<double>(la / lb))) << std::hexfloat << a << " " << b;
        ASSERT_TRUE(SameDouble((sa + sb).ToDouble(), static_cast<double>(la + lb))) << std::hexfloat << a << " " << b;
        ASSERT_TRUE(SameExtended(sa + sb, la + lb));
    }
}

// The fused steps of both layers give the same doubles.
TEST(EmulatedSteps, MatchX87) {
    Nasty next(13);
    std::mt19937_64 rng(14);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto check = [](double a, double b, double c) {
        return SameDouble(emulated::Product(a, b), x87::Product(a, b)) &&
               SameDouble(emulated::Sum(a, b), x87::Sum(a, b)) &&
               SameDouble(emulated::Difference(a, c), x87::Difference(a, c)) &&
               SameDouble(emulated::Quotient(a, b), x87::Quotient(a, b)) &&
               SameDouble(emulated::MulAdd(c, a, b), x87::MulAdd(c, a, b)) &&
               SameDouble(emulated::SquareSum(a, b), x87::SquareSum(a, b));
    };
    int failures = 0;
    for (int i = 0; i < 1000000 && failures < 10; ++i) {
        double a, b, c;
        if (i % 2) {
            a = next(), b = next(), c = next();
        } else {
            a = unit(rng), b = unit(rng), c = unit(rng) * 4;
        }
        // Now and then an accumulator just cancelling the product, or zero.
        if (i % 7 == 0) c = -x87::Product(a, b);
        if (i % 11 == 0) c = 0.0;
        if (i % 13 == 0) b = 0.0;
        if (!check(a, b, c)) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << "a " << a << " b " << b << " c " << c;
        }
    }
    // Operands far out: the slow routes.
    for (double a : {1e-300, 1e300, -1e-200, 5e-324, 0.0, -0.0, std::numeric_limits<double>::infinity()})
        for (double b : {1e-300, 1e300, 3.0, -0.0, 2e-310})
            for (double c : {0.0, 1.0, -1e300, 1e-320}) EXPECT_TRUE(check(a, b, c)) << a << " " << b << " " << c;
    EXPECT_EQ(failures, 0);
}

// The fused correlation and root of a quotient of both layers give the same
// doubles: random sums, sums built to put the ratio next to a midpoint, and
// the polar factor's -2 ln s over s with x87's own logarithm.
TEST(EmulatedSteps, FusedRootsMatchX87) {
    Nasty next(16, 30);
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int failures = 0;
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        double sxy = next(), sxx = std::fabs(next()), syy = std::fabs(next());
        if (i % 2) {
            const double g = 1.0 + std::ldexp(static_cast<double>(rng() % 4096), -20);
            const int a = static_cast<int>(rng() % 41) - 20, b = static_cast<int>(rng() % 41) - 20;
            sxx = std::ldexp(g * g, 2 * a);
            syy = std::ldexp(1.0, 2 * b);
            sxy = std::ldexp(g + std::ldexp(static_cast<double>(rng() % (1u << 21)), -52), a + b);
            if (rng() & 1) sxy = -sxy;
        }
        const double s = unit(rng);
        const long double lx = -2.0L * std::log(static_cast<long double>(s));
        const SoftExtended x = FromLongDouble(lx);
        if (!SameDouble(emulated::Correlation(sxy, sxx, syy), x87::Correlation(sxy, sxx, syy)) ||
            !SameDouble(emulated::RootOfQuotient(x, s), x87::RootOfQuotient(x87::X87Extended::Raw(lx), s))) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << sxy << " " << sxx << " " << syy << " " << s;
        }
    }
    for (double a : {1e-300, 1e300, -0.0, 0.0, 5e-324, std::numeric_limits<double>::infinity()})
        for (double b : {1e-300, 1e300, 2.0, 0.0, -1.0}) {
            EXPECT_TRUE(SameDouble(emulated::Correlation(a, b, 2.0), x87::Correlation(a, b, 2.0))) << a << " " << b;
            if (b > 0) {
                EXPECT_TRUE(SameDouble(emulated::RootOfQuotient(SoftExtended(a), b),
                                       x87::RootOfQuotient(x87::X87Extended(a), b)))
                    << a << " " << b;
            }
        }
    EXPECT_EQ(failures, 0);
}

#endif  // RHOX_HAVE_X87

}  // namespace
