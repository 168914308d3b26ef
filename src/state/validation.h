// Reading and checking the entry fields into the simulation state before a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/number_text.h"
#include "state/simulation_state.h"

namespace rhox {

// The texts of the entry fields. Only those of variables and pairs in use
// (by num_vars) are read. `seed` is rewritten with the seed actually used.
struct FieldTexts {
    std::string mean[kMaxVars];   // txt_m1 .. txt_m7
    std::string sd[kMaxVars];     // txt_s1 .. txt_s7
    std::string n;                // txt_n
    std::string alpha;            // txt_a
    std::string sims;             // txt_i
    std::string seed;             // txt_seed
    std::string corr[kNumPairs];  // txt_12 .. txt_67 by pair index
};

// The field a failed conversion sends the focus to.
struct FieldRef {
    // Correlations: the correlations together (a matrix no population has).
    enum Kind { None, Mean, Sd, SampleSize, Alpha, Sims, Seed, Corr, Correlations };
    Kind kind = None;
    int index = 0;  // variable slot (0-based) for Mean/Sd, pair index for Corr
    // The window's objectName of the field ("txt_m1", "txt_n", "txt_12", ...,
    // "correlations" for the group of them), empty for None.
    std::string objectName() const;
    bool operator==(const FieldRef&) const = default;
};

struct ValidationResult {
    bool ok = true;
    std::vector<std::string> messages;  // shown one by one, in order
    FieldRef focus;  // where the window puts the focus (a value it could not read)
    FieldRef field;  // the field the message is about, also for a value out of range
};

// Converts and checks the texts of the fields in use into `s` (reads num_vars,
// auto_seed, run_seed; writes the parameters, seed, both generator states,
// input_error and run_ok). Stops at the first failing step; earlier steps keep
// what they stored. Numbers are read in the format `f` (the window's locale,
// the plain format elsewhere).
ValidationResult ValidateParameters(SimulationState& s, FieldTexts& texts, const NumberFormat& f = {});

// The seed message: "You must enter an appropriate INTEGER value between
// -2147483647 and 2147483647".
std::string SeedMessage();

// A seed given exactly: a whole number from -2147483647 to 2147483647 (12,
// -5, 1e3), else nullopt. The window's field takes any number and shows the
// seed it made of it; a command line has no field to show that in, so the
// batch tool takes only seeds that are used as written.
std::optional<int32_t> ReadExactSeed(std::string_view text, const NumberFormat& f = {});

// The widest population a run can compute correlations for. A value is
// drawn as mean + SD z; where |mean| / SD is large, the double nearest to it
// keeps few bits of z, and the r of a sample drifts from the r of the same
// sample standardised (bench/r_digits measures it): about 1e-7 at 1e8,
// 2e-6 at 1e9, 1e-5 at 1e10, 1e-3 at 1e12 and a whole displayed digit at
// 1e13. At 1e9 and below, r and p stay within 1e-5, a hundredth of the
// last digit shown of p. An SD beyond 1e60 would bring the product of two
// sums of squares of a sample (up to about 1e5 SD^2 each) close to the
// double range.
inline constexpr double kMaxMeanBySd = 1e9;
inline constexpr double kMaxSd = 1e60;

// The smallest size of a correlation, of an entry of the factor the samples
// are drawn with, and of a mean, other than 0. Smaller values send the
// products a sample is drawn with off the fast path, with nothing shown
// changing. With x87 arithmetic they turn subnormal: from a correlation of
// about 1e-305 down (a run with rho = 1e-307 takes 5 times, one with 1e-320
// over 30 times as long as with rho = 0) and for a mean below 2.2e-308
// (twice as long). The emulated arithmetic takes its exact integer route for
// factors below 2^-480 (about 3e-145; twice to four times as long). From the
// bounds below on, runs take as long as with any other value.
inline constexpr double kMinNonzeroCorrelation = 1e-100;
inline constexpr double kMinNonzeroMean = 1e-300;

// The pair index of the first entry of the factor of pop_corr (as a run
// draws its samples with it) that is not 0 but smaller than
// kMinNonzeroCorrelation in size, -1 when there is none. Entry (i, j) is
// named by the pair j-i.
int TinyFactorPair(const double corr[kMaxVars][kMaxVars], int p);

// Message for a population correlation matrix that is not positive definite.
extern const char* const kNotPositiveDefiniteMessage;

// True when the first p rows and columns of pop_corr form a positive definite
// matrix (with a small margin, so a singular matrix is refused too).
bool IsPositiveDefinite(const double corr[kMaxVars][kMaxVars], int p);

}  // namespace rhox
