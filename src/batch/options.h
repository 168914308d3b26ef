// Command line of rhox-batch: the main window's fields as options.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "report/run_report.h"
#include "run/run.h"
#include "stats/significance.h"
#include "state/validation.h"

namespace rhox::batch {

using Format = ReportFormat;

struct Options {
    int vars = 3;
    Scope scope = Scope::One;
    Tail tail = Tail::TwoSided;  // --alternative (--one-tailed: Greater)
    Format format = Format::Text;
    bool random_seed = false;  // the seed was drawn because none was given
    bool details = false;
    bool procedures = false;   // the multiple-testing procedures too
    QString histogram_pair;    // "I-J" or empty
    int histogram_bins = 40;
    std::vector<int> sweep_sizes;  // --sweep: the sample sizes, ascending; empty for a single run
    std::optional<double> target;  // --target: the power a sweep is to reach
    FieldTexts texts;          // as the window's fields would hold them
    QString print_only;        // --help or --version: this text is the whole output

    // What the report of a single run needs to know.
    RunReportOptions report() const { return {format, details, random_seed, scope}; }
};

// Parses argv. On a usage error returns nullopt and fills `error`; for --help
// and --version only `print_only` is set.
std::optional<Options> ParseOptions(const QStringList& args, QString& error);

}  // namespace rhox::batch
