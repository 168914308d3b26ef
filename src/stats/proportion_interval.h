// Monte Carlo error of a proportion k/N: its standard error and the 95 %
// Wilson score interval.
#pragma once

namespace rhox {

// The standard normal quantile of 0.975.
inline constexpr double kZ95 = 1.959963984540054;

struct ProportionEstimate {
    long long count = 0;
    long long trials = 0;
    double p = 0.0;   // count / trials
    double se = 0.0;  // sqrt(p (1 - p) / trials)
    double lo = 0.0;  // 95 % Wilson score interval
    double hi = 0.0;
    // lo <= v <= hi
    bool contains(double v) const { return lo <= v && v <= hi; }
};

// Proportion, standard error and 95 % Wilson interval of `count` successes in
// `trials` (0 <= count <= trials, trials > 0). With no trials every value is
// NaN. The interval is [0, .] for count 0 and [., 1] for count = trials.
ProportionEstimate EstimateProportion(long long count, long long trials);

// The Wilson score interval at a normal quantile z.
void WilsonInterval(long long count, long long trials, double z, double& lo, double& hi);

}  // namespace rhox
