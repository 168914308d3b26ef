/*
 * Checks how ValidateParameters turns the texts of the entry fields into a SimulationState, or
 * refuses them with messages and the field at fault. Most tests take the valid texts of Defaults
 * and a state from Startup, edit a few texts, validate, and then look at the result, the state and
 * the rewritten seed text. Because the other texts stay valid, a refusal can be traced to the
 * edit. The last tests leave the texts aside: they check the matrix test on its own, and measure
 * on drawn samples why the mean is bounded relative to its SD.
 */
#include "state/validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "run/run_parts.h"
#include "state/pair_index.h"
#include "stats/sample.h"
#include "stats/significance.h"

using namespace rhox;

namespace {

// A set of texts that passes validation for the variable counts used here. Every variable and pair
// is filled, including those beyond num_vars, so a test can raise the count without adding texts.
FieldTexts Defaults() {
    FieldTexts t;
    for (int k = 0; k < kMaxVars; ++k) {
        t.mean[k] = "0.0";
        t.sd[k] = "1.0";
    }
    for (auto& c : t.corr) c = "0.00";
    t.n = "28";
    t.alpha = "0.05";
    t.sims = "10000";
    t.seed = "1";
    return t;
}

// The variable count is set after the reset, so that it is the count the validation works with. It
// decides which fields are read and the smallest sample size allowed.
std::unique_ptr<SimulationState> Startup(int vars = 3) {
    auto s = std::make_unique<SimulationState>();
    ResetToStartup(*s);
    s->num_vars = vars;
    return s;
}

// One refused entry. The edit is a plain function pointer, so the lambdas in the table cannot
// capture anything. The messages are the complete list in order, and an empty focus means that no
// field takes the window's focus.
struct FailCase {
    const char* what;
    int vars;
    void (*edit)(FieldTexts&);
    std::vector<std::string> messages;
    std::string focus;
};

class ValidationFailure : public ::testing::TestWithParam<FailCase> {};

// A refusal has to show in three places at once: the returned result, run_ok and input_error.
// Comparing the whole message list also catches a second, unwanted message after the first error.
TEST_P(ValidationFailure, MessageAndFocus) {
    const auto& c = GetParam();
    auto s = Startup(c.vars);
    FieldTexts t = Defaults();
    c.edit(t);
    const auto r = ValidateParameters(*s, t);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(s->run_ok);
    EXPECT_TRUE(s->input_error);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_EQ(r.focus.objectName(), c.focus);
    // A value that could not be read is also the field the message is about.
    if (!c.focus.empty()) {
        EXPECT_EQ(r.field.objectName(), c.focus);
    }
}

// A value out of range leaves the window's focus where it was, but the
// message still names its field, for a front end that shows it there.
TEST(Validation, RangeErrorsNameTheirField) {
    // Here the focus must stay empty while the field is named, which the table of FailCase rows
    // does not check for its rows without focus. With two SDs out of range the field is the first
    // one, txt_s2. A matrix that is not positive definite has no single pair to blame, so its
    // field is the group "correlations".
    const struct {
        int vars;
        void (*edit)(FieldTexts&);
        const char* field;
    } cases[] = {
        {5, [](FieldTexts& t) { t.n = "5"; }, "txt_n"},
        {3, [](FieldTexts& t) { t.n = "2001"; }, "txt_n"},
        {3, [](FieldTexts& t) { t.alpha = "0"; }, "txt_a"},
        {3, [](FieldTexts& t) { t.sims = "0"; }, "txt_i"},
        {3, [](FieldTexts& t) { t.corr[PairIndex(1, 3)] = "2"; }, "txt_13"},
        {3, [](FieldTexts& t) { t.sd[1] = "-1"; t.sd[2] = "0"; }, "txt_s2"},  // the first of them
        {3, [](FieldTexts& t) { t.corr[PairIndex(1, 2)] = "0.9"; t.corr[PairIndex(1, 3)] = "0.9";
                                t.corr[PairIndex(2, 3)] = "-0.9"; }, "correlations"},
    };
    for (const auto& c : cases) {
        auto s = Startup(c.vars);
        FieldTexts t = Defaults();
        c.edit(t);
        const auto r = ValidateParameters(*s, t);
        EXPECT_FALSE(r.ok);
        // An empty object name stands for no focus; the case's field is printed to tell the rows
        // apart.
        EXPECT_EQ(r.focus.objectName(), "") << c.field;
        EXPECT_EQ(r.field.objectName(), c.field);
    }
}

const std::string kSeedMsg = "You must enter an appropriate INTEGER value between -2147483647 and 2147483647";
// The bound is on the ratio and not on the mean: -100001 with an SD of 0.0001 is 1.00001e9 SDs out
// and refused, although 1e9 with an SD of 1 passes.
const std::string kMeanMsg2 =
    "You must enter a mean within 1e9 standard deviations of 0 for Variable 2 (|mean| / SD at most 1e9): further "
    "out the correlations lose their displayed digits";
// Shared by a subnormal correlation and by one just below the limit, -9.99e-101, which shows that
// the limit applies to the size whatever the sign.
const std::string kTinyCorrMsg13 =
    "The population correlation between Variables 1 and 3 must be 0 or at least 1e-100 in size: a smaller one makes "
    "the run many times slower and changes nothing shown";
const std::string kAlphaMsg = "You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)";

// The rows also fix the order of the checks, since only SDs that are too small are reported
// together; other errors stop at the first. An unreadable mean is reported before an unreadable
// SD, but an SD above 1e60 before a mean out of bounds. The smallest n is the variable count plus
// 1, so 5 fails for 5 variables. In the last row the correlations of 1e-60 pass one by one, but
// their product of 1e-120 enters the factor for Variables 2 and 3, below the limit of 1e-100.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidationFailure,
    ::testing::Values(
        FailCase{"mean 2", 3, [](FieldTexts& t) { t.mean[1] = "abc"; },
                 {"You must enter an appropriate numeric value for the Variable 2 mean"}, "txt_m2"},
        FailCase{"sd 3", 3, [](FieldTexts& t) { t.sd[2] = "x"; },
                 {"You must enter an appropriate numeric value for the Variable 3 standard deviation"}, "txt_s3"},
        FailCase{"two sds too small", 3, [](FieldTexts& t) { t.sd[0] = "0"; t.sd[2] = "0.00005"; },
                 {"All population SD values must be greater than 0 -- check Variable 1",
                  "All population SD values must be greater than 0 -- check Variable 3"}, ""},
        FailCase{"n text", 3, [](FieldTexts& t) { t.n = "many"; },
                 {"You must enter an appropriate INTEGER value for sample size (4-2000)"}, "txt_n"},
        FailCase{"n too small for 5 vars", 5, [](FieldTexts& t) { t.n = "5"; },
                 {"You must enter an appropriate INTEGER value for sample size (6-2000)"}, ""},
        FailCase{"n too large", 3, [](FieldTexts& t) { t.n = "2001"; },
                 {"You must enter an appropriate INTEGER value for sample size (4-2000)"}, ""},
        FailCase{"n real", 3, [](FieldTexts& t) { t.n = "28.5"; },
                 {"You must enter an appropriate INTEGER value for sample size (4-2000)"}, "txt_n"},
        FailCase{"alpha text", 3, [](FieldTexts& t) { t.alpha = "five"; }, {kAlphaMsg}, "txt_a"},
        FailCase{"alpha too small", 3, [](FieldTexts& t) { t.alpha = "0.00009"; }, {kAlphaMsg}, ""},
        FailCase{"alpha one", 3, [](FieldTexts& t) { t.alpha = "1"; }, {kAlphaMsg}, ""},
        FailCase{"sims text", 3, [](FieldTexts& t) { t.sims = "ten"; },
                 {"You must enter an appropriate INTEGER value for Number of Simulations (1-1000000)"}, "txt_i"},
        FailCase{"sims too many", 3, [](FieldTexts& t) { t.sims = "1000001"; },
                 {"You must enter an appropriate INTEGER value for Number of MONTE CARLO SIMULATIONS "
                  "(1-1000000)... your entry was negative or too large."}, ""},
        FailCase{"sims zero", 3, [](FieldTexts& t) { t.sims = "0"; },
                 {"You must enter an appropriate INTEGER value for Number of MONTE CARLO SIMULATIONS "
                  "(1-1000000)... your entry was negative or too large."}, ""},
        FailCase{"seed text", 3, [](FieldTexts& t) { t.seed = "abc"; }, {kSeedMsg}, "txt_seed"},
        FailCase{"seed beyond 64 bits", 3, [](FieldTexts& t) { t.seed = "1e30"; }, {kSeedMsg}, "txt_seed"},
        FailCase{"seed not finite", 3, [](FieldTexts& t) { t.seed = "inf"; }, {kSeedMsg}, "txt_seed"},
        // Entries whose 32 bits read -2147483648: a seed no other front end takes.
        FailCase{"seed wraps to -2^31", 3, [](FieldTexts& t) { t.seed = "2147483648"; }, {kSeedMsg}, "txt_seed"},
        FailCase{"seed -2^31", 3, [](FieldTexts& t) { t.seed = "-2147483648.5"; }, {kSeedMsg}, "txt_seed"},
        FailCase{"seed 2^31 + 2^32", 3, [](FieldTexts& t) { t.seed = "6442450944"; }, {kSeedMsg}, "txt_seed"},
        FailCase{"corr 2-3", 3, [](FieldTexts& t) { t.corr[PairIndex(2, 3)] = "?"; },
                 {"You must enter an appropriate numeric value for the Correlation between Variables 2 and 3"},
                 "txt_23"},
        FailCase{"mean before sd", 3, [](FieldTexts& t) { t.sd[0] = "x"; t.mean[2] = "y"; },
                 {"You must enter an appropriate numeric value for the Variable 3 mean"}, "txt_m3"},
        FailCase{"not positive definite", 3,
                 [](FieldTexts& t) { t.corr[PairIndex(1, 2)] = "0.9"; t.corr[PairIndex(1, 3)] = "0.9";
                                     // Each value is a valid correlation, but the three cannot
                                     // hold together: the determinant is 1 + 2 * 0.9 * 0.9 *
                                     // (-0.9) - 3 * 0.81 = -2.888.
                                     t.corr[PairIndex(2, 3)] = "-0.9"; },
                 {kNotPositiveDefiniteMessage}, ""},
        FailCase{"correlation above 1", 3, [](FieldTexts& t) { t.corr[PairIndex(1, 3)] = "1.5"; },
                 {"The population correlation between Variables 1 and 3 must lie between -1 and 1"}, ""},
        FailCase{"correlation below -1", 4, [](FieldTexts& t) { t.corr[PairIndex(2, 4)] = "-1.0001"; },
                 {"The population correlation between Variables 2 and 4 must lie between -1 and 1"}, ""},
        FailCase{"range checked pair by pair, before a later unreadable one", 4,
                 [](FieldTexts& t) { t.corr[PairIndex(1, 2)] = "7"; t.corr[PairIndex(3, 4)] = "x"; },
                 {"The population correlation between Variables 1 and 2 must lie between -1 and 1"}, ""},
        FailCase{"correlation one", 2, [](FieldTexts& t) { t.corr[0] = "1"; }, {kNotPositiveDefiniteMessage}, ""},
        // The widest population whose correlations keep their digits.
        FailCase{"mean just beyond 1e9 SDs", 3, [](FieldTexts& t) { t.mean[1] = "1000000001"; },
                 {kMeanMsg2}, "txt_m2"},
        FailCase{"negative mean beyond 1e9 small SDs", 3,
                 [](FieldTexts& t) { t.mean[0] = "-100001"; t.sd[0] = "0.0001"; },
                 {"You must enter a mean within 1e9 standard deviations of 0 for Variable 1 (|mean| / SD at most "
                  "1e9): further out the correlations lose their displayed digits"}, "txt_m1"},
        FailCase{"the mean of the example", 2, [](FieldTexts& t) { t.mean[0] = "1e20"; },
                 {"You must enter a mean within 1e9 standard deviations of 0 for Variable 1 (|mean| / SD at most "
                  "1e9): further out the correlations lose their displayed digits"}, "txt_m1"},
        FailCase{"sd just beyond 1e60", 3, [](FieldTexts& t) { t.sd[2] = "1.0000001e60"; },
                 {"You must enter a standard deviation of at most 1e60 for Variable 3: a larger one overflows the "
                  "sums of squares of a sample"}, "txt_s3"},
        FailCase{"sd first, then means", 3, [](FieldTexts& t) { t.mean[0] = "1e300"; t.sd[1] = "1e300"; },
                 {"You must enter a standard deviation of at most 1e60 for Variable 2: a larger one overflows the "
                  "sums of squares of a sample"}, "txt_s2"},
        FailCase{"mixture after layout changes", 7,
                 [](FieldTexts& t) {
                     // Fills every pair first, as the next line then overwrites three of them; the
                     // other way round the zeros would be lost.
                     for (auto& c : t.corr) c = "0.50";
                     // Variables 1 to 3 are now uncorrelated, and each correlates 0.5 with the
                     // other four. Together they explain 3 * 0.25 = 0.75 of each of those four,
                     // which leaves a variance of 0.25 but a covariance of 0.5 - 0.75 = -0.25
                     // between them. The sum of the four remainders would have the variance 4 *
                     // 0.25 - 12 * 0.25 = -2, so no such population exists.
                     t.corr[PairIndex(1, 2)] = t.corr[PairIndex(1, 3)] = t.corr[PairIndex(2, 3)] = "0.00";
                 },
                 {kNotPositiveDefiniteMessage}, ""},
        // Values so close to 0 that the products a sample is drawn with turn
        // subnormal.
        FailCase{"subnormal correlation", 3, [](FieldTexts& t) { t.corr[PairIndex(1, 3)] = "1e-320"; },
                 {kTinyCorrMsg13}, "txt_13"},
        FailCase{"correlation just below 1e-100", 3, [](FieldTexts& t) { t.corr[PairIndex(1, 3)] = "-9.99e-101"; },
                 {kTinyCorrMsg13}, "txt_13"},
        FailCase{"subnormal mean", 3, [](FieldTexts& t) { t.mean[2] = "-4.9e-324"; },
                 {"You must enter a mean of 0 or of at least 1e-300 in size for Variable 3: a smaller one makes the "
                  "run many times slower and changes nothing shown"}, "txt_m3"},
        FailCase{"mean just below 1e-300", 3, [](FieldTexts& t) { t.mean[2] = "9.9e-301"; },
                 {"You must enter a mean of 0 or of at least 1e-300 in size for Variable 3: a smaller one makes the "
                  "run many times slower and changes nothing shown"}, "txt_m3"},
        FailCase{"tiny correlations meeting in the factor", 3,
                 [](FieldTexts& t) { t.corr[PairIndex(1, 2)] = "1e-60"; t.corr[PairIndex(1, 3)] = "-1e-60"; },
                 {"The population correlations up to Variables 2 and 3 combine to a factor of the correlation "
                  "matrix below 1e-100 in size, which makes the run many times slower: set the correlations this "
                  "close to 0 to 0"}, "txt_23"}));

