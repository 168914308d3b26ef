// A simulation state filled the way a run fills it: from field texts through
// the validation, with the window's default texts where a study says nothing.
#pragma once

#include <functional>
#include <memory>

#include "run/run.h"
#include "state/simulation_state.h"
#include "state/validation.h"

namespace rhox::test {

struct Study {
    int vars = 3;
    Scope scope = Scope::One;
    const char* n = "28";
    const char* alpha = "0.05";
    const char* sims = "10000";
    const char* rho = "0.00";  // every pair's population correlation
    const char* seed = "1";
    Tail tail = Tail::TwoSided;
};

// The validated state of a study, or null when the validation refuses it.
// `edit` may change the field texts before they are read.
inline std::unique_ptr<SimulationState> Validated(const Study& study,
                                                  const std::function<void(FieldTexts&)>& edit = {}) {
    auto s = std::make_unique<SimulationState>();
    ResetToStartup(*s);
    s->num_vars = study.vars;
    s->num_tests = NumTests(study.scope, study.vars);
    SetTail(*s, study.tail);
    FieldTexts t;
    for (int k = 0; k < kMaxVars; ++k) t.mean[k] = "0.0", t.sd[k] = "1.0";
    for (auto& c : t.corr) c = study.rho;
    t.n = study.n;
    t.alpha = study.alpha;
    t.sims = study.sims;
    t.seed = study.seed;
    if (edit) edit(t);
    if (!ValidateParameters(*s, t).ok) return nullptr;
    return s;
}

}  // namespace rhox::test
