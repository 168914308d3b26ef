/*
 * Turns a command line or a query string into a StudyOptions by way of one shared table, kOptions.
 * ReadCommandLine and ReadQuery split their input into a list of Given, and ReadStudy checks that
 * list through a Reader and fills the options for both. A refusal travels back as an OptionsRead
 * built by Fail. Sample size, alpha, means and the like are carried as texts until ValidateStudy
 * passes them on with the simulation state, so it belongs after a successful read. CommandLineHelp
 * prints from the same table, which keeps the help in step with what is accepted.
 */
#include "study/options.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "state/number_text.h"
#include "state/pair_index.h"
#include "state/sweep_sizes.h"

namespace rhox {

namespace {

// Splitting the input only asks whether an option is a Flag, so Value and Repeated are parsed
// alike. They differ in how ReadStudy fetches them: the last value of a Value, the whole list of a
// Repeated.
enum class Kind { Value, Repeated, Flag };

struct OptionDef {
    const char* name;
    char short_name;          // 0 for none
    Kind kind;
    bool command_line_only;   // a report's option: nothing for a link or the page
    const char* value_name;   // in --help
    const char* description;  // in --help
};

// Every option, in --help's order.
constexpr OptionDef kOptions[] = {
    {"help", 'h', Kind::Flag, true, nullptr, "Displays help on commandline options."},
    {"help-all", 0, Kind::Flag, true, nullptr, "Displays help including Qt specific options."},
    {"version", 'v', Kind::Flag, true, nullptr, "Displays version information."},
    {"vars", 0, Kind::Value, false, "P", "Number of variables, 2..7 (default 3)."},
    {"scope", 0, Kind::Value, false, "SCOPE",
     "Correlations tested: all, one (only those with variable 1) or twenty (20 pairs of 7 variables; forces --vars "
     "7). Default one."},
    {"n", 'n', Kind::Value, false, "N", "Sample size, vars+1..2000 (default 28)."},
    {"alpha", 0, Kind::Value, false, "ALPHA", "Per-test level of significance, 0.0001..0.9999 (default 0.05)."},
    {"sims", 0, Kind::Value, false, "SIMS",
     "Number of Monte Carlo simulations, 1..1000000 (default 10000). With 1, each pair's r and p are printed."},
    {"seed", 0, Kind::Value, false, "SEED",
     "Integer seed from -2147483647 to 2147483647; the same seed reproduces the run to the bit, and the seeds k "
     "and -k draw the same samples. Empty or absent: a clock-seeded random seed below 10000000, printed."},
    {"rho", 0, Kind::Value, false, "RHO",
     "Population correlation of every pair (default 0; the window's presets are 0, 0.2 and 0.5)."},
    {"corr", 0, Kind::Repeated, false, "I-J=VALUE",
     "Population correlation of one pair, e.g. --corr 1-3=0.4 (repeatable; overrides --rho)."},
    {"mean", 0, Kind::Repeated, false, "K=VALUE",
     "Population mean of variable K, e.g. --mean 2=100 (repeatable; default 0)."},
    {"sd", 0, Kind::Repeated, false, "K=VALUE",
     "Population SD of variable K, e.g. --sd 2=15 (repeatable; default 1)."},
    {"alternative", 0, Kind::Value, false, "ALTERNATIVE",
     "The alternative hypothesis, as R's cor.test names it: two-sided (rho != 0, the default), greater (rho > 0) "
     "or less (rho < 0). A one-tailed p is half the two-tailed p when r lies on the side of the alternative and 1 "
     "minus that half otherwise (0.5 at r = 0), so that a test of a null pair rejects in alpha of the samples "
     "whatever the tail."},
    {"one-tailed", 0, Kind::Flag, false, nullptr, "The same as --alternative greater."},
    {"format", 0, Kind::Value, true, "FORMAT", "Output format: text, csv or json (default text)."},
    {"details", 0, Kind::Flag, true, nullptr,
     "Add the standard error and 95% Wilson interval of every proportion and the exact rejection probabilities "
     "to the text and CSV (JSON always has them)."},
    {"procedures", 0, Kind::Flag, false, nullptr,
     "Also decide every sample under the multiple-testing procedures none, bonferroni, sidak, holm, hochberg and "
     "bh (Benjamini-Hochberg) and report, per procedure, the rejections per pair, the family-wise counts, the "
     "samples with a true null (rho = 0) rejected, the false discovery rate, the samples with every non-null pair "
     "rejected and the average power (null, and all_effects 0, when every tested pair has rho 0)."},
    {"histogram", 0, Kind::Value, true, "I-J",
     "Print the histogram of the sample r of pair I-J over the run instead of the results: as CSV "
     "(bin_lo,bin_hi,count), or as JSON with --format json."},
    {"bins", 0, Kind::Value, true, "BINS",
     "Number of histogram bins over [-1, 1], a divisor of 2000 (default 40)."},
    {"sweep", 0, Kind::Value, false, "n=RANGE",
     "Run the study at each of several sample sizes: n=FROM:TO:STEP (e.g. n=20:200:20) or a list n=N1,N2,... (at "
     "most 200 sizes, each within the limits of --n). Each point is the run --n would make with the same seed. "
     "Points run side by side on the machine's cores."},
    {"target", 0, Kind::Value, false, "POWER",
     "With --sweep: report the smallest n whose rate of samples with all effects found (and with at least one "
     "found) reaches this power, at alpha and at Bonferroni, e.g. 0.8."},
    // The page's fields only: the window's automatic seed.
    {"auto_seed", 0, Kind::Flag, false, nullptr, nullptr},
};

// The line breaks are part of the text, because the wrapping in CommandLineHelp is applied to the
// option descriptions and not to this paragraph.
constexpr const char* kDescription =
    "Monte Carlo study of the Type I error (or power) of Pearson correlation tests, with\n"
    "family-wise figures and the Bonferroni adjustment; the same engine as the RHOX window.\n"
    "Numbers are read and written with a decimal point. Ctrl-C, SIGTERM or SIGHUP stops a\n"
    "run and prints the results of the simulations completed (exit status 128 + the signal\n"
    "number: 130, 143 or 129). Invalid parameters print the window's message on standard\n"
    "error and exit with status 2, as do unknown or meaningless options.";

// An option that exists but does not belong to the source gives the same null as an unknown name,
// so a query with format=csv is told that the option is unknown. A null description marks an
// option for the page's fields alone, and also keeps it out of the help.
const OptionDef* FindOption(std::string_view name, OptionSource source) {
    for (const OptionDef& o : kOptions) {
        if (name != o.name) continue;
        if (o.command_line_only && source != OptionSource::CommandLine) return nullptr;
        if (o.description == nullptr && source != OptionSource::Fields) return nullptr;
        return &o;
    }
    return nullptr;
}

const OptionDef* FindShort(char c) {
    for (const OptionDef& o : kOptions)
        if (o.short_name == c) return &o;
    return nullptr;
}

// The options as given, in order: a name and, for options that take one, a value.
struct Given {
    // Points into the constant table kOptions, so it stays valid for the whole program and nobody
    // has to free it.
    const OptionDef* option;
    std::string value;
};

// Answers questions about the given options by name. It keeps duplicates in the order they were
// given, so that value can let the last one win and values can return them all. Names are compared
// as string_view, since comparing the char pointers would compare addresses.
class Reader {
public:
    Reader(std::vector<Given> given, OptionSource source) : given_(std::move(given)), source_(source) {}

