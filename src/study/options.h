// The study as options: one reader for rhox-batch's command line, the page's
// link (its URL query) and the page's fields, with the same names, the same
// rules and the same defaults.
//
//  - a single option given twice: the last one stands;
//  - an unknown option is refused, named;
//  - a mean, SD or correlation of a variable beyond the variables in use is
//    refused;
//  - a seed that is not a whole number from -2147483647 to 2147483647 is
//    refused (from a command line or a link: what runs is what was written).
//
// Numbers other than the seed stay texts here: the validation reads them
// with the window's messages (state/validation.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/run_report.h"
#include "run/run.h"
#include "state/validation.h"
#include "stats/significance.h"

namespace rhox {

// A study's defaults, the same in every front end.
namespace study_defaults {
inline constexpr int kVars = 3;
inline constexpr Scope kScope = Scope::One;
inline constexpr Tail kTail = Tail::TwoSided;
inline constexpr const char* kN = "28";
inline constexpr const char* kAlpha = "0.05";
inline constexpr const char* kSims = "10000";
inline constexpr const char* kRho = "0";
inline constexpr const char* kMean = "0.0";
inline constexpr const char* kSd = "1.0";
inline constexpr int kHistogramBins = 40;
}  // namespace study_defaults

// Where options come from; decides how a message spells an option's name
// ("--vars" on a command line, "vars" in a link) and which ones exist:
// the report's options (format, details, histogram, bins) only on a
// command line. Fields are the page's entries: their seed is rewritten as
// the window rewrites its field, so it is not checked here.
enum class OptionSource { CommandLine, Link, Fields };

struct StudyOptions {
    int vars = study_defaults::kVars;
    Scope scope = study_defaults::kScope;
    Tail tail = study_defaults::kTail;
    ReportFormat format = ReportFormat::Text;
    bool random_seed = false;  // the seed was drawn because none was given (command line)
    bool details = false;
    bool procedures = false;   // the multiple-testing procedures too
    bool auto_seed = false;    // the window's "Automatically set new seed" (fields)
    std::string histogram_pair;  // "I-J" or empty
    int histogram_bins = study_defaults::kHistogramBins;
    std::string sweep;             // the sweep's sizes as written; empty for a single run
    std::vector<int> sweep_sizes;  // checked: ascending
    std::string target;            // the sweep's target power as written; empty for none
    std::optional<double> target_value;
    FieldTexts texts;  // as the window's fields would hold them

    // What the report of a single run needs to know.
    RunReportOptions report() const { return {format, details, random_seed, scope}; }
};

// What the reader made of the options.
struct OptionsRead {
    enum class Print { None, Help, Version };
    std::optional<StudyOptions> options;  // set when the options were read
    Print print = Print::None;            // --help or --version: nothing else is read
    std::string error;                    // why they were not read
    // The option the error is about, by its name ("vars", "corr"), and the
    // entry field it concerns where there is one ("txt_12", "txt_sweep"),
    // so that a front end can put the message beside it.
    std::string option;
    std::string field;
    // Keys the caller asked to accept besides the study's (a link's run=1),
    // with their values, in order.
    std::vector<std::pair<std::string, std::string>> extra;
    bool ok() const { return options.has_value() || print != Print::None; }
};

// rhox-batch's command line, without the program's name: --name VALUE,
// --name=VALUE, -n VALUE, flags, and "--" before arguments that are not
// options (there are none).
OptionsRead ReadCommandLine(const std::vector<std::string>& args);

// A link's query ("vars=3&corr=1-2%3D0.5", a leading '?' allowed) or the
// page's fields (the same form). Flags take 1 or 0. `extra_keys` are
// accepted and handed back in `extra`.
OptionsRead ReadQuery(std::string_view query, OptionSource source,
                      const std::vector<std::string>& extra_keys = {});

// Validates the study's fields into `s` as a Run does: the number of
// variables, the tests and their tail, the automatic seed, then the texts
// (their seed rewritten to the one used), written in `format` (a window's
// locale); on success the seed bookkeeping of a run (RecordRunSeed).
ValidationResult ValidateStudy(SimulationState& s, StudyOptions& o, const NumberFormat& format = {});

// rhox-batch --help.
std::string CommandLineHelp(std::string_view program);

}  // namespace rhox
