// A study from its options to its report: validation, then a single run, a
// histogram or a sweep, then the report in the format the options ask for.
// Every front end that takes a study as options (rhox-batch, the Python
// module, the R package) runs it through here, so that they agree to the
// bit. Standard C++ only; the caller decides where the report goes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "study/options.h"

namespace rhox {

// How far a study has got.
struct StudyProgress {
    long long done = 0;          // simulations (a run) or rows simulated (a sweep) completed
    long long total = 0;         // of that many
    bool worth_showing = false;  // long enough for a progress display to be worth drawing
    int points_done = 0;         // a sweep's sample sizes completed
    int points_total = 0;        // a sweep's sample sizes; 0 for a single run or a histogram
};

// What the caller hears of a study while it runs. Both are optional and are
// called on the thread that called RunStudyReport.
struct StudyRunHooks {
    // Polled before every simulation of a run and every 20 ms of a sweep;
    // true asks the study to stop. A run reports the simulations completed,
    // a sweep the sample sizes completed.
    std::function<bool()> stop;
    // Before every simulation of a run, every 20 ms of a sweep.
    std::function<void(const StudyProgress&)> progress;
};

struct StudyRunResult {
    enum class Refusal {
        None,
        Parameters,  // a parameter the validation refused: `errors` are the window's messages
        Option       // options that do not fit together (a histogram of a pair not tested)
    };
    Refusal refusal = Refusal::None;
    std::vector<std::string> errors;  // why the study was refused, one message each
    std::string output;               // the report, when the study ran
    bool stopped = false;             // `stop` turned true: the report covers what completed
    // 0 when the study ran to its end, 2 when it was refused, 130 when it
    // was stopped (rhox-batch's exit statuses).
    int status = 0;
};

// Validates `o` (its seed texts rewritten to the seed used, as ValidateStudy
// does) and runs it.
StudyRunResult RunStudyReport(StudyOptions& o, const StudyRunHooks& hooks = {});

// A study run for a host language (Python, R): on a thread of its own while
// the calling thread waits, asking `interrupted` about every 50 ms (the
// host's check for Ctrl-C, on the calling thread). When it says true, the
// run stops after the simulation it is on. The thread has ended on return;
// an exception of the run is thrown here.
struct PolledRun {
    StudyRunResult result;
    bool interrupted = false;
};
PolledRun RunStudyReportPolled(StudyOptions& o, const std::function<bool()>& interrupted);

// The first sample a run of the study draws: the sample a run of one
// simulation tests (its r and p are the report's last sample).
struct StudySample {
    int rows = 0;                // the sample size
    int columns = 0;             // the variables
    std::vector<double> values;  // row by row
    std::vector<std::string> errors;  // why the study was refused; then no values
};
StudySample FirstSample(StudyOptions& o);

}  // namespace rhox