    bool has(const char* name) const {
        return std::any_of(given_.begin(), given_.end(), [&](const Given& g) { return g.option->name == std::string_view(name); });
    }
    // The last value given, or `fallback`.
    std::string value(const char* name, const std::string& fallback = {}) const {
        for (auto it = given_.rbegin(); it != given_.rend(); ++it)
            if (it->option->name == std::string_view(name)) return it->value;
        return fallback;
    }
    std::vector<std::string> values(const char* name) const {
        std::vector<std::string> out;
        for (const Given& g : given_)
            if (g.option->name == std::string_view(name)) out.push_back(g.value);
        return out;
    }
    // The option as its source spells it.
    std::string spelled(const char* name) const {
        // Messages name the option the way the user wrote it: "--vars" on a command line, "vars"
        // in a query.
        return (source_ == OptionSource::CommandLine ? "--" : "") + std::string(name);
    }
    OptionSource source() const { return source_; }

private:
    std::vector<Given> given_;
    OptionSource source_;
};

// The field is the window's name for the entry at fault and stays empty where the caller has none
// to give. The options of the result keep their defaults.
OptionsRead Fail(std::string message, std::string option, std::string field = {}) {
    OptionsRead r;
    r.error = std::move(message);
    r.option = std::move(option);
    r.field = std::move(field);
    return r;
}

// "K=VALUE" with K a variable number 1..7: the variable's slot (0-based).
bool ParseVariableValue(const std::string& text, int& slot, std::string& value) {
    if (text.size() < 2 || text[0] < '1' || text[0] > '7' || text[1] != '=') return false;
    slot = text[0] - '1';
    value = text.substr(2);
    return true;
}

// "I-J=VALUE" with 1 <= I < J <= 7: the pair index.
bool ParsePairValue(const std::string& text, int& index, std::string& value) {
    if (text.size() < 4 || text[1] != '-' || text[3] != '=') return false;
    // The two limits and i < j together keep both numbers in range, so no separate digit test is
    // needed: a character below '1' fails the first, one above the highest variable fails the
    // second. "3-1=0.4" is refused, as the pair has to be written with the lower variable first.
    const int i = text[0] - '0', j = text[2] - '0';
    if (i < 1 || j > kMaxVars || i >= j) return false;
    index = PairIndex(i, j);
    value = text.substr(4);
    return true;
}

// A flag in a query: 1 (or nothing) sets it, 0 clears it.
std::optional<bool> FlagValue(const std::string& v) {
    if (v.empty() || v == "1") return true;
    if (v == "0") return false;
    return std::nullopt;
}

std::string TrimmedCopy(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

// The study from options already split and known to exist.
OptionsRead ReadStudy(const Reader& in) {
    const auto& name = [&](const char* n) { return in.spelled(n); };
    const bool fields = in.source() == OptionSource::Fields;
    StudyOptions o;

    // Flags: on a command line present or not; elsewhere 1 or 0.
    for (const char* flag : {"one-tailed", "details", "procedures", "auto_seed"}) {
        if (in.source() == OptionSource::CommandLine || !in.has(flag)) continue;
        if (!FlagValue(in.value(flag))) return Fail(name(flag) + " takes 1 or 0: " + in.value(flag), flag);
    }
    const auto flag = [&](const char* f) {
        if (!in.has(f)) return false;
        return in.source() == OptionSource::CommandLine || *FlagValue(in.value(f));
    };

    // Defaults go through the same parsing as given values, so there is one path for both. A given
    // number of variables is checked even when the twenty pairs are about to override it.
    const std::string vars = in.value("vars", std::to_string(study_defaults::kVars));
    const auto v = ReadInt(vars);
    if (!v || *v < 2 || *v > kMaxVars) return Fail(name("vars") + " must be a whole number from 2 to 7", "vars");
    o.vars = *v;
    const std::string scope = in.value("scope", "one");
    if (scope == "all") o.scope = Scope::All;
    else if (scope == "one") o.scope = Scope::One;
    else if (scope == "twenty") {
        o.scope = Scope::Twenty;
        // Replaces whatever number was given, so "--vars 3 --scope twenty" studies 7 variables.
        // The later checks use this value.
        o.vars = kMaxVars;
    } else {
        return Fail(name("scope") + " must be all, one or twenty", "scope");
    }
    const std::string format = in.value("format", "text");
    if (format == "text") o.format = ReportFormat::Text;
    else if (format == "csv") o.format = ReportFormat::Csv;
    else if (format == "json") o.format = ReportFormat::Json;
    else return Fail(name("format") + " must be text, csv or json", "format");
    const std::string alternative = in.value("alternative", TailName(study_defaults::kTail));
    const auto tail = TailFromName(alternative);
    if (!tail) return Fail(name("alternative") + " must be two-sided, greater or less: " + alternative, "alternative");
    o.tail = *tail;
    if (flag("one-tailed")) {
        // The flag may stand beside an explicit "greater" but not beside another alternative. An
        // explicit two-sided is refused too, while the default two-sided is simply replaced, which
        // is why the test asks whether the option was given.
        if (in.has("alternative") && o.tail != Tail::Greater)
            return Fail(name("one-tailed") + " means " + name("alternative") + " greater, not " + alternative,
                        "one-tailed");
        o.tail = Tail::Greater;
    }
    o.details = flag("details");
    o.procedures = flag("procedures");
    o.auto_seed = flag("auto_seed");
    if (in.has("histogram")) {
        const std::string pair = in.value("histogram");
        int index;
        std::string rest;
        // ParsePairValue expects a "=VALUE" part, so an "=" is added to borrow its checks. The
        // length test then refuses anything after the pair: "1-3" passes, while "1-3=0.4" would
        // parse but has 7 characters.
        if (!ParsePairValue(pair + "=", index, rest) || pair.size() != 3)
            return Fail(name("histogram") + " takes a pair I-J with 1 <= I < J <= 7: " + pair, "histogram");
        // The histogram is the whole output: nothing to add to it.
        for (const char* other : {"details", "procedures"})
            if (in.has(other))
                return Fail(name("histogram") + " prints the histogram alone; leave out " + name(other), other);
        o.histogram_pair = pair;
    }
    // The range test comes first so that the remainder is never taken by 0. 40 divides 2000 into
    // whole fine bins of 50 each; 30 leaves a remainder of 20 and is refused.
    const auto bins = ReadInt(in.value("bins", std::to_string(study_defaults::kHistogramBins)));
    // The histogram of a very long run keeps 2000 fine bins; coarser bins
    // must be made of whole fine bins.
    if (!bins || *bins < 1 || 2000 % *bins != 0)
        return Fail(name("bins") + " must be a whole number that divides 2000 (e.g. 20, 40, 50, 100, 200)", "bins");
    o.histogram_bins = *bins;

    // A sweep's target power, and its sample sizes. The page's fields have
    // the window's messages, by the field.
    if (in.has("target") && !(fields && in.value("target").empty())) {
        o.target = in.value("target");
        const auto t = ReadReal(o.target);
        if (!t || !(*t > 0.0 && *t <= 1.0))
            return fields ? Fail("You must enter a target power above 0 and at most 1 (e.g. 0.8)", "target",
                                 "txt_target")
                          : Fail(name("target") + " must be a power above 0 and at most 1, e.g. 0.8", "target");
        // Checked after the number, so a target that is both unreadable and without a sweep gets
        // the message about the number.
        if (!in.has("sweep")) return Fail(name("target") + " goes with " + name("sweep"), "target");
        o.target_value = *t;
    }
    if (in.has("sweep")) {
        // The page's fields may carry a sample size along with a sweep; it is then ignored,
        // because the first sweep size takes its place further down. Elsewhere giving both is a
        // contradiction and is refused.
        if (in.has("n") && !fields) return Fail(name("sweep") + " gives the sample sizes; leave out " + name("n"), "n");
        if (in.has("histogram")) return Fail(name("histogram") + " is for a single run, not for " + name("sweep"), "histogram");
        o.sweep = in.value("sweep");
        // The limits of the sizes depend on the number of variables, so this has to follow the
        // scope, which may have raised it to 7.
        const SweepSizes sizes = ParseSweepSizes(o.sweep, o.vars);
        if (!sizes.ok())
            return fields ? Fail(sizes.error, "sweep", "txt_sweep") : Fail(name("sweep") + ": " + sizes.error, "sweep");
        o.sweep_sizes = sizes.sizes;
    }

    // A reference into o, so filling t fills the options that are returned. It must not be used
    // after o is moved at the end.
    FieldTexts& t = o.texts;
    for (int k = 0; k < kMaxVars; ++k) {
        t.mean[k] = study_defaults::kMean;
        t.sd[k] = study_defaults::kSd;
    }
    const std::string rho = in.value("rho", study_defaults::kRho);
    // Every pair gets the common value first, and the loop over the repeated options then
    // overwrites single pairs. In the other order --corr would have no effect.
    for (auto& c : t.corr) c = rho;
    // Repeatable "WHERE=VALUE" options: each names a variable or a pair. A
    // variable beyond the variables in use would be set and never used:
    // refused.
    struct Repeated {
        const char* option;
        bool pair;
        std::string* targets;
        const char* usage;
    };
    for (const Repeated& r : {Repeated{"mean", false, t.mean, "K=VALUE with K from 1 to 7"},
                              Repeated{"sd", false, t.sd, "K=VALUE with K from 1 to 7"},
                              Repeated{"corr", true, t.corr, "I-J=VALUE with 1 <= I < J <= 7"}}) {
        for (const std::string& given : in.values(r.option)) {
            int slot;
            std::string value;
            if (!(r.pair ? ParsePairValue(given, slot, value) : ParseVariableValue(given, slot, value)))
                return Fail(name(r.option) + " takes " + r.usage + ": " + given, r.option);
            // The higher variable of a pair decides, as the lower one is then in range too. With 3
            // variables "--corr 2-4=0.1" is refused because of variable 4; for "--mean 4=10" the
            // slot 3 gives back the number 4.
            const int highest = r.pair ? kPairs[slot].hi : slot + 1;
            if (highest > o.vars)
                return Fail(name(r.option) + " " + given + " names variable " + std::to_string(highest) +
                                ", but there are " + std::to_string(o.vars) + " variables (" + name("vars") + ")",
                            r.option);
            // When a target is named twice the later value wins. The text is stored as given,
            // without reading it as a number.
            r.targets[slot] = value;
        }
    }
    // A sweep runs from the study with its first sample size.
    t.n = o.sweep_sizes.empty() ? in.value("n", study_defaults::kN) : IntText(o.sweep_sizes.front());
    t.alpha = in.value("alpha", study_defaults::kAlpha);
    t.sims = in.value("sims", study_defaults::kSims);
    // The page's seed is kept exactly as typed and is not checked here. From other sources it is
    // trimmed first, so a seed of blanks counts as an empty one, and text that is not an exact
    // seed is refused at once.
    t.seed = in.source() == OptionSource::Fields ? in.value("seed") : TrimmedCopy(in.value("seed"));
    if (in.source() != OptionSource::Fields && !t.seed.empty() && !ReadExactSeed(t.seed))
        return Fail(SeedMessage(), "seed", "txt_seed");
    // Only a command line gets a seed drawn for it here. A query without a seed leaves the text
    // empty for the caller to deal with.
    if (in.source() == OptionSource::CommandLine && t.seed.empty()) {
        // Clock-seeded, independent of the simulation generator.
        std::mt19937 gen(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         std::random_device{}());
        t.seed = IntText(std::uniform_int_distribution<int>(0, 9999999)(gen));
        o.random_seed = true;
    }
    OptionsRead r;
    r.options = std::move(o);
    return r;
}

// The -1 for other characters is what Unescape tests for to leave a stray '%' alone.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query component: '+' is a space and %XY a byte; a '%' not followed by
// two hex digits stays as it is.
std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < s.size() + 0 && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
        } else out += s[i];
    }
    return out;
}

}  // namespace