// The counterpart of the failure table: values on a limit or just inside it. A mean of exactly 1e9
// SDs passes, as does -99999 with an SD of 0.0001, which is 9.9999e8 SDs. Two correlations of
// 1e-40 meet in a product of 1e-80, still above 1e-100. A negative zero counts as 0 and not as a
// value too close to it.
TEST(Validation, BoundariesPass) {
    struct { void (*edit)(FieldTexts&); } cases[] = {
        {[](FieldTexts& t) { t.n = "2000"; }},   {[](FieldTexts& t) { t.n = "4"; }},
        {[](FieldTexts& t) { t.alpha = "0.0001"; }}, {[](FieldTexts& t) { t.alpha = "0.9999"; }},
        {[](FieldTexts& t) { t.sims = "1000000"; }}, {[](FieldTexts& t) { t.sims = "1"; }},
        {[](FieldTexts& t) { t.sd[1] = "0.0001"; }}, {[](FieldTexts& t) { t.alpha = "5e-2"; }},
        // Just inside the widest population, and values a person types.
        {[](FieldTexts& t) { t.mean[1] = "1e9"; }}, {[](FieldTexts& t) { t.mean[2] = "-1000000000"; }},
        {[](FieldTexts& t) { t.mean[0] = "-99999"; t.sd[0] = "0.0001"; }},
        {[](FieldTexts& t) { t.sd[2] = "1e60"; }}, {[](FieldTexts& t) { t.sd[0] = "1e60"; t.mean[0] = "-1e68"; }},
        {[](FieldTexts& t) { t.mean[0] = "100"; t.sd[0] = "15"; t.mean[1] = "-3"; t.sd[1] = "0.01"; }},
        {[](FieldTexts& t) { t.mean[2] = "50000"; t.sd[2] = "0.0001"; }},
        // Small values that the samples take at full speed.
        {[](FieldTexts& t) { t.corr[PairIndex(1, 2)] = "1e-100"; t.mean[0] = "-1e-300"; }},
        {[](FieldTexts& t) { t.corr[PairIndex(1, 2)] = "1e-40"; t.corr[PairIndex(1, 3)] = "1e-40"; }},
        {[](FieldTexts& t) { t.corr[PairIndex(1, 2)] = "-0.0"; t.mean[1] = "-0.0"; }},
    };
    // Each row gets a new state and new texts, so nothing carries over from the row before.
    for (auto c : cases) {
        auto s = Startup();
        FieldTexts t = Defaults();
        c.edit(t);
        const auto r = ValidateParameters(*s, t);
        EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.front());
        EXPECT_TRUE(s->run_ok);
    }
}

