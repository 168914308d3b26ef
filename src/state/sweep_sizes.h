// The sample sizes of a sweep: a range FROM:TO:STEP or a list, checked
// against the sample-size limits of a run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rhox {

struct SweepSizes {
    std::vector<int> sizes;  // ascending, distinct
    std::string error;       // why the sizes are refused; empty when they are not
    bool ok() const { return error.empty(); }
};

// FROM, FROM + STEP, ... up to TO. Refused: a step below 1, FROM above TO,
// more than kMaxSweepPoints sizes, a size outside num_vars + 1 .. 2000.
SweepSizes SweepRange(long long from, long long to, long long step, int num_vars);

// "n=FROM:TO:STEP" (as SweepRange) or "n=N1,N2,..." (sorted; a size given
// twice is run once); plain decimal integers.
SweepSizes ParseSweepSizes(std::string_view text, int num_vars);

}  // namespace rhox
