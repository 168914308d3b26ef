#!/usr/bin/env bash
# CI step: the default x86-64 build on two other x86 processors, emulated by
# qemu-user: `-cpu max` (qemu's own x87, AVX2 and FMA) and `-cpu Nehalem`
# (no AVX: the kernel's two-lane route instead of the four-lane one). The
# engine tests must pass and the equivalence and batch tables must come out
# byte for byte as natively: nothing may depend on the processor's own
# logarithm or exponential, nor on which route the dispatch takes.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/ci_common.sh
install_packages qemu-user
reference_results
# Besides qemu_test_exclude, the suites that check the run's logic at length
# (many simulations, the same arithmetic as the rest): under emulation they
# would double this step's time and add no processor to what is checked.
heavy='DecideFromP.*:Equivalence.StoppedRunsAgree:Equivalence.ProceduresWithMixedCorrelations:Sweep*:Target.*'
heavy+=':EffectTallies.*:Run.TypeOneErrorRateMatchesAlpha:MeanBySdBound.*:Cases/SweepPoints.*:*/NullRates.*:*/DirectionalRates.*'
cpus=(max Nehalem)
rm -f build/ci/dump-*.tmp
pids=()
for cpu in "${cpus[@]}"; do
  GTEST_FILTER="-$qemu_test_exclude:$heavy" RHOX_RESULTS_DUMP="build/ci/dump-$cpu.tmp" \
    qemu-x86_64 -cpu "$cpu" build/tests/rhox_engine_tests >"build/ci/qemu-$cpu-tests.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!cpus[@]}"; do
  wait "${pids[$i]}" || { tail -40 "build/ci/qemu-${cpus[$i]}-tests.log"; failed=1; }
done
[ $failed -eq 0 ] || { echo "qemu x86-64: engine tests FAILED"; exit 1; }
status=0
for cpu in "${cpus[@]}"; do
  echo "x86-64 build under qemu -cpu $cpu: $(grep -E '^\[  PASSED  \]' "build/ci/qemu-$cpu-tests.log")"
  sort "build/ci/dump-$cpu.tmp" >"build/ci/qemu-$cpu-equivalence.txt"
  tools/batch_table.sh qemu-x86_64 -cpu "$cpu" build/rhox-batch >"build/ci/qemu-$cpu-batch.txt"
  compare_results "qemu-$cpu" || status=1
done
exit $status
