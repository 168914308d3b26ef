// The note that goes beside a table of "inside/outside" verdicts.
#pragma once

#include <string>

namespace rhox {

// Each verdict compares one observed proportion with its exact value through
// the proportion's 95 % interval, so about one row in 20 falls outside by
// chance alone; with many rows some "outside" is to be expected. The note says
// so for a table of `rows` rows that have a verdict (empty for none).
std::string VerdictNote(int rows);

}  // namespace rhox
