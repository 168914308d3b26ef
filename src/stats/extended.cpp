#include "stats/extended.h"

#include "stats/soft_math.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace rhox {

U128 MulWidePortable(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return U128{p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

uint64_t DivWidePortable(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& rem) {
    // Restoring division, one quotient bit per step; r < d throughout.
    uint64_t r = hi, q = 0;
    for (int i = 63; i >= 0; --i) {
        const bool carry = (r >> 63) != 0;
        r = (r << 1) | ((lo >> i) & 1u);
        q <<= 1;
        if (carry || r >= d) {
            r -= d;
            q |= 1u;
        }
    }
    rem = r;
    return q;
}

// (never in a build with -DRHOX_AVX2=OFF, which measures the two-lane copies)
bool ProcessorHasAvx2Fma() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(RHOX_NO_AVX2)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

namespace emulated {

namespace {

using detail::Bits;
using detail::FromBits;

int CountLeadingZeros(const U128& x) {
    return x.hi != 0 ? std::countl_zero(x.hi) : 64 + std::countl_zero(x.lo);
}

U128 ShiftLeft(const U128& x, int s) {
    if (s == 0) return x;
    if (s >= 64) return U128{x.lo << (s - 64), 0};
    return U128{(x.hi << s) | (x.lo >> (64 - s)), x.lo << s};
}

// x >> s, and whether any bit shifted out was set.
U128 ShiftRight(const U128& x, int s, bool& lost) {
    if (s == 0) {
        lost = false;
        return x;
    }
    if (s >= 128) {
        lost = (x.hi | x.lo) != 0;
        return U128{};
    }
    if (s >= 64) {
        const int t = s - 64;
        lost = x.lo != 0 || (t > 0 && (x.hi << (64 - t)) != 0);
        return U128{0, t == 0 ? x.hi : x.hi >> t};
    }
    lost = (x.lo << (64 - s)) != 0;
    return U128{x.hi >> s, (x.lo >> s) | (x.hi << (64 - s))};
}

U128 Add(const U128& a, const U128& b) {
    const uint64_t lo = a.lo + b.lo;
    return U128{a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}

U128 Sub(const U128& a, const U128& b) {
    return U128{a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
}

bool Less(const U128& a, const U128& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }

SoftExtended Special(SoftExtended::Kind kind, bool neg);

}  // namespace

SoftExtended SoftExtended::Make(bool neg, uint64_t m, int32_t e) {
    SoftExtended x;
    x.m_ = m;
    x.e_ = e;
    x.neg_ = neg;
    x.kind_ = kFinite;
    return x;
}

namespace {

SoftExtended Special(SoftExtended::Kind kind, bool neg) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    switch (kind) {
        case SoftExtended::kZero: return SoftExtended(neg ? -0.0 : 0.0);
        case SoftExtended::kInf: return SoftExtended(neg ? -kInf : kInf);
        default: return SoftExtended(std::numeric_limits<double>::quiet_NaN());
    }
}

// M 2^e, plus a fraction of a unit of M's last bit when sticky, rounded to
// 64 bits, to nearest, ties to even. M is not zero.
SoftExtended RoundPack(bool neg, U128 m, int32_t e, bool sticky) {
    const int lz = CountLeadingZeros(m);
    m = ShiftLeft(m, lz);
    e -= lz;
    uint64_t hi = m.hi;
    const uint64_t rest = m.lo;
    int32_t exp = e + 64;
    constexpr uint64_t kHalf = uint64_t{1} << 63;
    const bool up = rest > kHalf || (rest == kHalf && (sticky || (hi & 1u)));
    if (up && ++hi == 0) {
        hi = kHalf;
        ++exp;
    }
    return SoftExtended::Make(neg, hi, exp);
}

}  // namespace

SoftExtended::SoftExtended(double d) {
    const uint64_t b = Bits(d);
    neg_ = (b >> 63) != 0;
    const uint64_t field = (b & detail::kExpMask) >> 52;
    const uint64_t mant = b & detail::kMantMask;
    if (field == 0x7FF) {
        kind_ = mant == 0 ? kInf : kNaN;
        return;
    }
    if (field == 0) {
        if (mant == 0) {
            kind_ = kZero;
            return;
        }
        const int lz = std::countl_zero(mant);
        m_ = mant << lz;
        e_ = -1074 - lz;
    } else {
        m_ = (mant | (uint64_t{1} << 52)) << 11;
        e_ = static_cast<int32_t>(field) - 1075 - 11;
    }
    kind_ = kFinite;
}

SoftExtended::SoftExtended(int i) {
    if (i == 0) return;
    neg_ = i < 0;
    const uint64_t a = neg_ ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(i)) : static_cast<uint64_t>(i);
    const int lz = std::countl_zero(a);
    m_ = a << lz;
    e_ = -lz;
    kind_ = kFinite;
}

SoftExtended SoftExtended::FromParts(double hi, double lo) { return SoftExtended(hi) + SoftExtended(lo); }

double SoftExtended::ToDouble() const {
    switch (kind_) {
        case kZero: return neg_ ? -0.0 : 0.0;
        case kInf: return neg_ ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        case kNaN: return std::numeric_limits<double>::quiet_NaN();
        case kFinite: break;
    }
    // Value m 2^e with its leading bit at 2^(e + 63). Keep 53 bits, fewer
    // below the normal range (a unit of 2^-1074 there).
    const int64_t top = int64_t{e_} + 63;
    if (top > 1023) return neg_ ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    int64_t shift = 11;
    if (top < -1022) shift += -1022 - top;
    uint64_t q;
    if (shift >= 65) {
        q = 0;
    } else if (shift == 64) {
        q = m_ > (uint64_t{1} << 63) ? 1 : 0;  // a tie rounds to the even 0
    } else {
        q = m_ >> shift;
        const uint64_t rest = m_ & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (q & 1u))) ++q;
    }
    if (shift == 11) {
        // A normal double: the bits at once (a carry of q into 2^53 moves the
        // exponent up, into infinity from the top binade, as it should).
        const uint64_t bits = (static_cast<uint64_t>(top + 1023) << 52) + (q - (uint64_t{1} << 52));
        return FromBits(bits | (neg_ ? uint64_t{1} << 63 : 0));
    }
    // q 2^(e + shift) is exact in double (q <= 2^53).
    const double r = std::ldexp(static_cast<double>(q), static_cast<int>(e_ + shift));
    return neg_ ? -r : r;
}

SoftExtended operator-(const SoftExtended& a) {
    SoftExtended r = a;
    r.neg_ = !r.neg_;
    return r;
}

SoftExtended operator+(const SoftExtended& a, const SoftExtended& b) {
    using K = SoftExtended::Kind;
    if (a.kind_ == K::kNaN || b.kind_ == K::kNaN) return Special(K::kNaN, false);
    if (a.kind_ == K::kInf || b.kind_ == K::kInf) {
        if (a.kind_ == K::kInf && b.kind_ == K::kInf && a.neg_ != b.neg_) return Special(K::kNaN, false);
        return a.kind_ == K::kInf ? a : b;
    }
    if (a.kind_ == K::kZero) {
        if (b.kind_ == K::kZero) return Special(K::kZero, a.neg_ && b.neg_);
        return b;
    }
    if (b.kind_ == K::kZero) return a;
    // x the larger in magnitude.
    const bool a_larger = a.e_ != b.e_ ? a.e_ > b.e_ : a.m_ >= b.m_;
    const SoftExtended& x = a_larger ? a : b;
    const SoftExtended& y = a_larger ? b : a;
    const int64_t d = int64_t{x.e_} - y.e_;
    const U128 xm{x.m_ >> 1, x.m_ << 63};  // m 2^63
    bool lost = false;
    const U128 ym = ShiftRight(U128{y.m_ >> 1, y.m_ << 63}, d > 128 ? 128 : static_cast<int>(d), lost);
    const int32_t e = x.e_ - 63;
    if (x.neg_ == y.neg_) return RoundPack(x.neg_, Add(xm, ym), e, lost);
    // The shifted-out bits make y a fraction larger: take one more unit off
    // and keep the fraction as the sticky part.
    U128 m = Sub(xm, ym);
    if (lost) m = Sub(m, U128{0, 1});
    if (m.hi == 0 && m.lo == 0 && !lost) return Special(K::kZero, false);
    return RoundPack(x.neg_, m, e, lost);
}

SoftExtended operator-(const SoftExtended& a, const SoftExtended& b) { return a + (-b); }

SoftExtended operator*(const SoftExtended& a, const SoftExtended& b) {
    using K = SoftExtended::Kind;
    const bool neg = a.neg_ != b.neg_;
    if (a.kind_ == K::kNaN || b.kind_ == K::kNaN) return Special(K::kNaN, false);
    if (a.kind_ == K::kInf || b.kind_ == K::kInf) {
        if (a.kind_ == K::kZero || b.kind_ == K::kZero) return Special(K::kNaN, false);
        return Special(K::kInf, neg);
    }
    if (a.kind_ == K::kZero || b.kind_ == K::kZero) return Special(K::kZero, neg);
    return RoundPack(neg, MulWide(a.m_, b.m_), a.e_ + b.e_, false);
}

SoftExtended operator/(const SoftExtended& a, const SoftExtended& b) {
    using K = SoftExtended::Kind;
    const bool neg = a.neg_ != b.neg_;
    if (a.kind_ == K::kNaN || b.kind_ == K::kNaN) return Special(K::kNaN, false);
    if (a.kind_ == K::kInf) return b.kind_ == K::kInf ? Special(K::kNaN, false) : Special(K::kInf, neg);
    if (b.kind_ == K::kInf) return Special(K::kZero, neg);
    if (b.kind_ == K::kZero) return a.kind_ == K::kZero ? Special(K::kNaN, false) : Special(K::kInf, neg);
    if (a.kind_ == K::kZero) return Special(K::kZero, neg);
    // a.m 2^64 / b.m = q + f, q of 64 or 65 bits: q with two more bits, the
    // fraction f coded as 0 (none), 1 (below 1/2), 2 (1/2), 3 (above).
    uint64_t top = 0, hi = a.m_;
    if (hi >= b.m_) {
        top = 1;
        hi -= b.m_;
    }
    uint64_t rem = 0;
    const uint64_t q = DivWide(hi, 0, b.m_, rem);
    uint64_t code = 0;
    if (rem != 0) {
        // 2 rem against b.m, without overflow.
        const uint64_t other = b.m_ - rem;
        code = rem < other ? 1 : (rem == other ? 2 : 3);
    }
    const U128 m{(top << 2) | (q >> 62), (q << 2) | code};
    return RoundPack(neg, m, a.e_ - b.e_ - 66, false);
}

bool operator<(const SoftExtended& a, const SoftExtended& b) {
    using K = SoftExtended::Kind;
    if (a.kind_ == K::kNaN || b.kind_ == K::kNaN) return false;
    if (a.kind_ == K::kZero && b.kind_ == K::kZero) return false;
    // Signed order: sign, then magnitude (infinity above every finite value).
    auto sign = [](const SoftExtended& x) { return x.kind_ == K::kZero ? 0 : (x.neg_ ? -1 : 1); };
    const int sa = sign(a), sb = sign(b);
    if (sa != sb) return sa < sb;
    // Same sign, both nonzero.
    auto mag_less = [](const SoftExtended& x, const SoftExtended& y) {
        if (x.kind_ == K::kInf) return false;
        if (y.kind_ == K::kInf) return true;
        return x.e_ != y.e_ ? x.e_ < y.e_ : x.m_ < y.m_;
    };
    return sa > 0 ? mag_less(a, b) : mag_less(b, a);
}

bool operator==(const SoftExtended& a, const SoftExtended& b) {
    using K = SoftExtended::Kind;
    if (a.kind_ == K::kNaN || b.kind_ == K::kNaN) return false;
    if (a.kind_ == K::kZero || b.kind_ == K::kZero) return a.kind_ == b.kind_;
    return a.kind_ == b.kind_ && a.neg_ == b.neg_ && a.m_ == b.m_ && a.e_ == b.e_;
}

namespace {

// Square root of a 128-bit value in [2^126, 2^128): the integer part.
uint64_t SquareRootFloor(const U128& n) {
    const double approx = std::sqrt(static_cast<double>(n.hi) * 0x1p64 + static_cast<double>(n.lo));
    uint64_t s = approx >= 18446744073709551615.0 ? ~uint64_t{0} : static_cast<uint64_t>(approx);
    // Within a few thousand units: step by the remainder, then by ones.
    for (int pass = 0; pass < 2; ++pass) {
        const U128 sq = MulWide(s, s);
        if (Less(n, sq)) {
            const U128 over = Sub(sq, n);
            const double step = std::ceil((static_cast<double>(over.hi) * 0x1p64 + static_cast<double>(over.lo)) /
                                          (2.0 * static_cast<double>(s)));
            s -= static_cast<uint64_t>(step);
        } else {
            const U128 under = Sub(n, sq);
            const double step = std::floor((static_cast<double>(under.hi) * 0x1p64 + static_cast<double>(under.lo)) /
                                           (2.0 * static_cast<double>(s) + 2.0));
            s += static_cast<uint64_t>(step);
        }
    }
    while (Less(n, MulWide(s, s))) --s;
    while (s != ~uint64_t{0} && !Less(n, MulWide(s + 1, s + 1))) ++s;
    return s;
}

}  // namespace

SoftExtended Sqrt(const SoftExtended& a) {
    using K = SoftExtended::Kind;
    if (a.kind_ == K::kNaN) return a;
    if (a.kind_ == K::kZero) return a;
    if (a.neg_) return Special(K::kNaN, false);
    if (a.kind_ == K::kInf) return a;
    // n = m 2^k with e - k even, n in [2^126, 2^128); sqrt(n) in [2^63, 2^64).
    const int k = (a.e_ & 1) ? 63 : 64;
    const U128 n = ShiftLeft(U128{0, a.m_}, k);
    uint64_t s = SquareRootFloor(n);
    // Never a tie: the root of an integer is not a half-integer. Up when
    // n - s^2 > s.
    const U128 rest = Sub(n, MulWide(s, s));
    int32_t e = (a.e_ - k) / 2;
    if (Less(U128{0, s}, rest)) {
        if (++s == 0) {
            s = uint64_t{1} << 63;
            ++e;
        }
    }
    return SoftExtended::Make(false, s, e);
}

// Logarithm and exponential: evaluated in double-double arithmetic (about
// 2^-100 relative, see soft_math.h), then rounded to 64 bits.
namespace {

using soft::AddDD;
using soft::DD;
using soft::FastTwoSum;
using soft::MulDD;
using soft::TwoProduct;
using soft::TwoSum;

// A double-double value times 2^k, rounded to 64 bits.
SoftExtended FromDD(DD x, int32_t k) {
    SoftExtended r = SoftExtended(x.hi) + SoftExtended(x.lo);
    if (r.kind() != SoftExtended::kFinite) return r;
    return SoftExtended::Make(r.negative(), r.significand(), r.exponent() + k);
}

}  // namespace

SoftExtended LogSlow(const SoftExtended& a) {
    using K = SoftExtended::Kind;
    if (a.kind_ == K::kNaN) return a;
    if (a.kind_ == K::kZero) return Special(K::kInf, true);
    if (a.neg_) return Special(K::kNaN, false);
    if (a.kind_ == K::kInf) return a;
    // a = f 2^k with f in [sqrt(1/2), sqrt(2)), f = fh + fl exactly.
    constexpr uint64_t kSqrt2Bits = 0xB504F333F9DE6484ull;  // sqrt(2) 2^63, rounded down
    int32_t k = a.e_ + 63;
    double unit = 0x1p-63;
    if (a.m_ > kSqrt2Bits) {
        ++k;
        unit = 0x1p-64;
    }
    const DD f{static_cast<double>(a.m_ & ~uint64_t{0x7FF}) * unit, static_cast<double>(a.m_ & 0x7FF) * unit};
    const DD y = soft::Log1pDD(TwoSum(f.hi - 1.0, f.lo));  // f - 1 exactly
    const DD r = k == 0 ? y : AddDD(soft::MulLn2(static_cast<double>(k)), y);
    // x87 forms ln a as (ln 2 rounded to 64 bits) log2(a), rounded once; so
    // does this: ln a times that constant over ln 2, 1 + 2^-66 1.22.
    constexpr double kLn2RoundedOverLn2 = 0x1.384291b5ee917p-66;  // minus 1
    return FromDD(AddDD(r, MulDD(r, kLn2RoundedOverLn2)), 0);
}

namespace {

// The table of the fast logarithm: f in [sqrt(1/2), sqrt(2)) goes with
// j = 1024 f rounded, c = C 2^-32 with C = 2^42 / j rounded (33 bits) and
// -ln c in double-double. Then r = f c - 1 is exact in 128-bit integers and
// |r| <= 2^-10.4.
struct LogTable {
    static constexpr int kLo = 724, kHi = 1448;
    uint64_t big_c[kHi - kLo + 1];
    DD minus_log_c[kHi - kLo + 1];
    LogTable() {
        for (int j = kLo; j <= kHi; ++j) {
            const uint64_t c = ((uint64_t{1} << 43) / static_cast<uint64_t>(j) + 1) / 2;
            big_c[j - kLo] = c;
            const DD l = soft::Log1pDD(DD{std::ldexp(static_cast<double>(c), -32) - 1.0, 0.0});
            minus_log_c[j - kLo] = DD{-l.hi, -l.lo};
        }
    }
};

const LogTable& TheLogTable() {
    static const LogTable table;
    return table;
}

constexpr DD kThird{0x1.5555555555555p-2, 0x1.5555555555555p-56};

}  // namespace

// The logarithm by a table: a = f 2^k, f c = 1 + r (exact), ln a = k ln 2 -
// ln c + ln(1 + r), the series in double-double for r, r^2 / 2 and r^3 / 3,
// in double beyond. The estimate is within about 2^-82 of the exact value
// (relative), LogSlow's within about 2^-100; where the estimate lies more
// than 2^-9 units of the last place (at least 2^-73 of its value) from a
// rounding midpoint of 64 bits, both round to the same extended value.
// Nearer than that (about one case in 250), LogSlow.
SoftExtended Log(const SoftExtended& a) {
    using K = SoftExtended::Kind;
    if (a.kind_ != K::kFinite || a.neg_) return LogSlow(a);
    constexpr uint64_t kSqrt2Bits = 0xB504F333F9DE6484ull;  // as in LogSlow
    int32_t k = a.e_ + 63;
    int shift = 95;  // f c = m C 2^-shift
    uint64_t j = (a.m_ >> 53) + ((a.m_ >> 52) & 1u);
    if (a.m_ > kSqrt2Bits) {
        ++k;
        shift = 96;
        j = (a.m_ >> 54) + ((a.m_ >> 53) & 1u);
    }
    const LogTable& table = TheLogTable();
    const int idx = static_cast<int>(j) - LogTable::kLo;
    // D = m C - 2^shift, |D| < 2^87, in two's complement.
    const U128 d = Sub(MulWide(a.m_, table.big_c[idx]), U128{uint64_t{1} << (shift - 64), 0});
    const bool r_neg = (d.hi >> 63) != 0;
    const U128 mag = r_neg ? Sub(U128{}, d) : d;
    DD r{0.0, 0.0};
    if ((mag.hi | mag.lo) != 0) {
        const int lz = CountLeadingZeros(mag);
        const U128 n = ShiftLeft(mag, lz);
        // n 2^-(lz + shift): the top 53 bits exactly, the rest rounded (2^-116).
        const double hi_scale = FromBits(static_cast<uint64_t>(1023 + 64 - lz - shift) << 52);
        const double lo_scale = FromBits(static_cast<uint64_t>(1023 - lz - shift) << 52);
        const double rh = static_cast<double>(n.hi & ~uint64_t{0x7FF}) * hi_scale;
        const double rl = (static_cast<double>(n.hi & 0x7FF) * 0x1p64 + static_cast<double>(n.lo)) * lo_scale;
        r = r_neg ? DD{-rh, -rl} : DD{rh, rl};
    }
    // ln(1 + r) = r - r^2/2 + r^3/3 + r^4 (-1/4 + r/5 - ...): the first
    // three terms summed exactly at the top, the low parts and r^4 (...)
    // (below 2^-33 |r|) in double.
    DD sq = TwoProduct(r.hi, r.hi);
    sq.lo += 2.0 * r.hi * r.lo;
    DD cube = TwoProduct(sq.hi, r.hi);
    cube.lo += sq.lo * r.hi + sq.hi * r.lo;
    const DD third = MulDD(cube, kThird);
    const double x = r.hi;
    const double poly =
        -0.25 + x * (0.2 + x * (-1.0 / 6 + x * (1.0 / 7 + x * (-0.125 + x * (1.0 / 9 + x * (-0.1))))));
    const DD s1 = TwoSum(r.hi, -0.5 * sq.hi);
    const DD s2 = TwoSum(s1.hi, third.hi);
    const double low1 = ((((s1.lo + s2.lo) + r.lo) - 0.5 * sq.lo) + third.lo) + cube.hi * (x * poly);
    // ln a = k ln 2 - ln c + ln(1 + r): k ln 2 = k h0 (exact, h0 of 37
    // bits, |k| < 2^15) + k (h1 + h2); the tops summed exactly again.
    constexpr double kLn2H0 = 0x1.62e42fefap-1, kLn2H1 = 0x1.cf79abc9e3b3ap-40, kLn2H2 = -0x1.ff0342542fc33p-94;
    if (k >= 32768 || k <= -32768) return LogSlow(a);
    const double kd = static_cast<double>(k);
    const DD mlc = table.minus_log_c[idx];
    const DD t1 = TwoSum(kd * kLn2H0, mlc.hi);
    const DD t2 = TwoSum(t1.hi, s2.hi);
    const DD y = FastTwoSum(t2.hi, (((t1.lo + t2.lo) + (kd * kLn2H1 + kd * kLn2H2)) + mlc.lo) + low1);
    // Times the constant of LogSlow: ln 2 rounded to 64 bits over ln 2.
    constexpr double kLn2RoundedOverLn2 = 0x1.384291b5ee917p-66;  // minus 1
    const DD v = FastTwoSum(y.hi, y.lo + y.hi * kLn2RoundedOverLn2);
    // v.hi + v.lo rounded to a multiple of the extended unit of v.hi (a
    // power of two: LogSlow); what is left must stay clear of one half.
    const uint64_t hb = Bits(v.hi);
    const uint64_t field = hb & detail::kExpMask;
    if ((hb & detail::kMantMask) == 0 || field < (200ull << 52)) return LogSlow(a);
    const double c = FromBits((field - (11ull << 52)) | 0x0008000000000000ull);  // 1.5 2^52 units
    const double lo_rounded = (v.lo + c) - c;
    const double unit = FromBits(field - (63ull << 52));
    if (std::fabs(v.lo - lo_rounded) >= (0.5 - 0x1p-9) * unit) return LogSlow(a);
    const bool neg = (hb >> 63) != 0;
    const int64_t step = static_cast<int64_t>(lo_rounded / unit);  // within +-2^10
    const uint64_t m = (((hb & detail::kMantMask) | (uint64_t{1} << 52)) << 11) +
                       static_cast<uint64_t>(neg ? -step : step);
    return SoftExtended::Make(neg, m, static_cast<int32_t>(field >> 52) - 1023 - 63);
}

SoftExtended ExpSlow(const SoftExtended& a) {
    using K = SoftExtended::Kind;
    if (a.kind_ == K::kNaN) return a;
    if (a.kind_ == K::kZero) return SoftExtended(1);
    if (a.kind_ == K::kInf) return a.neg_ ? SoftExtended(0.0) : a;
    // Far beyond the extended range either way.
    if (a.e_ + 63 > 20) return a.neg_ ? SoftExtended(0.0) : Special(K::kInf, false);
    // a = x exactly as a double-double (it has 64 bits and a moderate
    // exponent here): x = j ln 2 + r, |r| <= 0.35.
    const uint64_t top = a.m_ & ~uint64_t{0x7FF}, low = a.m_ & 0x7FF;
    const double sgn = a.neg_ ? -1.0 : 1.0;
    const DD x = FastTwoSum(sgn * std::ldexp(static_cast<double>(top), a.e_),
                            sgn * std::ldexp(static_cast<double>(low), a.e_));
    const soft::ScaledDD e = soft::ExpScaledDD(x);
    const SoftExtended r = FromDD(e.m, e.k);
    // Beyond the x87 range: infinity, or zero (x87 would keep a few bits
    // as a denormal just above that; nothing here comes near).
    if (r.exponent() + 63 > 16383) return Special(K::kInf, false);
    if (r.exponent() + 63 < -16382) return SoftExtended(0.0);
    return r;
}

namespace {

// The table of the fast exponential: 2^(j/128), j = 0 .. 127, in
// double-double (within about 2^-100).
struct ExpTable {
    DD two_to[128];
    ExpTable() {
        const DD ln2 = soft::MulLn2(1.0);
        for (int j = 0; j < 128; ++j) two_to[j] = soft::ExpDD(soft::MulDD(ln2, j / 128.0));
    }
};

const ExpTable& TheExpTable() {
    static const ExpTable table;
    return table;
}

}  // namespace

// The exponential by a table: a = (k + j/128) ln 2 + r with |r| <= ln 2 /
// 256, e^a = 2^k 2^(j/128) (1 + (e^r - 1)), the series for e^r - 1 in
// double-double for r and r^2 / 2, in double beyond (error below 2^-78).
// Where the estimate lies more than 2^-9 units of the last place from a
// rounding midpoint of 64 bits, ExpSlow rounds to the same value; nearer
// than that (about one case in 250), ExpSlow.
SoftExtended Exp(const SoftExtended& a) {
    if (a.kind_ != SoftExtended::kFinite || a.e_ + 63 > 12 || a.e_ + 63 < -60) return ExpSlow(a);
    // a = xh + xl exactly (53 and 11 bits).
    const double scale = std::ldexp(1.0, a.e_);
    const double sgn = a.neg_ ? -1.0 : 1.0;
    const double xh = sgn * static_cast<double>(a.m_ & ~uint64_t{0x7FF}) * scale;
    const double xl = sgn * static_cast<double>(a.m_ & 0x7FF) * scale;
    // ln 2 / 128 in three parts, the first of 29 bits: t kC0 is exact for
    // |t| < 2^24 (here |t| < 2^21), and so is xh - t kC0, the two being close.
    constexpr double kC0 = 0x1.62e42ffp-8, kC1 = -0x1.718432a1b0e26p-42, kC2 = -0x1.9ff0342542fc3p-97;
    const double t = std::nearbyint(xh * 0x1.71547652b82fep+7);  // 128 / ln 2
    const DD p1 = TwoProduct(t, kC1);
    const DD r0 = soft::TwoSum(xh - t * kC0, -p1.hi);
    const DD r = FastTwoSum(r0.hi, ((r0.lo + xl) - p1.lo) - t * kC2);
    const double r_lo = r.lo;
    // e^r - 1 = r + r^2/2 + r^3 (1/6 + r/24 + r^2/120 + r^3/720).
    const double x = r.hi;
    DD sq = TwoProduct(x, x);
    sq.lo += 2.0 * x * r_lo;
    const double cube = sq.hi * x;
    const double tail = cube * (1.0 / 6 + x * (1.0 / 24 + x * (1.0 / 120 + x * (1.0 / 720 + x * (1.0 / 5040)))));
    const DD s1 = soft::TwoSum(x, 0.5 * sq.hi);
    const double s_lo = ((s1.lo + r_lo) + 0.5 * sq.lo) + tail;
    const DD em1 = FastTwoSum(s1.hi, s_lo);  // e^r - 1
    // 2^(j/128) (1 + em1), j = t mod 128.
    const int64_t ti = static_cast<int64_t>(t);
    const int64_t k = ti >= 0 ? ti / 128 : -((-ti + 127) / 128);
    const int j = static_cast<int>(ti - k * 128);
    const DD tj = TheExpTable().two_to[j];
    const DD p = TwoProduct(tj.hi, em1.hi);
    const DD top = soft::TwoSum(tj.hi, p.hi);
    const DD v = FastTwoSum(top.hi, (((top.lo + p.lo) + tj.lo) + tj.hi * em1.lo) + tj.lo * em1.hi);
    // v.hi + v.lo rounded to a multiple of the extended unit of v.hi; what is
    // left must stay clear of one half (as in Log).
    const uint64_t hb = detail::Bits(v.hi);
    const uint64_t field = hb & detail::kExpMask;
    if ((hb & detail::kMantMask) == 0) return ExpSlow(a);
    const double c = detail::FromBits((field - (11ull << 52)) | 0x0008000000000000ull);  // 1.5 2^52 units
    const double lo_rounded = (v.lo + c) - c;
    const double unit = detail::FromBits(field - (63ull << 52));
    if (std::fabs(v.lo - lo_rounded) >= (0.5 - 0x1p-9) * unit) return ExpSlow(a);
    const int64_t step = static_cast<int64_t>(lo_rounded / unit);
    const uint64_t m = (((hb & detail::kMantMask) | (uint64_t{1} << 52)) << 11) + static_cast<uint64_t>(step);
    return SoftExtended::Make(false, m, static_cast<int32_t>(field >> 52) - 1023 - 63 + static_cast<int32_t>(k));
}

double ProductSlow(double a, double b) { return (SoftExtended(a) * SoftExtended(b)).ToDouble(); }
double SumSlow(double a, double b) { return (SoftExtended(a) + SoftExtended(b)).ToDouble(); }
double QuotientSlow(double a, double b) { return (SoftExtended(a) / SoftExtended(b)).ToDouble(); }
double MulAddSlow(double c, double a, double b) {
    return (SoftExtended(c) + SoftExtended(a) * SoftExtended(b)).ToDouble();
}
double SquareSumSlow(double a, double b) {
    return (SoftExtended(a) * SoftExtended(a) + SoftExtended(b) * SoftExtended(b)).ToDouble();
}
double CorrelationSlow(double sxy, double sxx, double syy) {
    return (SoftExtended(sxy) / Sqrt(SoftExtended(sxx) * SoftExtended(syy))).ToDouble();
}
double RootOfQuotientSlow(const SoftExtended& x, double s) { return Sqrt(x / SoftExtended(s)).ToDouble(); }

}  // namespace emulated

