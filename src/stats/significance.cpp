#include "stats/significance.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "stats/extended.h"

namespace rhox {

namespace {
using X = Extended;
// The constants, each rounded to 64 bits (hi + lo).
const X kTiny = X::FromParts(0x1.79ca10c924223p-67, 0x1.758p-121);  // 1e-20
const X kEps = X::FromParts(0x1.421f5f40d8376p-22, 0x1.068p-76);    // 3e-7
const X kC1 = X::FromParts(0x1.30b869f76a853p+6, -0x1.02p-50);      // 76.18009173
const X kC2 = X::FromParts(0x1.5a0572b14d6a7p+6, -0x1.fep-49);      // 86.50532033
const X kC3 = X::FromParts(0x1.8039bf0e1d4f2p+4, -0x1.2e8p-50);     // 24.01409822
const X kC4 = X::FromParts(0x1.3b5347ea692ebp+0, 0x1.88p-56);       // 1.231739516
const X kC5 = X::FromParts(0x1.3cd26ed054db1p-10, 0x1.a8p-68);      // 0.00120858003
const X kC6 = X::FromParts(0x1.67f5b9d652131p-18, 0x1.9p-74);       // 5.36382e-6
const X kSqrtTwoPi = X::FromParts(0x1.40d931ff6ce25p+1, -0x1.64p-53);  // 2.50662827465
constexpr int kMaxTerms = 100;

// Each diagnostic is written once until the next ResetDiagnostics: a run that
// meets it in every test says so once, not once per test.
std::atomic<bool> g_betai_said{false};
std::atomic<bool> g_betacf_said{false};

void SayOnce(std::atomic<bool>& said, const char* text) {
    if (!said.exchange(true, std::memory_order_relaxed)) std::fputs(text, stderr);
}
}  // namespace

void ResetDiagnostics() {
    g_betai_said.store(false, std::memory_order_relaxed);
    g_betacf_said.store(false, std::memory_order_relaxed);
}

double LogGamma(double x) {
    const double y = x - 1.0;
    double tmp = RoundedSum(y, 5.5);
    tmp = ToDouble((X(y) + X(0.5)) * Log(X(tmp)) - X(tmp));
    const X yy = y;
    const double series = ToDouble(X(1.0) + kC1 / (yy + X(1.0)) - kC2 / (yy + X(2.0)) + kC3 / (yy + X(3.0)) -
                                   kC4 / (yy + X(4.0)) + kC5 / (yy + X(5.0)) - kC6 / (yy + X(6.0)));
    return ToDouble(X(tmp) + Log(kSqrtTwoPi * X(series)));
}

double BetaContinuedFraction(double a, double b, double x) {
    const X A = a, B = b, Xv = x;
    double n0 = 1.0, d0 = 1.0, n = 1.0;
    double d = ToDouble(X(1.0) - (A + B) * Xv / (A + X(1.0)));
    for (int m = 1; m <= kMaxTerms; ++m) {
        const X M = m;
        const X tm = M + M;
        double coef = ToDouble(M * (B - M) * Xv / ((A - X(1.0) + tm) * (A + tm)));
        const double n1 = RoundedMulAdd(n, coef, n0);
        const double d1 = RoundedMulAdd(d, coef, d0);
        coef = ToDouble(-(A + M) * (A + B + M) * Xv / ((A + tm) * (A + X(1.0) + tm)));
        const double n2 = RoundedMulAdd(n1, coef, n);
        const double d2 = RoundedMulAdd(d1, coef, d);
        const double old = n;
        n0 = RoundedQuotient(n1, d2);
        d0 = RoundedQuotient(d1, d2);
        n = RoundedQuotient(n2, d2);
        d = 1.0;
        if (Abs(X(n) - X(old)) < kEps * Abs(X(n))) return n;
    }
    // No standard input to wait on: report and carry on with the last value.
    SayOnce(g_betacf_said, "pause in BetaCF\na or b too big, or itmax too small\n");
    return n;
}

namespace {
// ln G(a + b) - ln G(a) - ln G(b), each rounded to double, the differences
// in extended precision: it depends on a and b alone, and a run's tests
// share them (a = (n - 2) / 2, b = 1/2), so the last pair's value is kept.
X LogBetaTerms(double a, double b) {
    thread_local double last_a = -1.0, last_b = -1.0;
    thread_local X last;
    if (!(a == last_a && b == last_b)) {
        last = X(LogGamma(a + b)) - X(LogGamma(a)) - X(LogGamma(b));
        last_a = a;
        last_b = b;
    }
    return last;
}
}  // namespace

double IncompleteBeta(double a, double b, double x) {
    if (x < 0.0 || x > 1.0) SayOnce(g_betai_said, "pause in routine BETAI\n");
    double bt;
    if (x == 0.0 || x == 1.0) {
        bt = 0.0;
    } else {
        bt = ToDouble(Exp(LogBetaTerms(a, b) + X(a) * Log(X(x)) + X(b) * Log(X(1.0) - X(x))));
    }
    if (X(x) < (X(a) + X(1.0)) / (X(a) + X(b) + X(2.0)))
        return ToDouble(X(bt) * X(BetaContinuedFraction(a, b, x)) / X(a));
    return ToDouble(X(1.0) - X(bt) * X(BetaContinuedFraction(b, a, 1.0 - x)) / X(b));
}

double CorrelationFromSums(double sxy, double sxx, double syy) {
    return ClampCorrelation(RoundedCorrelation(sxy, sxx, syy));
}

const char* TailName(Tail tail) {
    switch (tail) {
        case Tail::TwoSided: return "two-sided";
        case Tail::Greater: return "greater";
        case Tail::Less: return "less";
    }
    return "two-sided";
}

const char* TailText(Tail tail) {
    switch (tail) {
        case Tail::TwoSided: return "two-tailed";
        case Tail::Greater: return "one-tailed (alternative greater: rho > 0)";
        case Tail::Less: return "one-tailed (alternative less: rho < 0)";
    }
    return "two-tailed";
}

std::optional<Tail> TailFromName(std::string_view name) {
    for (Tail t : {Tail::TwoSided, Tail::Greater, Tail::Less})
        if (name == TailName(t)) return t;
    return std::nullopt;
}

void PearsonTest(const double* x, const double* y, int n, Tail tail, double& r, double& p) {
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        sx = RoundedSum(sx, x[i]);
        sy = RoundedSum(sy, y[i]);
    }
    const double mx = RoundedQuotient(sx, n);
    const double my = RoundedQuotient(sy, n);
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = RoundedDifference(x[i], mx);
        const double dy = RoundedDifference(y[i], my);
        sxx = RoundedMulAdd(sxx, dx, dx);
        syy = RoundedMulAdd(syy, dy, dy);
        sxy = RoundedMulAdd(sxy, dx, dy);
    }
    r = CorrelationFromSums(sxy, sxx, syy);
    p = PValueFromR(r, n, tail);
}

double PValueFromR(double r, int n, Tail tail) {
    r = ClampCorrelation(r);
    const double df = n - 2;
    const double t = ToDouble(X(r) * Sqrt(X(df) / (((X(1.0) - X(r)) + kTiny) * ((X(1.0) + X(r)) + kTiny))));
    double p = IncompleteBeta(0.5 * df, 0.5, ToDouble(X(df) / (X(df) + X(t) * X(t))));
    if (tail == Tail::TwoSided) return p;
    // One tail: half the two-tailed p on the side of the alternative, the
    // rest of the distribution on the other side (and at r = 0).
    const double half = RoundedQuotient(p, 2.0);
    const bool along = tail == Tail::Greater ? r > 0.0 : r < 0.0;
    return along ? half : RoundedDifference(1.0, half);
}

}  // namespace rhox