// Unknown names and stray arguments are collected while splitting and judged only at the end, but
// a missing or unexpected value returns at once. After that the order is unknown options, help,
// version, stray arguments, and last the study itself. So "--help --vars 99" still prints the
// help, while an unknown option beside --help is reported.
OptionsRead ReadCommandLine(const std::vector<std::string>& args) {
    std::vector<Given> given;
    std::vector<std::string> unknown;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Everything after a bare "--" is positional, even when it starts with a dash. A single
        // "-" is positional as well, by the length test below.
        if (a == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (a.size() < 2 || a[0] != '-') {
            positional.push_back(a);
            continue;
        }
        // --name, --name=value, -x, -xVALUE, -x VALUE
        const bool isLong = a[1] == '-';
        std::string optName;
        std::optional<std::string> inlineValue;
        const OptionDef* known = nullptr;
        if (isLong) {
            const std::string body = a.substr(2);
            const size_t eq = body.find('=');
            // The split is at the first '=', so "--corr=1-3=0.4" gives the name corr and the value
            // "1-3=0.4". Without an '=' the whole body is the name.
            optName = body.substr(0, eq);
            if (eq != std::string::npos) inlineValue = body.substr(eq + 1);
            known = FindOption(optName, OptionSource::CommandLine);
        } else {
            optName = a.substr(1, 1);
            known = FindShort(a[1]);
            if (a.size() > 2) {
                // An option that takes a value uses the rest of the word, so "-n28" is n with 28.
                // Otherwise, also when the first letter is unknown, each letter is looked up as a
                // flag of its own, as in "-hv".
                if (known && known->kind != Kind::Flag) inlineValue = a.substr(2);
                else {
                    // Several one-letter flags together: every one must exist.
                    for (size_t k = 1; k < a.size(); ++k) {
                        const OptionDef* s = FindShort(a[k]);
                        if (!s) unknown.push_back(std::string(1, a[k]));
                        else if (s->kind != Kind::Flag)
                            return Fail("Missing value after '-" + std::string(1, a[k]) + "'.", s->name);
                        else given.push_back({s, {}});
                    }
                    // The letters have been stored one by one, so the code below must not add the
                    // first one again.
                    continue;
                }
            }
        }
        if (!known) {
            // The value of an unknown option is not skipped, since it cannot be known whether it
            // takes one. It is then read as the next argument, and does no harm to the message
            // because unknown options are reported before stray arguments.
            unknown.push_back(optName);
            continue;
        }
        if (known->kind == Kind::Flag) {
            if (inlineValue) return Fail("Unexpected value after '" + a.substr(0, a.find('=')) + "'.", known->name);
            given.push_back({known, {}});
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) return Fail("Missing value after '" + a + "'.", known->name);
            // The next argument is taken whatever it looks like, which is what lets "--seed -5"
            // give a negative number. The increment keeps the loop from reading it again as an
            // option.
            inlineValue = args[++i];
        }
        given.push_back({known, *inlineValue});
    }
    if (unknown.size() == 1) return Fail("Unknown option '" + unknown.front() + "'.", unknown.front());
    if (unknown.size() > 1) {
        std::string list;
        for (const std::string& u : unknown) list += (list.empty() ? "" : ", ") + u;
        return Fail("Unknown options: " + list + ".", unknown.front());
    }
    const Reader in(std::move(given), OptionSource::CommandLine);
    if (in.has("help") || in.has("help-all")) {
        OptionsRead r;
        r.print = OptionsRead::Print::Help;
        return r;
    }
    if (in.has("version")) {
        OptionsRead r;
        r.print = OptionsRead::Print::Version;
        return r;
    }
    if (!positional.empty()) return Fail("unexpected argument: " + positional.front(), {});
    return ReadStudy(in);
}

