// rhox-batch's JSON: one schema for a single run (finished or stopped), each
// point of a sweep and a histogram. Every document starts with the same
// header (schema, study, parameters); a run's own figures are the keys of a
// sweep point. Every figure carries its Monte Carlo error and, where theory
// gives one, its expected value and verdict, whatever the text and CSV show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/run_results.h"
#include "run/procedure_tallies.h"
#include "run/r_record.h"
#include "run/run.h"
#include "state/simulation_state.h"
#include "stats/exact_power.h"

namespace rhox {

// The value of the "schema" key.
inline constexpr const char* kJsonSchema = "rhox-batch/2";

// What the state does not hold about a study.
struct JsonStudy {
    Scope scope = Scope::One;
    bool random_seed = false;  // the seed was drawn, not given
};

// A JSON number: the shortest text that reads back as the same double,
// always with a decimal point or an exponent; null for NaN or an infinity.
std::string JsonNumber(double v);
// A JSON string, quoted and escaped.
std::string JsonString(std::string_view s);

// The keys every document starts with, "schema" to "sims", without braces,
// from a validated state: `kind` is "run", "sweep" or "histogram".
std::string JsonHeader(const SimulationState& s, const std::vector<int>& pairs, const JsonStudy& study,
                       const char* kind);

// The keys of one run at one sample size, "n" to "verdict_note", without
// braces ("procedures" is null when the run did not decide them).
std::string JsonPoint(const RunResults& results);

// A single run, finished or stopped: header, "stopped", then the point's keys.
std::string RunJson(const SimulationState& run, const std::vector<int>& pairs, const JsonStudy& study,
                    const ProcedureTallies* procedures);

// The histogram of the sample r of one tested pair over a run.
std::string HistogramJson(const SimulationState& run, const std::vector<int>& pairs, const JsonStudy& study,
                          int pair_index, const RHistogram& histogram);

}  // namespace rhox
