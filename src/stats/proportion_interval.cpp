/*
 * Computes a proportion with its standard error and Wilson score interval, EstimateProportion
 * handing the bounds to WilsonInterval at the 95 % quantile.
 */
#include "stats/proportion_interval.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rhox {

void WilsonInterval(long long count, long long trials, double z, double& lo, double& hi) {
    if (trials <= 0) {
        lo = hi = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double n = static_cast<double>(trials);
    const double p = static_cast<double>(count) / n;
    const double z2 = z * z;
    const double denom = 1.0 + z2 / n;
    const double centre = (p + z2 / (2.0 * n)) / denom;
    const double half = z / denom * std::sqrt(p * (1.0 - p) / n + z2 / (4.0 * n * n));
    // At count 0 centre and half are equal in exact arithmetic, so the bound is set to 0 rather
    // than left to rounding. For 0 of 10 at z = 1.96 both are about 0.139, giving [0, 0.278].
    lo = count <= 0 ? 0.0 : std::clamp(centre - half, 0.0, 1.0);
    hi = count >= trials ? 1.0 : std::clamp(centre + half, 0.0, 1.0);
}

ProportionEstimate EstimateProportion(long long count, long long trials) {
    ProportionEstimate e;
    e.count = count;
    e.trials = trials;
    if (trials <= 0) {
        e.p = e.se = e.lo = e.hi = std::numeric_limits<double>::quiet_NaN();
        return e;
    }
    const double n = static_cast<double>(trials);
    e.p = static_cast<double>(count) / n;
    // This is 0 when count is 0 or equals trials, though the Wilson interval still has width
    // there.
    e.se = std::sqrt(e.p * (1.0 - e.p) / n);
    WilsonInterval(count, trials, kZ95, e.lo, e.hi);
    return e;
}

}  // namespace rhox
