// The RHOX core for R. A study is given as rhox-batch's options and answered
// with rhox-batch's JSON report, which the R code parses. Runs go on a
// thread of their own; R's thread waits for them and every 50 ms looks for
// a user interrupt, which stops the run before R unwinds.
#include <Rcpp.h>
#include <R_ext/Utils.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "run/background_job.h"
#include "stats/significance.h"
#include "study/exact_theory.h"
#include "study/options.h"
#include "study/study_run.h"

namespace {

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

// Whether the user asked to interrupt. R_CheckUserInterrupt would jump out
// of this function; under R_ToplevelExec it jumps out of CheckInterrupt only.
bool InterruptPending() { return R_ToplevelExec(CheckInterrupt, nullptr) == FALSE; }

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

rhox::Tail TailNamed(const std::string& alternative) {
    const auto tail = rhox::TailFromName(alternative);
    if (!tail) Rcpp::stop("alternative must be two-sided, greater or less: " + alternative);
    return *tail;
}

}  // namespace

// [[Rcpp::export(name = ".rhox_run_options")]]
std::string RunOptions(std::vector<std::string> args) {
    const rhox::OptionsRead read = rhox::ReadCommandLine(args);
    if (read.print != rhox::OptionsRead::Print::None) Rcpp::stop("no study in these options");
    if (!read.options) Rcpp::stop(read.error);
    rhox::StudyOptions options = *read.options;

    // The run stops after the simulation it is on; nothing of it is left
    // when R unwinds.
    const rhox::PolledRun run = rhox::RunStudyReportPolled(options, [] { return InterruptPending(); });
    if (run.interrupted) throw Rcpp::internal::InterruptedException();
    const rhox::StudyRunResult& result = run.result;
    if (result.refusal != rhox::StudyRunResult::Refusal::None) Rcpp::stop(Joined(result.errors));
    return result.output;
}

// [[Rcpp::export(name = ".rhox_exact_power")]]
double ExactPower(double n, double rho, double alpha, std::string alternative) {
    const rhox::ExactPowerAnswer a = rhox::ExactPowerOfTest(n, rho, alpha, TailNamed(alternative));
    if (!a.error.empty()) Rcpp::stop(a.error);
    return a.power;
}

// [[Rcpp::export(name = ".rhox_sample_size")]]
int SampleSize(double rho, double power, double alpha, std::string alternative, double max_n) {
    const rhox::SampleSizeAnswer a = rhox::SampleSizeForPower(rho, power, alpha, TailNamed(alternative), max_n);
    if (!a.error.empty()) Rcpp::stop(a.error);
    return a.n ? *a.n : NA_INTEGER;
}

// [[Rcpp::export(name = ".rhox_first_sample")]]
Rcpp::NumericMatrix FirstSample(std::vector<std::string> args) {
    const rhox::OptionsRead read = rhox::ReadCommandLine(args);
    if (read.print != rhox::OptionsRead::Print::None) Rcpp::stop("no study in these options");
    if (!read.options) Rcpp::stop(read.error);
    rhox::StudyOptions options = *read.options;
    const rhox::StudySample sample = rhox::FirstSample(options);
    if (!sample.errors.empty()) Rcpp::stop(Joined(sample.errors));
    Rcpp::NumericMatrix m(sample.rows, sample.columns);
    for (int i = 0; i < sample.rows; ++i)
        for (int k = 0; k < sample.columns; ++k) m(i, k) = sample.values[static_cast<size_t>(i) * sample.columns + k];
    return m;
}