// The query is cut at '&' and '=' before anything is unescaped, so a value can hold either
// character in its %XY form. A repeated key is kept, and ReadStudy treats it as it does on a
// command line.
OptionsRead ReadQuery(std::string_view query, OptionSource source, const std::vector<std::string>& extra_keys) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    std::vector<Given> given;
    std::vector<std::pair<std::string, std::string>> extra;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string key = Unescape(item.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? std::string{} : Unescape(item.substr(eq + 1));
        // The caller's own keys are matched before the options, so one of them hides an option of
        // the same name. They go back unread, in order and with duplicates.
        if (std::find(extra_keys.begin(), extra_keys.end(), key) != extra_keys.end()) {
            extra.emplace_back(key, value);
            continue;
        }
        const OptionDef* known = FindOption(key, source);
        if (!known) return Fail("Unknown option '" + key + "'.", key);
        given.push_back({known, value});
    }
    OptionsRead r = ReadStudy(Reader(std::move(given), source));
    // Set after the study is read, so the extra keys are returned even when ReadStudy refused the
    // study. An unknown key returns earlier and without them.
    r.extra = std::move(extra);
    return r;
}

// The counts, the tail and the seed mode are put into the state before ValidateParameters receives
// it together with the texts. The run's seed is recorded only when the check passed. The state has
// already been changed when a study is refused.
ValidationResult ValidateStudy(SimulationState& s, StudyOptions& o, const NumberFormat& format) {
    s.num_vars = o.vars;
    s.num_tests = NumTests(o.scope, o.vars);
    SetTail(s, o.tail);
    s.auto_seed = o.auto_seed;
    s.run_ok = true;
    ValidationResult result = ValidateParameters(s, o.texts, format);
    if (result.ok) RecordRunSeed(s);
    return result;
}

