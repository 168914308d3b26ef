// The window's view flags: how the result area is shown and which helper
// windows follow it. They belong to the window, not to a run or a study.
#pragma once

namespace rhox::ui {

struct ViewFlags {
    bool show_props = false;    // proportions instead of counts
    bool show_bonf = false;     // the Bonferroni-adjusted family instead of the unadjusted one
    bool help2_open = false;    // the two-test help is open and follows show_bonf
    bool scope20_busy = false;  // the twenty-pairs command is under way
};

}  // namespace rhox::ui
