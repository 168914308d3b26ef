/*
 * Turns the texts of the entry fields into the numbers of a run and refuses those a run cannot
 * use. ValidateParameters works through one group of fields after another, storing values in the
 * state as it goes, and later checks rely on earlier ones. The correlations come last: once each
 * is in range, IsPositiveDefinite tests the whole matrix, and only then does TinyFactorPair factor
 * it. The seed step may also draw a new seed, and it sets the starting state of both generators.
 */
#include "state/validation.h"

#include <cmath>
#include <cstdint>

#include "run/run_parts.h"
#include "state/number_text.h"
#include "state/pair_index.h"
#include "state/text.h"
#include "stats/extended.h"
#include "stats/random.h"
#include "stats/sample.h"

namespace rhox {

// A const at namespace scope has internal linkage by default; the extern declaration in the header
// gives this one external linkage.
const char* const kNotPositiveDefiniteMessage =
    "The population correlations cannot occur together: the correlation matrix is not "
    "positive definite, so no population has it. Set all correlations with one of the "
    "\"Set all r=\" buttons and run again.";

std::string FieldRef::objectName() const {
    switch (kind) {
        case None: return {};
        case Mean: return "txt_m" + std::to_string(index + 1);
        case Sd: return "txt_s" + std::to_string(index + 1);
        case SampleSize: return "txt_n";
        case Alpha: return "txt_a";
        case Sims: return "txt_i";
        case Seed: return "txt_seed";
        // The suffix comes from the pair table: index 6 gives txt_23.
        case Corr: return std::string("txt_") + kPairs[index].digits;
        case Correlations: return "correlations";
    }
    return {};
}

std::string SeedMessage() { return "You must enter an appropriate INTEGER value between -2147483647 and 2147483647"; }

// Going through ReadReal lets 1e3 pass as 1000, while 2.5 fails the comparison with its truncated
// value. The size check comes before the cast, which is undefined for a value outside int32_t.
std::optional<int32_t> ReadExactSeed(std::string_view text, const NumberFormat& f) {
    const auto v = ReadReal(text, f);
    if (!v || *v != std::trunc(*v) || std::fabs(*v) > 2147483647.0) return std::nullopt;
    return static_cast<int32_t>(*v);
}

// Copies the lower triangle into packed form, has CholeskyPacked replace it by its factor, and
// scans the entries below the diagonal row by row. The matrix must already have passed
// IsPositiveDefinite, since the factor needs positive pivots.
int TinyFactorPair(const double corr[kMaxVars][kMaxVars], int p) {
    double packed[kMaxVars * (kMaxVars + 1) / 2];
    for (int i = 1; i <= p; ++i)
        for (int j = 1; j <= i; ++j) packed[PackedIndex(i, j)] = corr[i - 1][j - 1];
    CholeskyPacked(p, packed);
    for (int i = 2; i <= p; ++i)
        for (int j = 1; j < i; ++j) {
            const double f = packed[PackedIndex(i, j)];
            // The column j is the lower variable here, so it goes first: with 1e-60 for pairs 1-2
            // and 1-3 and 0 for 2-3, entry (3, 2) is about -1e-120 and the result is index 6, pair
            // 2-3.
            if (f != 0.0 && std::fabs(f) < kMinNonzeroCorrelation) return PairIndex(j, i);
        }
    return -1;
}

bool IsPositiveDefinite(const double corr[kMaxVars][kMaxVars], int p) {
    // Cholesky in extended precision; a pivot that is not clearly positive
    // means the matrix is indefinite or singular.
    const Extended kThreshold = Extended::FromParts(0x1.b7cdfd9d7bdbbp-34, -0x1.208p-88);  // 1e-10
    Extended L[kMaxVars][kMaxVars] = {};
    // Builds L column by column from the lower triangle of corr; each column uses only the columns
    // before it. With correlations 0.6 (1-2), 0.8 (1-3) and 0 (2-3), the pivots before the root
    // are 1, 0.64 and 1 - 0.64 - 0.36 = 0, so the matrix is refused as singular.
    for (int j = 0; j < p; ++j) {
        Extended d = corr[j][j];
        for (int k = 0; k < j; ++k) d -= L[j][k] * L[j][k];
        // Checked before the root and the division below, which both need a positive pivot. The
        // negated form refuses a NaN as well.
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

ValidationResult ValidateParameters(SimulationState& s, FieldTexts& t, const NumberFormat& loc) {
    ValidationResult res;
    // Cleared first because the SD check below uses the flag to recognise its first failure.
    // run_ok is different: nothing here sets it to true, so on success it keeps the value it came
    // in with.
    s.input_error = false;
    // `about`: the field the message is about, where the window leaves the
    // focus where it was (a value out of range).
    auto fail = [&](const std::string& message, FieldRef focus, std::optional<FieldRef> about = std::nullopt) {
        res.messages.push_back(message);
        res.focus = focus;
        res.field = about.value_or(focus);
        s.input_error = true;
        s.run_ok = false;
        res.ok = false;
        return res;
    };
    // num_vars is taken as given and must not exceed kMaxVars, the length of the arrays indexed
    // with it.
    const int p = s.num_vars;

    for (int k = 0; k < p; ++k) {
        const auto v = ReadReal(t.mean[k], loc);
        if (!v)
            return fail(Fill("You must enter an appropriate numeric value for the Variable %1 mean", {IntText(k + 1)}),
                        {FieldRef::Mean, k});
        s.pop_mean[k] = *v;
    }
    for (int k = 0; k < p; ++k) {
        const auto v = ReadReal(t.sd[k], loc);
        if (!v)
            return fail(Fill("You must enter an appropriate numeric value for the Variable %1 standard deviation",
                             {IntText(k + 1)}),
                        {FieldRef::Sd, k});
        s.pop_sd[k] = *v;
    }
    for (int k = 0; k < p; ++k) {
        // Unlike the other checks, this one goes through all variables and collects a message for
        // each bad SD before returning. The focus stays None.
        if (s.pop_sd[k] < 0.0001) {
            res.messages.push_back("All population SD values must be greater than 0 -- check Variable " +
                                   std::to_string(k + 1));
            // Only the first bad SD becomes the field of the result, as input_error is still false
            // at that point.
            if (!s.input_error) res.field = {FieldRef::Sd, k};
            s.input_error = true;
        }
    }
    if (s.input_error) {
        s.run_ok = false;
        res.ok = false;
        return res;
    }
    // Beyond these the sample correlations lose their displayed digits or
    // overflow (see kMaxMeanBySd).
    for (int k = 0; k < p; ++k) {
        if (!(s.pop_sd[k] <= kMaxSd))
            return fail(Fill("You must enter a standard deviation of at most 1e60 for Variable %1: a larger "
                             "one overflows the sums of squares of a sample",
                             {IntText(k + 1)}),
                        {FieldRef::Sd, k});
    }
    for (int k = 0; k < p; ++k) {
        // Multiplying avoids a division, and the SD bound checked just before keeps the product
        // finite. With an SD of 2, means up to 2e9 in size pass.
        if (!(std::fabs(s.pop_mean[k]) <= kMaxMeanBySd * s.pop_sd[k]))
            return fail(Fill("You must enter a mean within 1e9 standard deviations of 0 for Variable %1 "
                             "(|mean| / SD at most 1e9): further out the correlations lose their "
                             "displayed digits",
                             {IntText(k + 1)}),
                        {FieldRef::Mean, k});
    }

    for (int k = 0; k < p; ++k) {
        if (s.pop_mean[k] != 0.0 && std::fabs(s.pop_mean[k]) < kMinNonzeroMean)
            return fail(Fill("You must enter a mean of 0 or of at least 1e-300 in size for Variable %1: a "
                             "smaller one makes the run many times slower and changes nothing shown",
                             {IntText(k + 1)}),
                        {FieldRef::Mean, k});
    }

    const std::string sizeMessage =
        "You must enter an appropriate INTEGER value for sample size (" + std::to_string(p + 1) + "-2000)";
    const auto n = ReadInt(t.n, loc);
    if (!n) return fail(sizeMessage, {FieldRef::SampleSize});
    // Stored before the range check, so a readable but refused size stays in the state. With 3
    // variables the accepted range is 4 to 2000.
    s.sample_size = *n;
    if (*n < p + 1 || *n > kMaxSampleSize) return fail(sizeMessage, {}, FieldRef{FieldRef::SampleSize});

    const std::string alphaMessage = ("You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)");
    const auto a = ReadReal(t.alpha, loc);
    if (!a) return fail(alphaMessage, {FieldRef::Alpha});
    s.alpha = *a;
    if (!(*a >= 0.0001 && *a <= 0.9999)) return fail(alphaMessage, {}, FieldRef{FieldRef::Alpha});

    const auto sims = ReadInt(t.sims, loc);
    if (!sims)
        return fail("You must enter an appropriate INTEGER value for Number of Simulations (1-1000000)",
                    {FieldRef::Sims});
    s.num_sims = *sims;
    if (*sims < 1 || *sims > kMaxSims)
        return fail(
            "You must enter an appropriate INTEGER value for Number of MONTE CARLO "
            "SIMULATIONS (1-1000000)... your entry was negative or too large.",
            {}, FieldRef{FieldRef::Sims});

    // The seed is read as a real and truncated. An entry beyond the 64-bit
    // range has no integer to truncate to and is refused like any non-number.
    auto entry = ReadReal(t.seed, loc);
    // The field must hold a readable number even when an automatic seed is about to replace it.
    // The bound is 2^63, beyond which the cast to int64_t below would be undefined.
    if (!entry || std::fabs(*entry) >= 9223372036854775808.0) return fail(SeedMessage(), {FieldRef::Seed});
    // Compares the stored seed of an earlier validation, not the text just read: a new seed is
    // drawn only when the stored one equals run_seed.
    if (s.auto_seed && s.seed == s.run_seed) {
        // (from a first generator of its own, through the state's shuffle
        // table)
        GeneratorState g = GeneratorOf(s);
        const double u = UniformDeviate(g, s.autoseed_rng_state);
        SetGenerator(s, g);
        // Truncated to a whole number: u = 0.25 gives seed 2500000.
        const auto drawn = static_cast<int32_t>(u * 10000000.0);
        t.seed = IntText(drawn);
        entry = drawn;
    }
    const auto whole = static_cast<int64_t>(*entry);  // truncates toward zero
    // Keeps the low 32 bits, so an entry outside int32_t wraps instead of being refused:
    // 4294967301 becomes 5, and the field is rewritten to show it.
    const auto seed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
    // -2147483648 has no magnitude in 32 bits, and no other front end takes
    // it: a run must use a seed that can be given again.
    if (seed == INT32_MIN) return fail(SeedMessage(), {FieldRef::Seed});
    s.seed = seed;
    t.seed = IntText(s.seed);
    // The starting state is zero or negative, so seeds 5 and -5 both give -5. Negating this way
    // round cannot overflow.
    s.sample_rng_state = s.seed >= 0 ? -s.seed : s.seed;
    // Replaces whatever state an automatic draw above left, so the next one starts from the seed
    // chosen here.
    s.autoseed_rng_state = s.sample_rng_state;

    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) s.pop_corr[i][j] = (i == j) ? 1.0 : 0.0;
    // Pairs are visited by their higher variable (1-2, 1-3, 2-3, 1-4, ...), not in index order,
    // which decides the pair reported when several are bad.
    for (int j = 2; j <= p; ++j) {
        for (int i = 1; i < j; ++i) {
            const int k = PairIndex(i, j);
            const auto v = ReadReal(t.corr[k], loc);
            if (!v)
                return fail(Fill("You must enter an appropriate numeric value for the Correlation between "
                                 "Variables %1 and %2",
                                 {IntText(i), IntText(j)}),
                            {FieldRef::Corr, k});
            // Exactly -1 and 1 pass here, but the matrix check below refuses them, because the
            // second pivot of such a pair is 1 - 1 = 0.
            if (!(*v >= -1.0 && *v <= 1.0))
                return fail(Fill("The population correlation between Variables %1 and %2 must lie "
                                 "between -1 and 1",
                                 {IntText(i), IntText(j)}),
                            {}, FieldRef{FieldRef::Corr, k});
            if (*v != 0.0 && std::fabs(*v) < kMinNonzeroCorrelation)
                return fail(Fill("The population correlation between Variables %1 and %2 must be 0 or at "
                                 "least 1e-100 in size: a smaller one makes the run many times slower and "
                                 "changes nothing shown",
                                 {IntText(i), IntText(j)}),
                            {FieldRef::Corr, k});
            // Both halves of the matrix are written to keep it symmetric; the two matrix checks
            // below read only the lower one.
            s.pop_r[k] = *v;
            s.pop_corr[i - 1][j - 1] = *v;
            s.pop_corr[j - 1][i - 1] = *v;
        }
    }
    // A matrix that no population has would be sampled from some other
    // population without a word; refuse it.
    if (!IsPositiveDefinite(s.pop_corr, p))
        return fail(kNotPositiveDefiniteMessage, {}, FieldRef{FieldRef::Correlations});
    // Tiny correlations can still meet in the factor the samples are drawn
    // with (1e-60 twice, with 0 between them, give 1e-120 there).
    if (const int k = TinyFactorPair(s.pop_corr, p); k >= 0)
        return fail(Fill("The population correlations up to Variables %1 and %2 combine to a factor of the "
                         "correlation matrix below 1e-100 in size, which makes the run many times slower: "
                         "set the correlations this close to 0 to 0",
                         {IntText(kPairs[k].lo), IntText(kPairs[k].hi)}),
                    {FieldRef::Corr, k});

    if (s.input_error) s.run_ok = false;
    return res;
}

}  // namespace rhox
