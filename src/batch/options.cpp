/*
 * Turns the command-line arguments into an Options value, or into an error text and an empty
 * result. ParseOptions declares the options to a QCommandLineParser, answers help and version
 * first, and then checks the values one by one, stopping at the first refusal. The number of
 * variables and the scope are settled early because the sweep sizes and the variables named by
 * --mean, --sd and --corr are checked against them. Sample size, alpha, simulations, correlations,
 * means and SDs are handed on in FieldTexts as the text the user typed, without being read as
 * numbers here.
 */
#include "batch/options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <chrono>
#include <random>

#include "state/number_text.h"
#include "state/pair_index.h"
#include "state/sweep_sizes.h"

namespace rhox::batch {

namespace {

// "K=VALUE" with K a variable number 1..7.
bool ParseVariableValue(const QString& text, int& k, QString& value) {
    // Static, so the pattern is compiled once and not for each value. The value part may be empty
    // or hold anything, even another "=": "2=100" gives k 2 and value "100", while "8=1" and
    // "12=1" do not match. Whether the value is a number is not looked at here.
    static const QRegularExpression re(QStringLiteral("^([1-7])=(.*)$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    k = m.captured(1).toInt();
    value = m.captured(2);
    return true;
}

// "I-J=VALUE" with 1 <= I < J <= 7.
bool ParsePairValue(const QString& text, int& index, QString& value) {
    // Unlike the single-variable form, this one hands back an array index and not the numbers
    // typed.
    static const QRegularExpression re(QStringLiteral("^([1-7])-([1-7])=(.*)$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    const int i = m.captured(1).toInt(), j = m.captured(2).toInt();
    // Requiring I < J gives each pair one spelling: "1-3=0.4" is accepted, "3-1=0.4" and "2-2=1"
    // are refused, and PairIndex is called only with the smaller number first.
    if (i >= j) return false;
    // The index must follow the order of kPairs, because ParseOptions looks up kPairs[slot].hi
    // with it to find the pair's higher variable.
    index = PairIndex(i, j);
    value = m.captured(3);
    return true;
}

}  // namespace

// There are three outcomes. An empty result means refusal, with the reason in `error`; an Options
// with print_only set carries text to print and leaves the rest at its defaults; otherwise the
// Options describes a study. `error` is written only on refusal.
std::optional<Options> ParseOptions(const QStringList& args, QString& error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Monte Carlo study of the Type I error (or power) of Pearson correlation tests, with\n"
        "family-wise figures and the Bonferroni adjustment; the same engine as the RHOX window.\n"
        "Numbers are read and written with a decimal point. Ctrl-C, SIGTERM or SIGHUP stops a\n"
        "run and prints the results of the simulations completed (exit status 128 + the signal\n"
        "number: 130, 143 or 129). Invalid parameters print the window's message on standard\n"
        "error and exit with status 2, as do unknown or meaningless options."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // The last argument is the default that value() returns when the option is absent, so the
    // checks below run on defaults too. isSet() stays false for a default, which is how the
    // conflict checks tell a typed value from an assumed one.
    const QCommandLineOption vars(QStringLiteral("vars"), QStringLiteral("Number of variables, 2..7 (default 3)."),
                                  QStringLiteral("P"), QStringLiteral("3"));
    const QCommandLineOption scope(QStringLiteral("scope"),
                                   QStringLiteral("Correlations tested: all, one (only those with variable 1) or "
                                                  "twenty (20 pairs of 7 variables; forces --vars 7). Default one."),
                                   QStringLiteral("SCOPE"), QStringLiteral("one"));
    const QCommandLineOption n(QStringLiteral("n"), QStringLiteral("Sample size, vars+1..2000 (default 28)."),
                               QStringLiteral("N"), QStringLiteral("28"));
    const QCommandLineOption alpha(QStringLiteral("alpha"),
                                   QStringLiteral("Per-test level of significance, 0.0001..0.9999 (default 0.05)."),
                                   QStringLiteral("ALPHA"), QStringLiteral("0.05"));
    const QCommandLineOption sims(QStringLiteral("sims"),
                                  QStringLiteral("Number of Monte Carlo simulations, 1..1000000 (default 10000). "
                                                 "With 1, each pair's r and p are printed."),
                                  QStringLiteral("SIMS"), QStringLiteral("10000"));
    // No default is declared, so an absent --seed reads as an empty string, the same as an empty
    // one, and both lead to the random seed at the end.
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Integer seed from -2147483647 to 2147483647; the same seed "
                                                 "reproduces the run to the bit, and the seeds k and -k draw the same "
                                                 "samples. Empty or absent: a clock-seeded random seed below 10000000, "
                                                 "printed."),
                                  QStringLiteral("SEED"));
    const QCommandLineOption rho(QStringLiteral("rho"),
                                 QStringLiteral("Population correlation of every pair (default 0; the window's "
                                                "presets are 0, 0.2 and 0.5)."),
                                 QStringLiteral("RHO"), QStringLiteral("0"));
    const QCommandLineOption corr(QStringLiteral("corr"),
                                  QStringLiteral("Population correlation of one pair, e.g. --corr 1-3=0.4 "
                                                 "(repeatable; overrides --rho)."),
                                  QStringLiteral("I-J=VALUE"));
    const QCommandLineOption mean(QStringLiteral("mean"),
                                  QStringLiteral("Population mean of variable K, e.g. --mean 2=100 (repeatable; "
                                                 "default 0)."),
                                  QStringLiteral("K=VALUE"));
    const QCommandLineOption sd(QStringLiteral("sd"),
                                QStringLiteral("Population SD of variable K, e.g. --sd 2=15 (repeatable; default 1)."),
                                QStringLiteral("K=VALUE"));
    const QCommandLineOption alternative(
        QStringLiteral("alternative"),
        QStringLiteral("The alternative hypothesis, as R's cor.test names it: two-sided (rho != 0, the default), "
                       "greater (rho > 0) or less (rho < 0). A one-tailed p is half the two-tailed p when r lies "
                       "on the side of the alternative and 1 minus that half otherwise (0.5 at r = 0), so that "
                       "a test of a null pair rejects in alpha of the samples whatever the tail."),
        QStringLiteral("ALTERNATIVE"), QStringLiteral("two-sided"));
    // Without a value name this is a plain switch: only its presence is tested, and it is
    // reconciled with --alternative after that has been read.
    const QCommandLineOption oneTailed(QStringLiteral("one-tailed"),
                                       QStringLiteral("The same as --alternative greater."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Output format: text, csv or json (default text)."),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption details(QStringLiteral("details"),
                                     QStringLiteral("Add the standard error and 95% Wilson interval of every "
                                                    "proportion and the exact rejection probabilities to the text "
                                                    "and CSV (JSON always has them)."));
    const QCommandLineOption procedures(
        QStringLiteral("procedures"),
        QStringLiteral("Also decide every sample under the multiple-testing procedures none, bonferroni, sidak, "
                       "holm, hochberg and bh (Benjamini-Hochberg) and report, per procedure, the rejections per "
                       "pair, the family-wise counts, the samples with a true null (rho = 0) rejected, the false "
                       "discovery rate, the samples with every non-null pair rejected and the average power (null, and "
                       "all_effects 0, when every tested pair has rho 0)."));
    const QCommandLineOption histogram(QStringLiteral("histogram"),
                                       QStringLiteral("Print the histogram of the sample r of pair I-J over the run "
                                                      "instead of the results: as CSV (bin_lo,bin_hi,count), or as "
                                                      "JSON with --format json."),
                                       QStringLiteral("I-J"));
    const QCommandLineOption bins(QStringLiteral("bins"),
                                  QStringLiteral("Number of histogram bins over [-1, 1], a divisor of 2000 (default 40)."),
                                  QStringLiteral("BINS"), QStringLiteral("40"));
    const QCommandLineOption sweep(
        QStringLiteral("sweep"),
        QStringLiteral("Run the study at each of several sample sizes: n=FROM:TO:STEP (e.g. n=20:200:20) or a "
                       "list n=N1,N2,... (at most 200 sizes, each within the limits of --n). Each point is the "
                       "run --n would make with the same seed. Points run side by side on the machine's cores."),
        QStringLiteral("n=RANGE"));
    const QCommandLineOption target(
        QStringLiteral("target"),
        QStringLiteral("With --sweep: report the smallest n whose rate of samples with all effects found (and "
                       "with at least one found) reaches this power, at alpha and at Bonferroni, e.g. 0.8."),
        QStringLiteral("POWER"));
    // This must come before parse(): an option declared above but left out of this list would be
    // refused as unknown.
    parser.addOptions({vars, scope, n, alpha, sims, seed, rho, corr, mean, sd, alternative, oneTailed, format, details,
                       procedures, histogram, bins, sweep, target});
    // An unknown option or a missing value is a usage error like any other.
    if (!parser.parse(args)) {
        // parse() only reports failure, where process() would print the message and end the
        // process itself. That leaves the wording and the exit status to the caller.
        error = parser.errorText();
        return std::nullopt;
    }
    // Printed by the caller, which checks that the text was written.
    if (parser.isSet(help) || parser.optionNames().contains(QStringLiteral("help-all"))) {
        // addHelpOption() also registers --help-all but returns only the option for -h and --help,
        // hence the search by name. Returning here skips the value checks, so "--vars 99 --help"
        // still prints the help.
        Options o;
        o.print_only = parser.helpText();
        return o;
    }
    if (parser.isSet(version)) {
        Options o;
        // Name and version are read from QCoreApplication, so the caller has to set them before
        // this call.
        o.print_only = QCoreApplication::applicationName() + QLatin1Char(' ') +
                       QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return o;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    Options o;
    bool ok = false;
    // toInt() clears ok for text that is not a whole number, such as "3.5" or an empty value. The
    // upper limit also keeps later uses of o.vars within the kMaxVars entries of the mean and SD
    // arrays.
    o.vars = parser.value(vars).toInt(&ok);
    if (!ok || o.vars < 2 || o.vars > kMaxVars) {
        error = QStringLiteral("--vars must be a whole number from 2 to 7");
        return std::nullopt;
    }
    const QString sc = parser.value(scope);
    if (sc == QLatin1String("all")) o.scope = Scope::All;
    else if (sc == QLatin1String("one")) o.scope = Scope::One;
    else if (sc == QLatin1String("twenty")) {
        o.scope = Scope::Twenty;
        // Replaces whatever --vars said, so "--vars 3 --scope twenty" studies 7 variables. A
        // --vars outside 2 to 7 has already been refused above, even with this scope.
        o.vars = kMaxVars;
    } else {
        error = QStringLiteral("--scope must be all, one or twenty");
        return std::nullopt;
    }
    const QString fmt = parser.value(format);
    if (fmt == QLatin1String("text")) o.format = Format::Text;
    else if (fmt == QLatin1String("csv")) o.format = Format::Csv;
    else if (fmt == QLatin1String("json")) o.format = Format::Json;
    else {
        error = QStringLiteral("--format must be text, csv or json");
        return std::nullopt;
    }
    const auto tail = TailFromName(parser.value(alternative).toStdString());
    if (!tail) {
        error =
            QStringLiteral("--alternative must be two-sided, greater or less: %1").arg(parser.value(alternative));
        return std::nullopt;
    }
    o.tail = *tail;
    if (parser.isSet(oneTailed)) {
        // Only an --alternative that was typed can contradict the switch. With --one-tailed alone,
        // o.tail is two-sided from the default and is simply replaced; "--alternative greater
        // --one-tailed" says the same thing twice and passes.
        if (parser.isSet(alternative) && o.tail != Tail::Greater) {
            error = QStringLiteral("--one-tailed means --alternative greater, not %1").arg(parser.value(alternative));
            return std::nullopt;
        }
        o.tail = Tail::Greater;
    }
    o.details = parser.isSet(details);
    o.procedures = parser.isSet(procedures);
    if (parser.isSet(histogram)) {
        static const QRegularExpression pairOnly(QStringLiteral("^([1-7])-([1-7])$"));
        const auto m = pairOnly.match(parser.value(histogram));
        // The numbers are compared only after the match, when both captures are known to be single
        // digits: "2-5" passes, "5-2" and "3-3" do not.
        if (!m.hasMatch() || m.captured(1).toInt() >= m.captured(2).toInt()) {
            error = QStringLiteral("--histogram takes a pair I-J with 1 <= I < J <= 7: %1").arg(parser.value(histogram));
            return std::nullopt;
        }
        // The histogram is the whole output: nothing to add to it.
        for (const QCommandLineOption* other : {&details, &procedures})
            if (parser.isSet(*other)) {
                error = QStringLiteral("--histogram prints the histogram alone; leave out --") + other->names().first();
                return std::nullopt;
            }
        // Kept as the text "I-J", not as a pair index.
        o.histogram_pair = parser.value(histogram);
    }
    o.histogram_bins = parser.value(bins).toInt(&ok);
    // The histogram of a very long run keeps 2000 fine bins; coarser bins
    // must be made of whole fine bins.
    if (!ok || o.histogram_bins < 1 || 2000 % o.histogram_bins != 0) {
        // The test for values below 1 comes first, so the remainder is never taken by 0. With 40
        // bins each one joins 2000 / 40 = 50 fine bins and is 0.05 wide; 30 is refused because
        // 2000 leaves a remainder of 20. The check applies without --histogram too.
        error = QStringLiteral("--bins must be a whole number that divides 2000 (e.g. 20, 40, 50, 100, 200)");
        return std::nullopt;
    }

    if (parser.isSet(target)) {
        const auto v = ReadReal(parser.value(target).toStdString());
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // refused as well. 0 is refused and 1 is accepted.
        if (!v || !(*v > 0.0 && *v <= 1.0)) {
            error = QStringLiteral("--target must be a power above 0 and at most 1, e.g. 0.8");
            return std::nullopt;
        }
        if (!parser.isSet(sweep)) {
            error = QStringLiteral("--target goes with --sweep");
            return std::nullopt;
        }
        o.target = *v;
    }
    if (parser.isSet(sweep)) {
        // isSet() is false for the default 28, so only an --n that was typed conflicts with the
        // sweep.
        if (parser.isSet(n)) {
            error = QStringLiteral("--sweep gives the sample sizes; leave out --n");
            return std::nullopt;
        }
        if (parser.isSet(histogram)) {
            error = QStringLiteral("--histogram is for a single run, not for --sweep");
            return std::nullopt;
        }
        // o.vars has its final value by now, including the 7 forced by scope twenty. The smallest
        // size allowed depends on it: with 7 variables it is 8.
        const SweepSizes sizes = ParseSweepSizes(parser.value(sweep).toStdString(), o.vars);
        if (!sizes.ok()) {
            error = QStringLiteral("--sweep: ") + QString::fromStdString(sizes.error);
            return std::nullopt;
        }
        // A non-empty list is what marks a sweep when t.n is chosen below.
        o.sweep_sizes = sizes.sizes;
    }

    // A reference, so everything written to t lands in the Options that is returned.
    FieldTexts& t = o.texts;
    for (int k = 0; k < kMaxVars; ++k) {
        // All seven variables get a mean and an SD, whatever --vars says; the --mean and --sd
        // values are laid over these afterwards.
        t.mean[k] = "0.0";
        t.sd[k] = "1.0";
    }
    // Repeatable "WHERE=VALUE" options: each names a variable or a pair.
    // A variable beyond --vars would be set and never used: refused.
    auto assign = [&](const QCommandLineOption& option, auto parse, std::string* targets, const char* usage) {
        // values() keeps the order of the command line, so the last of several settings for one
        // slot wins: "--mean 2=1 --mean 2=5" leaves 5.
        for (const QString& v : parser.values(option)) {
            int slot;
            QString value;
            if (!parse(v, slot, value)) {
                error = QStringLiteral("--%1 takes %2: %3").arg(option.names().first(), QLatin1String(usage), v);
                return false;
            }
            // Which array was passed tells pairs from variables. A pair is judged by its higher
            // variable, which is enough because the other is smaller: with --vars 3, "2-5=0.3"
            // gives 5 and is refused. For a mean or SD, slot 2 is variable 3.
            const int highest = targets == t.corr ? kPairs[slot].hi : slot + 1;
            if (highest > o.vars) {
                // One substitution: the user's text is never read as a pattern.
                error = QStringLiteral("--%1 %2 names variable %3, but there are %4 variables (--vars)")
                            .arg(option.names().first(), v, QString::number(highest), QString::number(o.vars));
                return false;
            }
            // Stored as typed: "--sd 2=abc" gets through this step.
            targets[slot] = value.toStdString();
        }
        return true;
    };
    // Adapts the 1-based variable number to the 0-based arrays, so "3=10" goes to slot 2.
    // ParsePairValue already yields an array index and is passed to assign as it is.
    auto variable = [](const QString& v, int& slot, QString& value) {
        const bool ok = ParseVariableValue(v, slot, value);
        --slot;
        return ok;
    };
    // Has to come before the --corr values are assigned, or it would overwrite them. "--rho 0.2
    // --corr 1-3=0.4" leaves 0.4 for pair 1-3 and 0.2 for the others.
    for (int k = 0; k < kNumPairs; ++k) t.corr[k] = parser.value(rho).toStdString();
    // The || stops at the first list that fails, so `error` keeps the message of that one.
    if (!assign(mean, variable, t.mean, "K=VALUE with K from 1 to 7") ||
        !assign(sd, variable, t.sd, "K=VALUE with K from 1 to 7") ||
        !assign(corr, ParsePairValue, t.corr, "I-J=VALUE with 1 <= I < J <= 7"))
        return std::nullopt;
    // In a sweep the first size stands in for --n, so the texts hold a sample size from the sweep
    // and not the unused default 28.
    t.n = o.sweep_sizes.empty() ? parser.value(n).toStdString() : IntText(o.sweep_sizes.front());
    t.alpha = parser.value(alpha).toStdString();
    t.sims = parser.value(sims).toStdString();
    // Trimmed first, so a seed of blanks alone counts as empty.
    t.seed = parser.value(seed).trimmed().toStdString();
    if (t.seed.empty()) {
        // Clock-seeded, independent of the simulation generator.
        std::mt19937 gen(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         std::random_device{}());
        // Both ends are included, which gives 0 to 9999999. The number is turned into text so that
        // it takes the same path as a typed seed.
        t.seed = IntText(std::uniform_int_distribution<int>(0, 9999999)(gen));
        // Records that the seed was drawn here, since t.seed alone no longer shows it.
        o.random_seed = true;
    }
    return o;
}

}  // namespace rhox::batch
