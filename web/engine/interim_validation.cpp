/*
 * Turns the typed texts of a study into numbers in the simulation state, stopping at the first
 * text it cannot accept. Two strict readers parse reals and integers, and a Cholesky factorisation
 * decides whether the typed correlations can occur together. Checks run in a fixed order: means,
 * standard deviations, sample size, alpha, number of simulations, seed, correlations. Values are
 * stored as they are read, so after a failure the state holds a mix of new and earlier values, and
 * the result's ok flag must be consulted before a run.
 */
#include "interim_validation.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "state/pair_index.h"
#include "stats/extended.h"
#include "stats/random.h"

namespace rhox::web {

namespace {

// Leading and trailing blanks are ignored, as the window's number reading does.
std::string Trimmed(const std::string& t) {
    const size_t b = t.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const size_t e = t.find_last_not_of(" \t\r\n");
    return t.substr(b, e - b + 1);
}

// A plain decimal number with a point and an optional exponent; nothing else.
std::optional<double> ReadReal(const std::string& text) {
    // The scan checks the whole syntax before strtod sees the text, because strtod alone would
    // also take "inf", "nan", hexadecimal or a number followed by rubbish. ".5", "5." and "1e-3"
    // pass; ".", "1e" and "1,5" do not.
    const std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
    }
    if (!digits) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool exp_digits = false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, exp_digits = true;
        if (!exp_digits) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    const double v = std::strtod(t.c_str(), nullptr);
    // Well-formed text can still overflow: "1e999" becomes infinity and is refused here, so
    // callers only get finite values.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// A plain decimal integer within int's range.
std::optional<int> ReadInt(const std::string& text) {
    const std::string t = Trimmed(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Catches both empty text and a lone sign.
    if (i == t.size()) return std::nullopt;
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return std::nullopt;
    // strtoll sets errno only on failure, so a stale ERANGE would otherwise reject a good number.
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

std::string Num(long long v) { return std::to_string(v); }

// The limits and the matrix check of the window's validation.
constexpr double kMaxMeanBySd = 1e9;
constexpr double kMaxSd = 1e60;
const char* const kNotPositiveDefiniteMessage =
    "The population correlations cannot occur together: the correlation matrix is not "
    "positive definite, so no population has it. Set all correlations with one of the "
    "\"Set all r=\" buttons and run again.";

// Cholesky factorisation in extended precision, reading only the diagonal and lower triangle of
// the leading p by p block. Each pivot d is what remains of a variable's variance after the
// earlier ones are accounted for. With r12 = r13 = 0.9 and r23 = -0.9 the pivots are 1, 0.19 and
// about -15.2, so the matrix is refused. A correlation of exactly 1 or -1 leaves a pivot of 0 and
// is refused too.
bool IsPositiveDefinite(const double corr[kMaxVars][kMaxVars], int p) {
    const Extended kThreshold = Extended::FromParts(0x1.b7cdfd9d7bdbbp-34, -0x1.208p-88);  // 1e-10
    Extended L[kMaxVars][kMaxVars] = {};
    for (int j = 0; j < p; ++j) {
        Extended d = corr[j][j];
        for (int k = 0; k < j; ++k) d -= L[j][k] * L[j][k];
        if (!(d > kThreshold)) return false;
        L[j][j] = Sqrt(d);
        for (int i = j + 1; i < p; ++i) {
            Extended s = corr[i][j];
            for (int k = 0; k < j; ++k) s -= L[i][k] * L[j][k];
            L[i][j] = s / L[j][j];
        }
    }
    return true;
}

}  // namespace

StudyCheck ValidateStudyTexts(SimulationState& s, StudyTexts& t) {
    StudyCheck res;
    s.input_error = false;
    // Records one message and the field to focus, and marks both state and result as failed. An
    // empty focus names no field; the range errors below use it for sample size, alpha,
    // simulations and correlations.
    auto fail = [&](const std::string& message, const std::string& focus) {
        res.messages.push_back(message);
        res.focus = focus;
        s.input_error = true;
        s.run_ok = false;
        res.ok = false;
        return res;
    };
    const int p = s.num_vars;
    for (int k = 0; k < p; ++k) {
        const auto v = ReadReal(t.mean[k]);
        if (!v)
            return fail("You must enter an appropriate numeric value for the Variable " + Num(k + 1) + " mean",
                        "txt_m" + Num(k + 1));
        s.pop_mean[k] = *v;
    }
    for (int k = 0; k < p; ++k) {
        const auto v = ReadReal(t.sd[k]);
        if (!v)
            return fail("You must enter an appropriate numeric value for the Variable " + Num(k + 1) +
                            " standard deviation",
                        "txt_s" + Num(k + 1));
        s.pop_sd[k] = *v;
    }
    // Unlike the other checks, this one gathers a message for every offending variable before
    // giving up, and sets no focus.
    for (int k = 0; k < p; ++k) {
        if (s.pop_sd[k] < 0.0001) {
            res.messages.push_back("All population SD values must be greater than 0 -- check Variable " + Num(k + 1));
            s.input_error = true;
        }
    }
    if (s.input_error) {
        s.run_ok = false;
        res.ok = false;
        return res;
    }
    for (int k = 0; k < p; ++k)
        if (!(s.pop_sd[k] <= kMaxSd))
            return fail("You must enter a standard deviation of at most 1e60 for Variable " + Num(k + 1) +
                            ": a larger one overflows the sums of squares of a sample",
                        "txt_s" + Num(k + 1));
    // Comparing by multiplication avoids a division, and the SD limits checked above keep the
    // product finite. With an SD of 2, means from -2e9 to 2e9 pass.
    for (int k = 0; k < p; ++k)
        if (!(std::fabs(s.pop_mean[k]) <= kMaxMeanBySd * s.pop_sd[k]))
            return fail("You must enter a mean within 1e9 standard deviations of 0 for Variable " + Num(k + 1) +
                            " (|mean| / SD at most 1e9): further out the correlations lose their displayed digits",
                        "txt_m" + Num(k + 1));

    const std::string sizeMessage =
        "You must enter an appropriate INTEGER value for sample size (" + Num(p + 1) + "-2000)";
    const auto n = ReadInt(t.n);
    if (!n) return fail(sizeMessage, "txt_n");
    // Stored before the range check, so a readable but out-of-range size stays in the state. With
    // three variables the smallest accepted size is 4.
    s.sample_size = *n;
    if (*n < p + 1 || *n > kMaxSampleSize) return fail(sizeMessage, "");

    const std::string alphaMessage = "You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)";
    const auto a = ReadReal(t.alpha);
    if (!a) return fail(alphaMessage, "txt_a");
    s.alpha = *a;
    if (!(*a >= 0.0001 && *a <= 0.9999)) return fail(alphaMessage, "");

    const auto sims = ReadInt(t.sims);
    if (!sims)
        return fail("You must enter an appropriate INTEGER value for Number of Simulations (1-1000000)", "txt_i");
    s.num_sims = *sims;
    if (*sims < 1 || *sims > kMaxSims)
        return fail("You must enter an appropriate INTEGER value for Number of MONTE CARLO SIMULATIONS "
                    "(1-1000000)... your entry was negative or too large.",
                    "");

    auto entry = ReadReal(t.seed);
    // The bound is 2^63, which keeps the conversion to int64_t below defined.
    if (!entry || std::fabs(*entry) >= 9223372036854775808.0)
        return fail("You must enter an appropriate INTEGER value between -2147483647 and 2147483647", "txt_seed");
    // Must come before s.seed is overwritten, since it compares the seed left from earlier with
    // run_seed. A drawn seed replaces the typed one, though the typed text must still be readable;
    // a deviate of 0.25 gives 2500000.
    if (s.auto_seed && s.seed == s.run_seed) {
        const double u = UniformDeviate(s, s.autoseed_rng_state);
        const auto drawn = static_cast<int32_t>(u * 10000000.0);
        entry = drawn;
    }
    // The fraction is dropped and the low 32 bits are kept: 2.9 becomes 2, and 4294967297 becomes
    // 1. The text is then rewritten to show the seed in use.
    const auto whole = static_cast<int64_t>(*entry);
    s.seed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
    t.seed = Num(s.seed);
    // Both generators start from the same non-positive state, so seeds 11 and -11 give the same
    // start. Negating only non-negative seeds avoids overflow at the smallest int.
    s.sample_rng_state = s.seed >= 0 ? -s.seed : s.seed;
    s.autoseed_rng_state = s.sample_rng_state;

    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) s.pop_corr[i][j] = (i == j) ? 1.0 : 0.0;
    // Pairs are read in the order 1-2, 1-3, 2-3, 1-4 and so on, which decides which error is
    // reported first. Variables count from 1 here and matrix indices from 0; both triangles are
    // filled to keep the matrix symmetric.
    for (int j = 2; j <= p; ++j) {
        for (int i = 1; i < j; ++i) {
            const int k = PairIndex(i, j);
            const auto v = ReadReal(t.corr[k]);
            if (!v)
                return fail("You must enter an appropriate numeric value for the Correlation between Variables " +
                                Num(i) + " and " + Num(j),
                            std::string("txt_") + kPairs[k].digits);
            if (!(*v >= -1.0 && *v <= 1.0))
                return fail("The population correlation between Variables " + Num(i) + " and " + Num(j) +
                                " must lie between -1 and 1",
                            "");
            s.pop_r[k] = *v;
            s.pop_corr[i - 1][j - 1] = *v;
            s.pop_corr[j - 1][i - 1] = *v;
        }
    }
    // Needs the complete matrix, so it can only follow the loop: each correlation may be in range
    // while the set is impossible.
    if (!IsPositiveDefinite(s.pop_corr, p)) return fail(kNotPositiveDefiniteMessage, "");
    if (s.input_error) s.run_ok = false;
    return res;
}

}  // namespace rhox::web
