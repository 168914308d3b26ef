// The results of a sweep over sample sizes as text, CSV or JSON: one block,
// row or object per completed point, in n order, and where a target power is
// given, the smallest n of the sweep that reaches it. Numbers are written with
// a decimal point whatever the locale.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/sweep.h"

namespace rhox {

struct SweepReportOptions {
    bool details = false;          // 95 % Wilson interval of every proportion
    std::optional<double> target;  // target power
    bool random_seed = false;      // the seed was drawn, not given
    Scope scope = Scope::One;      // the correlation scope (for the JSON header)
};

std::string SweepText(const Sweep& sweep, const SweepReportOptions& o);
std::string SweepCsv(const Sweep& sweep, const SweepReportOptions& o);
std::string SweepJson(const Sweep& sweep, const SweepReportOptions& o);

// "(0.050 / 2) = 0.02500": alpha, the number of tests and the Bonferroni
// level as the headers of the reports show them (a level below 0.00001 with
// significant digits, an alpha below 0.001 in full).
std::string AdjustedAlphaText(double alpha, int num_tests);

// A target finding whose smallest n is not known (TargetStatus::
// NotDetermined), as the reports and the Power Curve window write it:
// "not determined: n = 10 did not complete".
std::string NotDeterminedText(const TargetFinding& f, const std::vector<SweepPoint>& points);

// Where one curve stands against the target, as the text report writes it
// after the curve's name: "at or below n = 10: 0.9130 [0.8900, 0.9317], ...".
std::string TargetFindingText(const TargetFinding& f, const std::vector<SweepPoint>& points);

// Names of a curve and of a verdict as the reports write them.
std::string CurveKey(PowerCurve curve);       // "effect_all", "bonf_effect_all", ...
std::string CurveText(PowerCurve curve);      // "All effects found, alpha", ...
std::string VerdictKey(Verdict v);            // "above", "reached", "short", "below"
std::string VerdictText(Verdict v);           // "interval above the target", ...
std::string TargetStatusKey(TargetStatus s);  // "reached", "at_or_below", "not_reached", ...

}  // namespace rhox