// With three variables in use, index 3 is Variable 4 and index 6 is Variable 7. The arrays count
// from 0, while PairIndex takes variable numbers from 1. Text left in such fields must not block a
// run.
TEST(Validation, FieldsNotInUseAreNotRead) {
    auto s = Startup(3);
    FieldTexts t = Defaults();
    t.mean[3] = "garbage";
    t.sd[6] = "";
    t.corr[PairIndex(3, 4)] = "x";
    EXPECT_TRUE(ValidateParameters(*s, t).ok);
}

// Every edited value differs from its default, so a field that was skipped or stored in the wrong
// place shows up.
TEST(Validation, FillsTheState) {
    auto s = Startup(3);
    FieldTexts t = Defaults();
    t.mean[0] = "1.5";
    t.sd[2] = "2.5";
    t.n = "40";
    t.alpha = "0.01";
    t.sims = "250";
    t.corr[PairIndex(1, 3)] = "0.2";
    ASSERT_TRUE(ValidateParameters(*s, t).ok);
    EXPECT_EQ(s->pop_mean[0], 1.5);
    EXPECT_EQ(s->pop_sd[2], 2.5);
    EXPECT_EQ(s->sample_size, 40);
    EXPECT_EQ(s->alpha, 0.01);
    EXPECT_EQ(s->num_sims, 250);
    // A correlation is stored twice: in the flat list by pair, and in the matrix on both sides of
    // a diagonal of ones. The three places have to agree, as code that reads one does not see the
    // others.
    EXPECT_EQ(s->pop_r[PairIndex(1, 3)], 0.2);
    EXPECT_EQ(s->pop_corr[0][2], 0.2);
    EXPECT_EQ(s->pop_corr[2][0], 0.2);
    EXPECT_EQ(s->pop_corr[1][1], 1.0);
}

