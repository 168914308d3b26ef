// Reading the study's field texts into the simulation state, in standard
// C++, for the web build.
//
// INTERIM: this mirrors the window's validation (state/validation.cpp) with
// the same messages, order and focus fields, reading numbers with a decimal
// point. It goes once that validation is standard C++: the entry point then
// calls ValidateParameters itself (see ValidateStudy in rhox_wasm.cpp).
#pragma once

#include <string>
#include <vector>

#include "state/simulation_state.h"

namespace rhox::web {

struct StudyTexts {
    std::string mean[kMaxVars];
    std::string sd[kMaxVars];
    std::string n, alpha, sims, seed;
    std::string corr[kNumPairs];
};

struct StudyCheck {
    bool ok = true;
    std::vector<std::string> messages;
    std::string focus;  // the field's name: "txt_m1", "txt_n", "txt_12", ... or empty
};

// Reads num_vars, auto_seed and run_seed from `s`; writes the parameters,
// the seed (and texts.seed), both generator states, input_error and run_ok.
StudyCheck ValidateStudyTexts(SimulationState& s, StudyTexts& texts);

}  // namespace rhox::web
