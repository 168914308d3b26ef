#!/usr/bin/env bash
# CI step: the emulated extended arithmetic forced on x86-64
# (RHOX_PORTABLE_ARITHMETIC=ON), once with its steps in vector lanes and once
# as plain C++ without vector extensions (the path of compilers that lack
# them, such as MSVC). Runs the engine tests, which set the emulation against
# x87 operation by operation, and checks that the equivalence and batch
# tables come out as with x87.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/ci_common.sh
reference_results
status=0
for variant in emulated emulated-plain; do
  dir=build-$variant
  vectors=ON
  [ "$variant" = emulated-plain ] && vectors=OFF
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRHOX_PORTABLE_ARITHMETIC=ON -DRHOX_VECTOR_EXTENSIONS=$vectors \
    -DRHOX_WINDOWS=OFF -DRHOX_BENCHMARKS=OFF >/dev/null
  cmake --build "$dir" -j"$jobs" --target rhox-batch rhox_engine_tests >/dev/null
  rm -f build/ci/dump.tmp
  RHOX_RESULTS_DUMP=build/ci/dump.tmp "$dir/tests/rhox_engine_tests" >"build/ci/$variant-tests.log" 2>&1 ||
    { tail -40 "build/ci/$variant-tests.log"; echo "$variant arithmetic: engine tests FAILED"; exit 1; }
  echo "$variant arithmetic on x86-64 (vector extensions $vectors): $(grep -E '^\[  PASSED  \]' "build/ci/$variant-tests.log")"
  sort build/ci/dump.tmp >"build/ci/$variant-equivalence.txt"
  tools/batch_table.sh "$dir/rhox-batch" >"build/ci/$variant-batch.txt"
  compare_results "$variant" || status=1
done
exit $status