// All real-valued texts in use have to be rewritten with a comma first, because a single "0.00"
// left over would be refused in this format.
TEST(Validation, CommaLocaleReadsCommaDecimals) {
    const NumberFormat de{.decimal_point = ",", .exponential = "E"};
    auto s = Startup(3);
    FieldTexts t = Defaults();
    for (int k = 0; k < kMaxVars; ++k) t.mean[k] = "0,0", t.sd[k] = "1,0";
    t.alpha = "0,05";
    t.mean[0] = "1,5";
    for (auto& c : t.corr) c = "0,20";
    ASSERT_TRUE(ValidateParameters(*s, t, de).ok);
    EXPECT_EQ(s->alpha, 0.05);
    EXPECT_EQ(s->pop_mean[0], 1.5);
    EXPECT_EQ(s->pop_r[0], 0.2);
    // A point is not this locale's decimal separator.
    t.alpha = "0.05";
    // The other texts still use commas, so alpha alone can cause this refusal.
    const auto r = ValidateParameters(*s, t, de);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.focus.objectName(), "txt_a");
}

// An entry as typed, the seed stored for it, the text the field shows afterwards, and the state
// that both generators start from.
struct SeedCase {
    const char* entry;
    int32_t seed;
    const char* shown;
    int32_t state;
};

