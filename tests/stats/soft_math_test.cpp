// The logarithm and the exponential in software: against values computed
// once to 320 bits with mpmath (tools/make_soft_math_table.py), bit for bit;
// and, where x87 long double is at hand, the x87 layer's logarithm and
// exponential are these same functions, whatever the processor's own
// instructions give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "stats/extended.h"
#include "stats/soft_math.h"

using namespace rhox;
using emulated::SoftExtended;

namespace {

// An argument am * 2^ae and the expected logarithm, with neg as the sign of the result; the
// argument itself is positive.
struct ExtendedRow {
    uint64_t am;
    int ae;
    bool neg;
    uint64_t m;
    int e;
};
// Here neg is the sign of the argument, as an exponential is never negative.
struct ExpRow {
    bool neg;
    uint64_t am;
    int ae;
    uint64_t m;
    int e;
};
// Failure messages print the function as its number, from 0 for kLog to 4 for kPow.
enum class Fn { kLog, kLog1p, kExp, kExpm1, kPow };
// y is passed on for kPow alone.
struct DoubleRow {
    Fn fn;
    double x, y, result;
};

#include "stats/soft_math_table.inc"

::testing::AssertionResult Is(const SoftExtended& x, bool neg, uint64_t m, int e) {
    // The kind is tested first, so a zero, an infinity or a NaN fails whatever its other fields
    // hold. Nothing is rounded: sign, significand and exponent must all be equal.
    if (x.kind() == SoftExtended::kFinite && x.negative() == neg && x.significand() == m && x.exponent() == e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "got " << (x.negative() ? "-" : "+") << x.significand()
                                         << " 2^" << std::dec << x.exponent() << ", want " << std::hex << m
                                         << " 2^" << std::dec << e;
}

// Comparing bits tells -0.0 from 0.0, which == does not, and lets a NaN match itself.
uint64_t BitsOf(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(SoftLogExp, ExtendedLogarithmTable) {
    // Stops a table that is empty or cut short from passing because the loop has little or nothing
    // to check.
    ASSERT_GT(std::size(kLogRows), 250u);
    for (const ExtendedRow& r : kLogRows) {
        const SoftExtended a = SoftExtended::Make(false, r.am, r.ae);
        SCOPED_TRACE(::testing::Message() << std::hex << r.am << " 2^" << std::dec << r.ae);
        // The slow routine must give the same bits as the normal entry point, so the result cannot
        // depend on which of the two delivered it.
        EXPECT_TRUE(Is(Log(a), r.neg, r.m, r.e));
        EXPECT_TRUE(Is(emulated::LogSlow(a), r.neg, r.m, r.e));
    }
}

TEST(SoftLogExp, ExtendedExponentialTable) {
    ASSERT_GT(std::size(kExpRows), 150u);
    for (const ExpRow& r : kExpRows) {
        const SoftExtended a = SoftExtended::Make(r.neg, r.am, r.ae);
        SCOPED_TRACE(::testing::Message() << (r.neg ? "-" : "") << std::hex << r.am << " 2^" << std::dec << r.ae);
        EXPECT_TRUE(Is(Exp(a), false, r.m, r.e));
        EXPECT_TRUE(Is(emulated::ExpSlow(a), false, r.m, r.e));
    }
}

TEST(SoftLogExp, DoubleFunctionsTable) {
    ASSERT_GT(std::size(kDoubleRows), 250u);
    for (const DoubleRow& r : kDoubleRows) {
        double got = 0.0;
        switch (r.fn) {
            case Fn::kLog: got = soft::Log(r.x); break;
            case Fn::kLog1p: got = soft::Log1p(r.x); break;
            case Fn::kExp: got = soft::Exp(r.x); break;
            case Fn::kExpm1: got = soft::Expm1(r.x); break;
            case Fn::kPow: got = soft::Pow(r.x, r.y); break;
        }
        EXPECT_EQ(BitsOf(got), BitsOf(r.result))
            << "function " << static_cast<int>(r.fn) << std::hexfloat << " of " << r.x << " " << r.y << ": got "
            << got << ", want " << r.result;
    }
}

// The limits are those of double: exp overflows above about 709.78, and below about -745.13 the
// result rounds to zero.
TEST(SoftLogExp, SpecialValues) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(soft::Log(0.0), -kInf);
    EXPECT_TRUE(std::isnan(soft::Log(-1.0)));
    EXPECT_EQ(soft::Log(kInf), kInf);
    EXPECT_EQ(soft::Log(1.0), 0.0);
    // 5e-324 is 2^-1074, and -1074 ln 2 = -744.44.
    EXPECT_NEAR(soft::Log(5e-324), -744.44007192138126, 1e-12);  // subnormal argument
    EXPECT_EQ(soft::Log1p(-1.0), -kInf);
    // -0.0 equals 0.0, so only the sign bit shows that the sign was kept.
    EXPECT_TRUE(std::signbit(soft::Log1p(-0.0)));
    // The next term of the series, x^2 / 2, is far too small to change the result.
    EXPECT_EQ(soft::Log1p(1e-300), 1e-300);
    EXPECT_EQ(soft::Exp(710.0), kInf);
    EXPECT_EQ(soft::Exp(-746.0), 0.0);
    EXPECT_EQ(soft::Exp(0.0), 1.0);
    EXPECT_GT(soft::Exp(-740.0), 0.0);  // subnormal result
    // e^-50 is about 2e-22, less than half the spacing of doubles next to 1, so the sum rounds to
    // -1.
    EXPECT_EQ(soft::Expm1(-50.0), -1.0);
    EXPECT_EQ(soft::Expm1(1e-300), 1e-300);
    EXPECT_EQ(soft::Pow(0.0, 3.0), 0.0);
    EXPECT_EQ(soft::Pow(0.0, -1.0), kInf);
    EXPECT_EQ(soft::Pow(7.0, 0.0), 1.0);
    EXPECT_EQ(soft::Pow(2.0, 10.0), 1024.0);
    EXPECT_EQ(soft::Pow(0.5, 3.0), 0.125);
    // e^20000 is about 2^28854, beyond the 15-bit exponent of the extended format, whose largest
    // numbers lie just below 2^16384.
    EXPECT_EQ(Exp(SoftExtended(-20000.0)).kind(), SoftExtended::kZero);
    EXPECT_EQ(Exp(SoftExtended(20000.0)).kind(), SoftExtended::kInf);
    EXPECT_EQ(Log(SoftExtended(0.0)).kind(), SoftExtended::kInf);
    EXPECT_EQ(Log(SoftExtended(-2.0)).kind(), SoftExtended::kNaN);
}

#if RHOX_HAVE_X87 && !defined(RHOX_X87_INSTRUCTIONS)

::testing::AssertionResult Same(const SoftExtended& a, const SoftExtended& b) {
    // Is accepts finite numbers only, so the other kinds are settled here by kind and sign alone.
    if (a.kind() != b.kind() || a.negative() != b.negative())
        return ::testing::AssertionFailure() << "kinds " << int(a.kind()) << " and " << int(b.kind());
    if (a.kind() != SoftExtended::kFinite) return ::testing::AssertionSuccess();
    return Is(a, b.negative(), b.significand(), b.exponent());
}


// The x87 layer converts exactly and takes its logarithm and exponential
// from the software definitions, bit for bit, on any processor.
TEST(X87Layer, LogAndExpAreTheSoftwareOnes) {
    // A fixed seed makes each run test the same 20000 arguments.
    std::mt19937_64 rng(15);
    for (int i = 0; i < 20000; ++i) {
        // The top bit is set so that the significand is normalised, as Make's result is compared
        // with m and e unchanged.
        const uint64_t m = rng() | (uint64_t{1} << 63);
        // m lies in [2^63, 2^64), so the -63 scales it to [1, 2) and the arguments run from 2^-80
        // up to 2^80.
        const int e = static_cast<int>(rng() % 160) - 80 - 63;
        const SoftExtended a = SoftExtended::Make(false, m, e);
        const x87::X87Extended x = x87::FromSoft(a);
        const SoftExtended back = x87::ToSoft(x);
        // The round trip is checked first, so that a mismatch in the next check points to the
        // logarithm and not to the conversion.
        ASSERT_TRUE(Is(back, false, m, e));
        ASSERT_TRUE(Same(x87::ToSoft(Log(x)), Log(a))) << std::hex << m << " 2^" << std::dec << e;
        // Exponents up to e^16384: beyond the range too.
        const SoftExtended y = SoftExtended::Make((rng() & 1) != 0, m, static_cast<int>(rng() % 15) - 63);
        // |y| runs from 1 to just under 2^15, which reaches infinity for positive and zero for
        // negative arguments; Same compares those by kind and sign.
        ASSERT_TRUE(Same(x87::ToSoft(Exp(x87::FromSoft(y))), Exp(y))) << std::hex << m;
    }
    EXPECT_EQ(x87::ToSoft(Log(x87::X87Extended(0.0))).kind(), SoftExtended::kInf);
    EXPECT_EQ(x87::ToSoft(Exp(x87::X87Extended(-20000.0))).kind(), SoftExtended::kZero);
    // The sign of a negative zero must survive the conversion.
    EXPECT_TRUE(std::signbit(x87::FromSoft(SoftExtended(-0.0)).ToDouble()));
}

#endif

}  // namespace
