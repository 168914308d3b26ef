// The results of a finished or stopped run as text, CSV or JSON.
#pragma once

#include <string>
#include <vector>

#include "run/procedure_tallies.h"
#include "run/run.h"
#include "state/simulation_state.h"

namespace rhox {

enum class ReportFormat { Text, Csv, Json };

struct RunReportOptions {
    ReportFormat format = ReportFormat::Text;
    bool details = false;      // Monte Carlo error and theory of every figure (text, CSV)
    bool random_seed = false;  // the seed was drawn, not given
    Scope scope = Scope::One;  // the correlation scope (for the JSON header)
};

// With `procedures`, the procedures' figures follow the run's own.
std::string FormatReport(const SimulationState& s, const std::vector<int>& pairs, const RunReportOptions& o,
                         const ProcedureTallies* procedures = nullptr);

}  // namespace rhox