// The window accepts more than whole numbers in range and rewrites the entry. Fractions are cut
// towards zero, so -12.7 gives -12, and larger values wrap to 32 bits: 3000000000 - 4294967296 =
// -1294967296. The generators start from minus the size of the seed, so 5 and -5 both give the
// state -5 and the same draws.
TEST(Validation, SeedEntryAndGeneratorStates) {
    const SeedCase cases[] = {
        {"5", 5, "5", -5},       {"-5", -5, "-5", -5},          {"0", 0, "0", 0},
        {"12.7", 12, "12", -12}, {"-12.7", -12, "-12", -12},    {"3000000000", -1294967296, "-1294967296", -1294967296},
        {"1e3", 1000, "1000", -1000},
    };
    for (const auto& c : cases) {
        auto s = Startup();
        FieldTexts t = Defaults();
        t.seed = c.entry;
        ASSERT_TRUE(ValidateParameters(*s, t).ok) << c.entry;
        EXPECT_EQ(s->seed, c.seed) << c.entry;
        // ValidateParameters changes the texts it is given, so the caller sees the seed that is
        // really used.
        EXPECT_EQ(t.seed, c.shown);
        EXPECT_EQ(s->sample_rng_state, c.state);
        EXPECT_EQ(s->autoseed_rng_state, c.state);
    }
}

