// rhox._core: the RHOX core for Python. A study is given as rhox-batch's
// options and answered with rhox-batch's report; the module adds nothing to
// either. Runs go on a thread of their own while the calling thread, without
// the GIL, waits for them and every 50 ms looks at Python's signals.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "run/background_job.h"
#include "stats/significance.h"
#include "study/exact_theory.h"
#include "study/options.h"
#include "study/study_run.h"

namespace py = pybind11;

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// The report of the study that rhox-batch's command-line arguments `args`
// describe; ValueError with rhox-batch's message when it refuses them.
std::string RunOptions(const std::vector<std::string>& args) {
    const rhox::OptionsRead read = rhox::ReadCommandLine(args);
    if (read.print != rhox::OptionsRead::Print::None) throw py::value_error("no study in these options");
    if (!read.options) throw py::value_error(read.error);
    rhox::StudyOptions options = *read.options;

    rhox::PolledRun run;
    {
        // The run goes without the GIL; Ctrl-C is looked for with it.
        py::gil_scoped_release release;
        run = rhox::RunStudyReportPolled(options, [] {
            py::gil_scoped_acquire acquire;
            return PyErr_CheckSignals() != 0;
        });
    }
    // Ctrl-C (or any signal handler that raised): the run has stopped after
    // the simulation it was on, and the exception goes on.
    if (run.interrupted) throw py::error_already_set();
    const rhox::StudyRunResult& result = run.result;
    if (result.refusal != rhox::StudyRunResult::Refusal::None) throw py::value_error(Joined(result.errors));
    return result.output;
}

rhox::Tail TailNamed(const std::string& alternative) {
    const auto tail = rhox::TailFromName(alternative);
    if (!tail) throw py::value_error("alternative must be two-sided, greater or less: " + alternative);
    return *tail;
}

double ExactPower(double n, double rho, double alpha, const std::string& alternative) {
    const rhox::ExactPowerAnswer a = rhox::ExactPowerOfTest(n, rho, alpha, TailNamed(alternative));
    if (!a.error.empty()) throw py::value_error(a.error);
    return a.power;
}

py::object SampleSize(double rho, double power, double alpha, const std::string& alternative, double max_n) {
    const rhox::SampleSizeAnswer a = rhox::SampleSizeForPower(rho, power, alpha, TailNamed(alternative), max_n);
    if (!a.error.empty()) throw py::value_error(a.error);
    if (!a.n) return py::none();
    return py::int_(*a.n);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The RHOX core: studies as rhox-batch options, and the exact theory of one test.";
    m.attr("__version__") = RHOX_VERSION;
    m.attr("THEORY_MIN_N") = rhox::kTheoryMinN;
    m.attr("THEORY_MAX_N") = rhox::kTheoryMaxN;
    m.def("run_options", &RunOptions, py::arg("args"),
          "Runs the study of rhox-batch's command-line arguments and returns its report.");
    m.def("exact_power", &ExactPower, py::arg("n"), py::arg("rho"), py::arg("alpha"), py::arg("alternative"));
    m.def("sample_size", &SampleSize, py::arg("rho"), py::arg("power"), py::arg("alpha"), py::arg("alternative"),
          py::arg("max_n"));
}
