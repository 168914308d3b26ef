/*
 * Words the caveat about chance failures, with a singular form for one row and an empty string
 * below one.
 */
#include "report/verdict_note.h"

namespace rhox {

std::string VerdictNote(int rows) {
    if (rows <= 0) return {};
    if (rows == 1)
        return "1 row checked at 95 %: it falls outside by chance 1 time in 20 even when the theory is right.";
    return std::to_string(rows) +
           " rows checked, each at 95 %: about 1 in 20 falls outside by chance even when the theory is right.";
}

}  // namespace rhox
