// Layouts of the main window. A layout is a number of variables p and a set
// of pairs P; it shows the entry rows 1..p, the cells of the pairs in P in
// both grids, the column headers of the columns that hold a pair of P and the
// row labels of the rows that hold one. Everything else is hidden.
#pragma once

#include <bitset>

#include "state/pair_index.h"
#include "state/simulation_state.h"

namespace rhox::ui {

using PairSet = std::bitset<kNumPairs>;  // bit k: pair index k

// Every pair (i, j) with i < j <= p.
inline PairSet AllPairsOf(int p) {
    PairSet s;
    for (const auto& pr : kPairs)
        if (pr.hi <= p) s.set(pr.index);
    return s;
}

// (1, 2) ... (1, p).
inline PairSet PairsWithVar1(int p) {
    PairSet s;
    for (const auto& pr : kPairs)
        if (pr.lo == 1 && pr.hi <= p) s.set(pr.index);
    return s;
}

// All pairs of seven variables except (6, 7).
inline PairSet TwentyPairs() {
    PairSet s = AllPairsOf(kMaxVars);
    s.reset(PairIndex(6, 7));
    return s;
}

// Columns (1..6) holding a pair of the set: bit c-1 for column c.
inline std::bitset<6> ColumnsOf(const PairSet& s) {
    std::bitset<6> c;
    for (const auto& pr : kPairs)
        if (s.test(pr.index)) c.set(pr.lo - 1);
    return c;
}

// Rows (2..7) holding a pair of the set: bit r-2 for row r.
inline std::bitset<6> RowsOf(const PairSet& s) {
    std::bitset<6> r;
    for (const auto& pr : kPairs)
        if (s.test(pr.index)) r.set(pr.hi - 2);
    return r;
}

}  // namespace rhox::ui
