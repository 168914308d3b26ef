#include "stats/significance.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace rhox {

namespace {
using ld = long double;
constexpr ld kTiny = 1.0e-20L;
constexpr ld kEps = 3.0e-7L;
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
    double tmp = static_cast<double>(static_cast<ld>(y) + 5.5L);
    tmp = static_cast<double>((static_cast<ld>(y) + 0.5L) * std::log(static_cast<ld>(tmp)) - tmp);
    const ld yy = y;
    const double series = static_cast<double>(1.0L + 76.18009173L / (yy + 1.0L) - 86.50532033L / (yy + 2.0L) +
                                              24.01409822L / (yy + 3.0L) - 1.231739516L / (yy + 4.0L) +
                                              0.00120858003L / (yy + 5.0L) - 5.36382e-6L / (yy + 6.0L));
    return static_cast<double>(tmp + std::log(2.50662827465L * series));
}

double BetaContinuedFraction(double a, double b, double x) {
    const ld A = a, B = b, X = x;
    double n0 = 1.0, d0 = 1.0, n = 1.0;
    double d = static_cast<double>(1.0L - (A + B) * X / (A + 1.0L));
    for (int m = 1; m <= kMaxTerms; ++m) {
        const ld M = m;
        const ld tm = M + M;
        double coef = static_cast<double>(M * (B - M) * X / ((A - 1.0L + tm) * (A + tm)));
        const double n1 = static_cast<double>(n + static_cast<ld>(coef) * n0);
        const double d1 = static_cast<double>(d + static_cast<ld>(coef) * d0);
        coef = static_cast<double>(-(A + M) * (A + B + M) * X / ((A + tm) * (A + 1.0L + tm)));
        const double n2 = static_cast<double>(n1 + static_cast<ld>(coef) * n);
        const double d2 = static_cast<double>(d1 + static_cast<ld>(coef) * d);
        const double old = n;
        n0 = static_cast<double>(static_cast<ld>(n1) / d2);
        d0 = static_cast<double>(static_cast<ld>(d1) / d2);
        n = static_cast<double>(static_cast<ld>(n2) / d2);
        d = 1.0;
        if (std::fabs(static_cast<ld>(n) - old) < kEps * std::fabs(static_cast<ld>(n))) return n;
    }
    // No standard input to wait on: report and carry on with the last value.
    SayOnce(g_betacf_said, "pause in BetaCF\na or b too big, or itmax too small\n");
    return n;
}

double IncompleteBeta(double a, double b, double x) {
    if (x < 0.0 || x > 1.0) SayOnce(g_betai_said, "pause in routine BETAI\n");
    double bt;
    if (x == 0.0 || x == 1.0) {
        bt = 0.0;
    } else {
        bt = static_cast<double>(std::exp(static_cast<ld>(LogGamma(a + b)) - LogGamma(a) - LogGamma(b) +
                                          static_cast<ld>(a) * std::log(static_cast<ld>(x)) +
                                          static_cast<ld>(b) * std::log(1.0L - x)));
    }
    if (static_cast<ld>(x) < (static_cast<ld>(a) + 1.0L) / (static_cast<ld>(a) + b + 2.0L))
        return static_cast<double>(static_cast<ld>(bt) * BetaContinuedFraction(a, b, x) / a);
    return static_cast<double>(1.0L - static_cast<ld>(bt) * BetaContinuedFraction(b, a, 1.0 - x) / b);
}

void PearsonTest(const double* x, const double* y, int n, bool two_tailed, double& r, double& p) {
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        sx = static_cast<double>(static_cast<ld>(sx) + x[i]);
        sy = static_cast<double>(static_cast<ld>(sy) + y[i]);
    }
    const double mx = static_cast<double>(static_cast<ld>(sx) / n);
    const double my = static_cast<double>(static_cast<ld>(sy) / n);
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = static_cast<double>(static_cast<ld>(x[i]) - mx);
        const double dy = static_cast<double>(static_cast<ld>(y[i]) - my);
        sxx = static_cast<double>(sxx + static_cast<ld>(dx) * dx);
        syy = static_cast<double>(syy + static_cast<ld>(dy) * dy);
        sxy = static_cast<double>(sxy + static_cast<ld>(dx) * dy);
    }
    r = ClampCorrelation(static_cast<double>(static_cast<ld>(sxy) / std::sqrt(static_cast<ld>(sxx) * syy)));
    p = PValueFromR(r, n, two_tailed);
}

double PValueFromR(double r, int n, bool two_tailed) {
    r = ClampCorrelation(r);
    const double df = n - 2;
    const double t = static_cast<double>(
        static_cast<ld>(r) * std::sqrt(static_cast<ld>(df) / (((1.0L - r) + kTiny) * ((1.0L + r) + kTiny))));
    double p = IncompleteBeta(static_cast<double>(0.5L * df), 0.5,
                              static_cast<double>(static_cast<ld>(df) / (df + static_cast<ld>(t) * t)));
    if (!two_tailed) p = static_cast<double>(static_cast<ld>(p) / 2.0L);
    return p;
}

}  // namespace rhox