#if RHOX_HAVE_X87
namespace x87 {

// The x87 format: a 64-bit significand with its leading bit, then the sign
// and a 15-bit exponent biased by 16383 (little-endian on x86). Elsewhere
// frexp and ldexp take the value apart and put it together, exactly.
#if (defined(__x86_64__) || defined(__i386__) || defined(_M_X64)) && !defined(__BIG_ENDIAN__)
#define RHOX_X87_BYTES 1
#else
#define RHOX_X87_BYTES 0
#endif

emulated::SoftExtended ToSoft(X87Extended x) {
    const long double v = x.value();
#if RHOX_X87_BYTES
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof v);
    uint64_t sig;
    uint16_t top;
    std::memcpy(&sig, bytes, 8);
    std::memcpy(&top, bytes + 8, 2);
    const int field = top & 0x7FFF;
    if (field != 0 && field != 0x7FFF && (sig >> 63) != 0)
        return emulated::SoftExtended::Make((top >> 15) != 0, sig, field - 16383 - 63);
#endif
    if (std::isnan(v)) return emulated::SoftExtended(std::numeric_limits<double>::quiet_NaN());
    if (std::isinf(v)) return emulated::SoftExtended(v < 0 ? -std::numeric_limits<double>::infinity()
                                                           : std::numeric_limits<double>::infinity());
    if (v == 0) return emulated::SoftExtended(std::signbit(v) ? -0.0 : 0.0);
    // v = m 2^e with |m| in [1/2, 1): m 2^64 is the 64-bit significand.
    int e = 0;
    const long double m = std::frexp(v, &e);
    const auto sig64 = static_cast<uint64_t>(std::ldexp(std::fabs(m), 64));
    return emulated::SoftExtended::Make(v < 0, sig64, e - 64);
}

