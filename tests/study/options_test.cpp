// The one reader of a study's options: a command line and a link read the
// same study, by the same rules, with the same messages.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "state/pair_index.h"
#include "study/options.h"

namespace rhox {
namespace {

// Splits at white space and knows no quotes, so an argument that itself contains a space cannot be
// written in these tables.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The same study written as a command line and as a link.
struct Both {
    const char* command_line;
    // Inside a value '=' may be written as %3D or as it stands; the cases use both.
    const char* link;
};

// Each case gives a seed, because without one the command line draws its own while a link leaves
// the field empty, and the seed texts would then differ. The test shows only that the two readers
// agree; the values themselves are checked in the next one.
TEST(StudyOptions, CommandLineAndLinkReadTheSameStudy) {
    const Both cases[] = {
        {"--vars 5 --scope all --seed 7", "vars=5&scope=all&seed=7"},
        // The last of a single option stands, in both.
        {"--vars 3 --vars 5 --seed 1", "vars=3&vars=5&seed=1"},
        {"--scope twenty --rho 0.2 --corr 1-2=0.5 --seed 3", "scope=twenty&rho=0.2&corr=1-2%3D0.5&seed=3"},
        {"--vars 4 --mean 2=100 --sd 4=15 --alternative less --procedures --seed -9",
         "vars=4&mean=2=100&sd=4=15&alternative=less&procedures=1&seed=-9"},
        {"--one-tailed -n 40 --alpha 0.01 --sims 500 --seed 2147483647",
         "one-tailed=1&n=40&alpha=0.01&sims=500&seed=2147483647"},
        {"--vars 3 --sweep n=10:30:10 --target 0.8 --seed 5", "vars=3&sweep=n%3D10:30:10&target=0.8&seed=5"},
    };
    for (const Both& c : cases) {
        const OptionsRead a = ReadCommandLine(Words(c.command_line));
        const OptionsRead b = ReadQuery(c.link, OptionSource::Link);
        // Both results are checked before they are dereferenced below; on a refusal the message
        // explains which reader failed.
        ASSERT_TRUE(a.options) << c.command_line << ": " << a.error;
        ASSERT_TRUE(b.options) << c.link << ": " << b.error;
        const StudyOptions &x = *a.options, &y = *b.options;
        EXPECT_EQ(x.vars, y.vars) << c.link;
        EXPECT_EQ(x.scope, y.scope) << c.link;
        EXPECT_EQ(x.tail, y.tail) << c.link;
        EXPECT_EQ(x.procedures, y.procedures) << c.link;
        EXPECT_EQ(x.sweep_sizes, y.sweep_sizes) << c.link;
        EXPECT_EQ(x.target_value, y.target_value) << c.link;
        // The numbers are compared as the texts that were typed, not as parsed values.
        EXPECT_EQ(x.texts.n, y.texts.n) << c.link;
        EXPECT_EQ(x.texts.alpha, y.texts.alpha) << c.link;
        EXPECT_EQ(x.texts.sims, y.texts.sims) << c.link;
        EXPECT_EQ(x.texts.seed, y.texts.seed) << c.link;
        // The loops cover all slots, also those of variables the study does not use, so a value
        // stored in a wrong place is noticed.
        for (int k = 0; k < kMaxVars; ++k) {
            EXPECT_EQ(x.texts.mean[k], y.texts.mean[k]) << c.link;
            EXPECT_EQ(x.texts.sd[k], y.texts.sd[k]) << c.link;
        }
        for (int k = 0; k < kNumPairs; ++k) EXPECT_EQ(x.texts.corr[k], y.texts.corr[k]) << c.link;
    }
}

TEST(StudyOptions, ValuesLandWhereTheyBelong) {
    const OptionsRead r =
        ReadQuery("?vars=4&rho=0.2&corr=2-4%3D-0.3&mean=3=5&sd=1=2&n=50&procedures=1&seed=12", OptionSource::Link);
    ASSERT_TRUE(r.options) << r.error;
    const StudyOptions& o = *r.options;
    EXPECT_EQ(o.vars, 4);
    // rho fills the pairs and corr then replaces the one it names, so 2-4 holds -0.3 while 1-2
    // keeps 0.2. PairIndex takes variables counted from 1.
    EXPECT_EQ(o.texts.corr[PairIndex(2, 4)], "-0.3");
    EXPECT_EQ(o.texts.corr[PairIndex(1, 2)], "0.2");
    // Variable 3 of the link is slot 2 here, since the arrays count from 0. Variables that are not
    // named keep the default text.
    EXPECT_EQ(o.texts.mean[2], "5");
    EXPECT_EQ(o.texts.mean[0], study_defaults::kMean);
    EXPECT_EQ(o.texts.sd[0], "2");
    EXPECT_EQ(o.texts.n, "50");
    EXPECT_TRUE(o.procedures);
    EXPECT_EQ(o.texts.seed, "12");
    EXPECT_FALSE(o.random_seed);
    // Without a seed: the command line draws one, a link leaves the field empty.
    const OptionsRead drawn = ReadCommandLine({"--vars", "2"});
    ASSERT_TRUE(drawn.options);
    // The drawn seed is also written to the seed text, so the study shows which one it used.
    EXPECT_TRUE(drawn.options->random_seed);
    EXPECT_FALSE(drawn.options->texts.seed.empty());
    const OptionsRead empty = ReadQuery("vars=2", OptionSource::Link);
    ASSERT_TRUE(empty.options);
    EXPECT_TRUE(empty.options->texts.seed.empty());
}

// Every refusal, by both readers: the message names the option as its source
// spells it, and `option` names it for the front end.
TEST(StudyOptions, RefusalsAreTheSameInBoth) {
    // The two expected messages are beginnings, not whole texts: the sweep row gives only
    // "--sweep: " and leaves the rest open. The option is spelled without dashes for both sources.
    // The seed range is symmetric, so -2147483648 is refused although it fits in 32 bits.
    const struct {
        const char* command_line;
        const char* link;
        const char* command_line_says;
        const char* link_says;
        const char* option;
    } cases[] = {
        {"--vars 9", "vars=9", "--vars must be a whole number from 2 to 7", "vars must be a whole number from 2 to 7",
         "vars"},
        {"--scope sideways", "scope=sideways", "--scope must be all, one or twenty", "scope must be all, one or twenty",
         "scope"},
        {"--alternative up", "alternative=up", "--alternative must be two-sided, greater or less: up",
         "alternative must be two-sided, greater or less: up", "alternative"},
        {"--corr 2-1=0.5", "corr=2-1=0.5", "--corr takes I-J=VALUE with 1 <= I < J <= 7: 2-1=0.5",
         "corr takes I-J=VALUE with 1 <= I < J <= 7: 2-1=0.5", "corr"},
        {"--vars 2 --corr 1-5=0.3", "vars=2&corr=1-5=0.3",
         "--corr 1-5=0.3 names variable 5, but there are 2 variables (--vars)",
         "corr 1-5=0.3 names variable 5, but there are 2 variables (vars)", "corr"},
        {"--vars 3 --mean 6=1", "vars=3&mean=6=1", "--mean 6=1 names variable 6, but there are 3 variables (--vars)",
         "mean 6=1 names variable 6, but there are 3 variables (vars)", "mean"},
        {"--seed 2147483648", "seed=2147483648", "You must enter an appropriate INTEGER value between -2147483647 and 2147483647",
         "You must enter an appropriate INTEGER value between -2147483647 and 2147483647", "seed"},
        {"--seed -2147483648", "seed=-2147483648",
         "You must enter an appropriate INTEGER value between -2147483647 and 2147483647",
         "You must enter an appropriate INTEGER value between -2147483647 and 2147483647", "seed"},
        {"--seed 1.9", "seed=1.9", "You must enter an appropriate INTEGER value between -2147483647 and 2147483647",
         "You must enter an appropriate INTEGER value between -2147483647 and 2147483647", "seed"},
        {"--frobnicate", "frobnicate=1", "Unknown option 'frobnicate'.", "Unknown option 'frobnicate'.", "frobnicate"},
        {"--target 1.5 --sweep n=10,20", "target=1.5&sweep=n=10,20", "--target must be a power above 0 and at most 1, e.g. 0.8",
         "target must be a power above 0 and at most 1, e.g. 0.8", "target"},
        {"--sweep n=30:10:5", "sweep=n=30:10:5", "--sweep: ", "sweep: ", "sweep"},
        {"--one-tailed --alternative less", "one-tailed=1&alternative=less",
         "--one-tailed means --alternative greater, not less", "one-tailed means alternative greater, not less",
         "one-tailed"},
    };
    for (const auto& c : cases) {
        const OptionsRead a = ReadCommandLine(Words(c.command_line));
        const OptionsRead b = ReadQuery(c.link, OptionSource::Link);
        EXPECT_FALSE(a.options) << c.command_line;
        EXPECT_FALSE(b.options) << c.link;
        // rfind with position 0 can match only at the start, so a result of 0 means that the error
        // begins with the expected text.
        EXPECT_EQ(a.error.rfind(c.command_line_says, 0), 0u) << c.command_line << ": " << a.error;
        EXPECT_EQ(b.error.rfind(c.link_says, 0), 0u) << c.link << ": " << b.error;
        EXPECT_EQ(a.option, c.option) << c.command_line;
        EXPECT_EQ(b.option, c.option) << c.link;
    }
}

TEST(StudyOptions, TheReportsOptionsBelongToTheCommandLine) {
    // The keys come with and without a value; both forms must be refused as unknown, not as a flag
    // with a bad value.
    for (const char* key : {"format=json", "details", "histogram=1-2", "bins=20", "help", "version"}) {
        const OptionsRead r = ReadQuery(key, OptionSource::Link);
        EXPECT_FALSE(r.ok()) << key;
        EXPECT_EQ(r.error.rfind("Unknown option '", 0), 0u) << key << ": " << r.error;
    }
    // The window's automatic seed comes from the page's fields only.
    EXPECT_FALSE(ReadQuery("auto_seed=1", OptionSource::Link).ok());
    const OptionsRead fields = ReadQuery("auto_seed=1", OptionSource::Fields);
    ASSERT_TRUE(fields.options) << fields.error;
    EXPECT_TRUE(fields.options->auto_seed);
}

// A command line flag stands without a value, but a link always writes key=value. That is why 0 is
// accepted as off and anything other than 1 or 0, such as yes, is an error and not a guess.
TEST(StudyOptions, ALinkFlagTakesOneOrZero) {
    EXPECT_TRUE(ReadQuery("procedures=1", OptionSource::Link).options->procedures);
    EXPECT_FALSE(ReadQuery("procedures=0", OptionSource::Link).options->procedures);
    const OptionsRead bad = ReadQuery("procedures=yes", OptionSource::Link);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error, "procedures takes 1 or 0: yes");
}

// Keys listed in the third argument are returned as text in extra and are not judged by the
// study's rules, while vars and seed in the same link are still read as options.
TEST(StudyOptions, ExtraKeysAreHandedBack) {
    const OptionsRead r = ReadQuery("vars=2&run=1&workers=4&seed=3", OptionSource::Link, {"run", "workers"});
    ASSERT_TRUE(r.options) << r.error;
    ASSERT_EQ(r.extra.size(), 2u);
    EXPECT_EQ(r.extra[0], (std::pair<std::string, std::string>{"run", "1"}));
    EXPECT_EQ(r.extra[1], (std::pair<std::string, std::string>{"workers", "4"}));
    // Without that list the same key is unknown and the whole link is refused.
    EXPECT_FALSE(ReadQuery("vars=2&run=1", OptionSource::Link).ok());
}

// The page's fields are the window's: the seed is rewritten by the
// validation (1.9 runs as 1), and the sweep's messages are the window's.
TEST(StudyOptions, FieldsKeepTheWindowsRules) {
    // A link or a command line refuses 1.9 as a seed. Here the reader accepts it and keeps the
    // text as typed, leaving the rewriting to the later validation.
    const OptionsRead seed = ReadQuery("seed=1.9", OptionSource::Fields);
    ASSERT_TRUE(seed.options) << seed.error;
    EXPECT_EQ(seed.options->texts.seed, "1.9");
    const OptionsRead target = ReadQuery("sweep=n=10,20&target=2", OptionSource::Fields);
    EXPECT_EQ(target.error, "You must enter a target power above 0 and at most 1 (e.g. 0.8)");
    // Besides the message, field names the input that the error belongs to; this is set for the
    // sweep sizes below as well.
    EXPECT_EQ(target.field, "txt_target");
    const OptionsRead sizes = ReadQuery("sweep=n=30:10:5", OptionSource::Fields);
    EXPECT_FALSE(sizes.ok());
    EXPECT_EQ(sizes.field, "txt_sweep");
}

TEST(StudyOptions, CommandLineSyntax) {
    // --name=value, -n VALUE, -nVALUE and "--" before arguments.
    const OptionsRead r = ReadCommandLine({"--vars=4", "-n", "30", "--rho", "-0.1"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->vars, 4);
    EXPECT_EQ(r.options->texts.n, "30");
    // Slot 0 is pair 1-2, the first one that rho fills.
    EXPECT_EQ(r.options->texts.corr[0], "-0.1");
    EXPECT_EQ(ReadCommandLine({"-n40"}).options->texts.n, "40");
    EXPECT_EQ(ReadCommandLine({"--n", "41"}).options->texts.n, "41");
    // An option that needs a value reports its absence, and a flag reports a value it cannot take;
    // both name the option with its dashes.
    EXPECT_EQ(ReadCommandLine({"--sims"}).error, "Missing value after '--sims'.");
    EXPECT_EQ(ReadCommandLine({"--details=1"}).error, "Unexpected value after '--details'.");
    // Unknown options are gathered into one message instead of stopping at the first.
    EXPECT_EQ(ReadCommandLine({"--a", "--b"}).error, "Unknown options: a, b.");
    EXPECT_EQ(ReadCommandLine({"stray"}).error, "unexpected argument: stray");
    // After "--" even a known option name counts as a plain argument, and plain arguments are
    // refused.
    EXPECT_EQ(ReadCommandLine({"--", "--vars"}).error, "unexpected argument: --vars");
    EXPECT_EQ(ReadCommandLine({"-h"}).print, OptionsRead::Print::Help);
    EXPECT_EQ(ReadCommandLine({"-?"}).error, "Unknown option '?'.");
    // A request for help wins over the invalid 9 before it, so help is printed and not an error.
    EXPECT_EQ(ReadCommandLine({"--vars", "9", "--help-all"}).print, OptionsRead::Print::Help);
    EXPECT_EQ(ReadCommandLine({"--version"}).print, OptionsRead::Print::Version);
}

}  // namespace
}  // namespace rhox
