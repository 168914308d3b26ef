#!/usr/bin/env bash
# CI step: the engine, rhox-batch and their tests built with Clang; their
# results must be those of the GCC build.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/ci_common.sh
install_packages clang
dir=build-clang
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRHOX_WINDOWS=OFF -DRHOX_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target rhox-batch rhox_engine_tests >/dev/null
reference_results
rm -f build/ci/dump.tmp
RHOX_RESULTS_DUMP=build/ci/dump.tmp "$dir/tests/rhox_engine_tests" >build/ci/clang-tests.log 2>&1 ||
  { tail -40 build/ci/clang-tests.log; echo "clang: engine tests FAILED"; exit 1; }
echo "clang build: $(grep -E '^\[  PASSED  \]' build/ci/clang-tests.log)"
sort build/ci/dump.tmp >build/ci/clang-equivalence.txt
tools/batch_table.sh "$dir/rhox-batch" >build/ci/clang-batch.txt
compare_results clang
