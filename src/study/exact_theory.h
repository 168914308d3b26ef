// The exact theory of one correlation test as a question a user asks with
// plain numbers: its power at a sample size, and the sample size that gives
// a power. The arguments are checked here, so that every front end refuses
// the same values with the same message.
#pragma once

#include <optional>
#include <string>

#include "stats/significance.h"

namespace rhox {

// The sample sizes the theory answers for (its accuracy is stated for them).
inline constexpr int kTheoryMinN = 3;
inline constexpr int kTheoryMaxN = 2000;

struct ExactPowerAnswer {
    double power = 0.0;
    std::string error;  // set when an argument is refused; power is then 0
};

// The probability that the test of H0: rho = 0 rejects at level `alpha`
// with samples of n from a bivariate normal population with correlation
// `rho` (RejectionProbability). n: a whole number from 3 to 2000; rho: above
// -1 and below 1; alpha: above 0 and below 1.
ExactPowerAnswer ExactPowerOfTest(double n, double rho, double alpha, Tail tail);

struct SampleSizeAnswer {
    std::optional<int> n;  // none when no n up to `max_n` reaches the power
    std::string error;     // set when an argument is refused
};

// The smallest n from 3 to `max_n` (at most 2000) at which that probability
// reaches `power` (above 0 and below 1). A rho against the alternative's
// direction loses power as n grows: only n = 3 can reach the power then.
SampleSizeAnswer SampleSizeForPower(double rho, double power, double alpha, Tail tail, double max_n = kTheoryMaxN);

}  // namespace rhox
