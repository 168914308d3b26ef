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
status=0
for variant in emulated emulated-plain; do
  vectors=ON
  [ "$variant" = emulated-plain ] && vectors=OFF
  build_engine "build-$variant" -DRHOX_PORTABLE_ARITHMETIC=ON -DRHOX_VECTOR_EXTENSIONS=$vectors
  check_build "$variant" "build-$variant" 1 '*' || status=1
done
exit $status