// The batch tool's seeds: whole numbers within the seed range only; the
// window's rewrite (above) stays the window's.
TEST(Validation, ExactSeeds) {
    // The value decides and not the spelling, so "1e3" and "12.0" are accepted. What the window
    // would cut or wrap is refused here: "1.9" does not become 1, and "3000000000" does not become
    // a negative seed. The range is symmetric, which leaves out -2147483648 although it fits in 32
    // bits.
    struct {
        const char* text;
        std::optional<int32_t> seed;
    } cases[] = {
        {"5", 5},
        {"-5", -5},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"1e3", 1000},
        {"12.0", 12},
        {"2147483648", std::nullopt},
        {"-2147483648", std::nullopt},
        {"4294967296", std::nullopt},
        {"3000000000", std::nullopt},
        {"1.9", std::nullopt},
        {"-0.5", std::nullopt},
        {"1e30", std::nullopt},
        {"x1", std::nullopt},
        {"", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadExactSeed(c.text), c.seed) << c.text;
    EXPECT_EQ(ReadExactSeed("12,0", NumberFormat{.decimal_point = ","}), 12);
}

// A new seed is drawn only when the current one equals run_seed, the seed of the last run. Without
// that condition, a seed typed before the first run would be replaced before anything had used it.
TEST(Validation, AutomaticSeedOnlyAfterTheSeedWasUsed) {
    auto s = Startup();
    s->auto_seed = true;
    FieldTexts t = Defaults();
    t.seed = "4711";
    // Start-up: seed 1, run_seed 0 -> the typed seed is used.
    ASSERT_TRUE(ValidateParameters(*s, t).ok);
    EXPECT_EQ(s->seed, 4711);
    // Stands in for a run, which makes the next validation see the seed as used.
    s->run_seed = s->seed;  // a run used it
    ASSERT_TRUE(ValidateParameters(*s, t).ok);
    const int32_t next = s->seed;
    EXPECT_NE(next, 4711);
    // A drawn seed lies between 0 and 9999999, well inside the range that ReadExactSeed accepts,
    // so the shown number can be entered again to repeat a run.
    EXPECT_GE(next, 0);
    EXPECT_LT(next, 10000000);
    EXPECT_EQ(t.seed, std::to_string(next));
    // The chain depends on the previous seed alone: the same start repeats it.
    auto s2 = Startup();
    // Builds by hand what the first state held before its second validation: the seed 4711 marked
    // as used, and the generator for automatic seeds at -4711, the state that a typed 4711 leaves.
    s2->auto_seed = true;
    s2->seed = s2->run_seed = 4711;
    s2->autoseed_rng_state = -4711;
    FieldTexts t2 = Defaults();
    t2.seed = "4711";
    ASSERT_TRUE(ValidateParameters(*s2, t2).ok);
    EXPECT_EQ(s2->seed, next);
}

// The fields are stored while they are read, not all at once at the end. Means and seed come
// before the correlations, so a bad correlation leaves the earlier values in the state and the
// seed text already rewritten from 12.9 to 12.
TEST(Validation, WhatSurvivesAFailure) {
    auto s = Startup();
    FieldTexts t = Defaults();
    t.mean[0] = "3";
    t.seed = "12.9";
    t.corr[PairIndex(1, 2)] = "bad";
    const auto r = ValidateParameters(*s, t);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(s->pop_mean[0], 3.0);   // stored before the failing step
    EXPECT_EQ(s->seed, 12);           // so were the seed and the states
    EXPECT_EQ(t.seed, "12");
    EXPECT_EQ(s->sample_rng_state, -12);
    // Correcting the field passes; the failure leaves no trace.
    t.corr[PairIndex(1, 2)] = "0.00";
    // Puts back the flag that the failure cleared; input_error is left for the next validation to
    // clear.
    s->run_ok = true;
    EXPECT_TRUE(ValidateParameters(*s, t).ok);
    EXPECT_FALSE(s->input_error);
}

