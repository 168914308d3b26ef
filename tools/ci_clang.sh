#!/usr/bin/env bash
# CI step: the engine, rhox-batch and their tests built with Clang, once
# with each arithmetic layer (x87, as on Intel Macs; the emulated one in
# vector lanes, as on Apple silicon); their results must be those of the
# GCC build.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/ci_common.sh
install_packages clang
reference_results
status=0
for layer in x87 emulated; do
  dir=build-clang-$layer
  portable=OFF
  [ "$layer" = emulated ] && portable=ON
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRHOX_PORTABLE_ARITHMETIC=$portable \
    -DRHOX_WINDOWS=OFF -DRHOX_BENCHMARKS=OFF >/dev/null
  cmake --build "$dir" -j"$jobs" --target rhox-batch rhox_engine_tests >/dev/null
  rm -f build/ci/dump.tmp
  RHOX_RESULTS_DUMP=build/ci/dump.tmp "$dir/tests/rhox_engine_tests" >"build/ci/clang-$layer-tests.log" 2>&1 ||
    { tail -40 "build/ci/clang-$layer-tests.log"; echo "clang ($layer layer): engine tests FAILED"; exit 1; }
  echo "clang build, $layer layer: $(grep -E '^\[  PASSED  \]' "build/ci/clang-$layer-tests.log")"
  sort build/ci/dump.tmp >"build/ci/clang-$layer-equivalence.txt"
  tools/batch_table.sh "$dir/rhox-batch" >"build/ci/clang-$layer-batch.txt"
  compare_results "clang-$layer" || status=1
done
exit $status
