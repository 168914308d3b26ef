/*
 * Checks the estimate of a run's remaining seconds and the words that show it. The estimate
 * extends the rate so far, with -1 where none can be given. The wording turns -1, NaN and infinity
 * into empty text, so an estimate can be passed on without a check in between.
 */
#include "report/time_left.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rhox {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TimeLeft, SecondsAtTheRateSoFar) {
    struct Case {
        double elapsed, done, total, left;
    };
    // For 25 of 100 in 10 s, each unit took 0.4 s, so the other 75 need 30 s.
    const Case cases[] = {
        {2, 50, 100, 2},           // half done in 2 s
        {10, 25, 100, 30},         // a quarter in 10 s
        {1, 1, 1000000, 999999},   // just past the first second
        {3, 100, 100, 0},          // done
        {0.99, 10, 100, -1},       // not yet a second: no estimate
        {5, 0, 100, -1},           // nothing done yet
        {5, 101, 100, -1},         // more done than there is
        {kNaN, 10, 100, -1},
        {5, kNaN, 100, -1},
        {5, 10, kInf, -1},
        {kInf, 10, 100, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondsLeft(c.elapsed, c.done, c.total), c.left)
            << c.elapsed << " s, " << c.done << " of " << c.total;
}

TEST(TimeLeft, Words) {
    struct Case {
        double seconds;
        const char* text;
    };
    // From 10 s the text moves in steps of five: 42 gives 40, 43 gives 45, and 58 reaches 60 and
    // so reads as 1 min. Minutes round to the nearest, so 3571 s, or 59.5 min, becomes 1 h.
    const Case cases[] = {
        {0, "about 1 s left"},
        {4.4, "about 4 s left"},
        {9.4, "about 9 s left"},
        {9.6, "about 10 s left"},
        {42, "about 40 s left"},
        {43, "about 45 s left"},
        {57, "about 55 s left"},
        {58, "about 1 min left"},
        {91, "about 2 min left"},
        {2940, "about 49 min left"},
        {3569, "about 59 min left"},
        {3571, "about 1 h left"},
        {3900, "about 1 h 5 min left"},
        {26 * 3600 + 60, "about 26 h 1 min left"},
        {-1, ""},
        {kNaN, ""},
        {kInf, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace rhox
