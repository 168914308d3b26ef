#!/usr/bin/env bash
# CI step: cross-build the engine, rhox-batch and their tests for aarch64
# (Debian's cross compiler, arm64 multiarch packages), run the tests under
# qemu-user with the multiarch C library, and check that the equivalence and
# batch tables come out byte for byte as on x86-64.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/ci_common.sh
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture arm64
  $sudo apt-get update -qq
fi
install_packages g++-aarch64-linux-gnu qemu-user qt6-base-dev:arm64 libgtest-dev:arm64 libboost-dev:arm64
dir=build-aarch64
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=tools/aarch64-linux-gnu.cmake \
  -DRHOX_WINDOWS=OFF -DRHOX_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target rhox-batch rhox_engine_tests >/dev/null
reference_results
# The tests in two halves side by side (emulation is slow), less
# qemu_test_exclude (ci_common.sh).
rm -f build/ci/dump.tmp
pids=()
for i in 0 1; do
  GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$i GTEST_FILTER="-$qemu_test_exclude" RHOX_RESULTS_DUMP=build/ci/dump.tmp \
    qemu-aarch64 -L / "$dir/tests/rhox_engine_tests" >"build/ci/aarch64-tests-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in 0 1; do
  wait "${pids[$i]}" || { tail -40 "build/ci/aarch64-tests-$i.log"; failed=1; }
done
[ $failed -eq 0 ] || { echo "aarch64: engine tests FAILED under qemu"; exit 1; }
echo "aarch64 under qemu: $(grep -hE '^\[  PASSED  \]' build/ci/aarch64-tests-*.log | tr '\n' ' ')"
sort build/ci/dump.tmp >build/ci/aarch64-equivalence.txt
tools/batch_table.sh qemu-aarch64 -L / "$dir/rhox-batch" >build/ci/aarch64-batch.txt
compare_results aarch64