// Two passes: the first builds the name column and finds its width, the second wraps the
// descriptions, which cannot start before the widest name is known.
std::string CommandLineHelp(std::string_view program) {
    // Names in a column, descriptions wrapped beside them, in the layout
    // rhox-batch --help has always had.
    std::vector<std::pair<std::string, const char*>> rows;
    size_t width = 0;
    for (const OptionDef& o : kOptions) {
        if (!o.description) continue;
        std::string names = o.short_name ? std::string("-") + o.short_name + ", " : "";
        // An option whose full name is its single letter, such as n, is listed once: "-n, " loses
        // its last two characters and becomes "-n".
        if (o.name != std::string_view(std::string(1, o.short_name))) names += std::string("--") + o.name;
        else names.resize(names.size() - 2);
        if (o.value_name) names += std::string(" <") + o.value_name + ">";
        width = std::max(width, names.size());
        rows.emplace_back(names, o.description);
    }
    std::string out = "Usage: " + std::string(program) + " [options]\n" + kDescription + "\n\nOptions:\n";
    // Names padded to the widest and a space; descriptions broken at the
    // last space before the 79th column (the first letter of a continued
    // line is not counted, so a continued line may be one letter longer).
    const std::string indent = "  ";
    const size_t nameWidth = width + 1;
    // What remains of 79 columns for a description. The widest name is "--alternative
    // <ALTERNATIVE>" with 27 characters, so the name column is 28 wide and 79 - (2 + 28 + 1)
    // leaves 48.
    const int max = static_cast<int>(79 - (indent.size() + nameWidth + 1));
    for (const auto& [names, description] : rows) {
        const std::string_view d = description;
        const int len = static_cast<int>(d.size());
        bool first = true;
        // x counts the characters of the current line, lineStart is where it begins in the
        // description, and lastBreakable is its latest space, or -1 when it has none yet.
        int lineStart = 0, lastBreakable = -1, x = 0;
        for (int i = 0; i < len; ++i) {
            ++x;
            if (d[i] == ' ') lastBreakable = i;
            int breakAt = -1, nextLineStart = -1;
            // A line that has grown too long ends before its last space, and the space itself is
            // dropped. The other branch cuts a word that fills the width without a space, or
            // writes out the rest when the end is reached.
            if (x > max && lastBreakable != -1) {
                breakAt = lastBreakable;
                nextLineStart = lastBreakable + 1;
            } else if ((x > max - 1 && lastBreakable == -1) || i == len - 1) {
                breakAt = i + 1;
                nextLineStart = breakAt;
            }
            if (breakAt == -1) continue;
            // Only the first line of a description carries the name; continued lines get blanks of
            // the same width so that the text stays aligned.
            std::string name = first ? names : std::string();
            name.resize(nameWidth, ' ');
            out += indent + name + ' ' + std::string(d.substr(lineStart, breakAt - lineStart)) + '\n';
            first = false;
            x = 0;
            lastBreakable = -1;
            lineStart = nextLineStart;
            if (lineStart < len && d[lineStart] == ' ') ++lineStart;
            // The scan goes back to the start of the new line, because the letters after the break
            // were already passed. The loop's own increment then steps over the first of them.
            i = lineStart;
        }
    }
    return out;
}

}  // namespace rhox
