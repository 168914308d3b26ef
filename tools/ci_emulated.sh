#!/usr/bin/env bash
# CI step: the emulated extended arithmetic forced on x86-64
# (RHOX_PORTABLE_ARITHMETIC=ON). Runs the engine tests, which set the
# emulation against x87 operation by operation, and checks that the
# equivalence and batch tables come out as with x87.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/ci_common.sh
dir=build-emulated
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRHOX_PORTABLE_ARITHMETIC=ON -DRHOX_WINDOWS=OFF \
  -DRHOX_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target rhox-batch rhox_engine_tests >/dev/null
reference_results
rm -f build/ci/dump.tmp
RHOX_RESULTS_DUMP=build/ci/dump.tmp "$dir/tests/rhox_engine_tests" >build/ci/emulated-tests.log 2>&1 ||
  { tail -40 build/ci/emulated-tests.log; echo "emulated arithmetic: engine tests FAILED"; exit 1; }
echo "emulated arithmetic on x86-64: $(grep -E '^\[  PASSED  \]' build/ci/emulated-tests.log)"
sort build/ci/dump.tmp >build/ci/emulated-equivalence.txt
tools/batch_table.sh "$dir/rhox-batch" >build/ci/emulated-batch.txt
compare_results emulated