// A matrix with the same r everywhere has the eigenvalues 1 - r and 1 + (p - 1) * r, here all
// above 0: for r = 0.5 and p = 7 they are 0.5 and 4. One full matrix serves every p, as its
// leading p by p block has the same form.
TEST(IsPositiveDefinite, UniformPresetsPassForEveryCount) {
    for (double r : {0.0, 0.2, 0.5}) {
        double m[kMaxVars][kMaxVars];
        for (int i = 0; i < kMaxVars; ++i)
            for (int j = 0; j < kMaxVars; ++j) m[i][j] = i == j ? 1.0 : r;
        for (int p = 2; p <= 7; ++p) EXPECT_TRUE(IsPositiveDefinite(m, p)) << r << " " << p;
    }
}

// The bound on |mean| / SD as measured: the r of a sample drawn at the bound
// stays within 1e-5 of the r of the same sample standardised; five powers of
// ten further out it is off by more than a tenth of the last digit shown.
TEST(MeanBySdBound, RKeepsItsDigitsAtTheBoundAndLosesThemBeyond) {
    // Returns the largest difference in r over 40 pairs of samples of size n. State a has its
    // means far from 0 in units of its SD, and b is the standardised population. Both start from
    // the same generator state and correlation, so each pair of samples is built from the same
    // draws and differs only in scale, shift and rounding.
    auto drift = [](double ratio, int n) {
        auto a = std::make_unique<SimulationState>(), b = std::make_unique<SimulationState>();
        const auto w = std::make_unique<SampleScratch>();
        double worst = 0.0;
        for (auto* s : {a.get(), b.get()}) {
            ResetToStartup(*s);
            s->num_vars = 2;
            s->sample_size = n;
            s->sample_rng_state = -5;
            s->pop_corr[0][0] = s->pop_corr[1][1] = 1.0;
            s->pop_corr[0][1] = s->pop_corr[1][0] = 0.5;
            s->pop_sd[0] = s->pop_sd[1] = 1.0;
        }
        // Has to follow the loop, which gives both states an SD of 1. For a ratio of 1e9 the mean
        // becomes -100000 with an SD of 0.0001.
        a->pop_sd[0] = a->pop_sd[1] = 0.0001;
        a->pop_mean[0] = -ratio * 0.0001;
        for (int rep = 0; rep < 40; ++rep) {
            double r[2], p[2];
            int i = 0;
            for (auto* s : {a.get(), b.get()}) {
                // The generator is copied out, advanced by the draw and stored back. Without the
                // last step each of the 40 repetitions would draw the same sample again.
                GeneratorState g = GeneratorOf(*s);
                GenerateSample(StudyOf(*s), g, *w);
                SetGenerator(*s, g);
                // A sample is held row by row, while PearsonTest takes each variable as an array
                // of its own.
                for (int k = 0; k < n; ++k) w->col_x[k] = w->sample[k][0], w->col_y[k] = w->sample[k][1];
                PearsonTest(w->col_x, w->col_y, n, Tail::TwoSided, r[i], p[i]);
                ++i;
            }
            // Index 0 is the shifted state and index 1 the standardised one, in the order of the
            // loop above. The p values are filled in by the call but not compared.
            worst = std::max(worst, std::fabs(r[0] - r[1]));
        }
        return worst;
    };
    // The loss comes from the spacing of doubles. Near 1e5 it is about 1.5e-11, or 1.5e-7 of an SD
    // of 0.0001, which hardly moves r. Near 1e10 it is about 1.9e-6, or 0.02 of an SD, and the
    // deviations from the mean are visibly coarse. The sizes run from very small to large samples,
    // so the bound does not rest on one n.
    for (int n : {4, 28, 500}) {
        EXPECT_LT(drift(kMaxMeanBySd, n), 1e-5) << n;
        // Checks that the bound is needed: if r stayed accurate this far out, the limit would
        // refuse populations for no reason.
        EXPECT_GT(drift(kMaxMeanBySd * 1e5, n), 1e-3) << n;
    }
}

}  // namespace
