// The results of a finished run as text, CSV or JSON.
#pragma once

#include <QString>
#include <vector>

#include "batch/options.h"
#include "run/procedure_tallies.h"
#include "state/simulation_state.h"

namespace rhox::batch {

// With `procedures`, the procedures' figures follow the run's own.
QString FormatReport(const SimulationState& s, const std::vector<int>& pairs, const Options& o,
                     const ProcedureTallies* procedures = nullptr);

// Shortest text that reads back as the same double, always with a decimal
// point or exponent (a JSON number that stays a real); null for NaN or an
// infinity, which JSON has no number for.
QString JsonNumber(double v);

}  // namespace rhox::batch
