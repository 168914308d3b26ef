// The note beside a table of verdicts.
#include "report/verdict_note.h"

#include <gtest/gtest.h>

namespace {

// Zero or fewer rows give no note, and a single row has a sentence of its own. A 95 % interval
// misses 5 times in 100, which is the 1 in 20 of the text.
TEST(VerdictNote, NamesTheRowsChecked) {
    struct {
        int rows;
        const char* note;
    } cases[] = {
        {0, ""},
        {-3, ""},
        {1, "1 row checked at 95 %: it falls outside by chance 1 time in 20 even when the theory is right."},
        {2, "2 rows checked, each at 95 %: about 1 in 20 falls outside by chance even when the theory is right."},
        {46, "46 rows checked, each at 95 %: about 1 in 20 falls outside by chance even when the theory is right."},
    };
    for (const auto& c : cases) EXPECT_EQ(rhox::VerdictNote(c.rows), c.note) << c.rows;
}

}  // namespace
