// The 21 unordered pairs of variables (i, j), 1 <= i < j <= 7, numbered 0..20
// row by row: 1-2, 1-3, ..., 1-7, 2-3, ..., 6-7. Every per-pair loop uses this
// table.
#pragma once

#include <array>

namespace rhox {

struct PairInfo {
    int index;
    int lo;  // lower variable number, 1..6
    int hi;  // higher variable number, 2..7
    const char* digits;  // "12" ... "67": the suffix of txt_12 / txt_h12
    const char* label;   // "1-2" ... "6-7"
};

inline constexpr std::array<PairInfo, 21> kPairs = {{
    {0, 1, 2, "12", "1-2"},  {1, 1, 3, "13", "1-3"},  {2, 1, 4, "14", "1-4"},
    {3, 1, 5, "15", "1-5"},  {4, 1, 6, "16", "1-6"},  {5, 1, 7, "17", "1-7"},
    {6, 2, 3, "23", "2-3"},  {7, 2, 4, "24", "2-4"},  {8, 2, 5, "25", "2-5"},
    {9, 2, 6, "26", "2-6"},  {10, 2, 7, "27", "2-7"}, {11, 3, 4, "34", "3-4"},
    {12, 3, 5, "35", "3-5"}, {13, 3, 6, "36", "3-6"}, {14, 3, 7, "37", "3-7"},
    {15, 4, 5, "45", "4-5"}, {16, 4, 6, "46", "4-6"}, {17, 4, 7, "47", "4-7"},
    {18, 5, 6, "56", "5-6"}, {19, 5, 7, "57", "5-7"}, {20, 6, 7, "67", "6-7"},
}};

// Pair index of (i, j), 1 <= i < j <= 7.
constexpr int PairIndex(int i, int j) {
    // Pairs of variable i start after those of variables 1..i-1.
    return (i - 1) * (14 - i) / 2 + (j - i - 1);
}

// A pair is in use when its higher variable is at most num_vars.
constexpr bool PairInUse(int index, int num_vars) { return kPairs[index].hi <= num_vars; }

constexpr int PairsOf(int p) { return p * (p - 1) / 2; }

}  // namespace rhox