X87Extended FromSoft(const emulated::SoftExtended& x) {
    using K = emulated::SoftExtended::Kind;
    switch (x.kind()) {
        case K::kZero:
        case K::kInf:
        case K::kNaN: return X87Extended(x.ToDouble());
        case K::kFinite: break;
    }
#if RHOX_X87_BYTES
    const int64_t field = int64_t{x.exponent()} + 63 + 16383;
    if (field > 0 && field < 0x7FFF) {
        unsigned char bytes[sizeof(long double)] = {};
        const uint64_t sig = x.significand();
        const auto top = static_cast<uint16_t>(field | (x.negative() ? 0x8000 : 0));
        std::memcpy(bytes, &sig, 8);
        std::memcpy(bytes + 8, &top, 2);
        long double v;
        std::memcpy(&v, bytes, sizeof v);
        return X87Extended::Raw(v);
    }
#endif
    const long double v = std::ldexp(static_cast<long double>(x.significand()), x.exponent());
    return X87Extended::Raw(x.negative() ? -v : v);
}

#if !defined(RHOX_X87_INSTRUCTIONS)
X87Extended Log(X87Extended a) { return FromSoft(Log(ToSoft(a))); }
X87Extended Exp(X87Extended a) { return FromSoft(Exp(ToSoft(a))); }
#endif

}  // namespace x87
#endif

}  // namespace rhox
