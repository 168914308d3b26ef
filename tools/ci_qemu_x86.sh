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
# Besides qemu_test_exclude, the suites that check the run's logic at length
# (many simulations, the same arithmetic as the rest): under emulation they
# would double this step's time and add no processor to what is checked.
heavy='DecideFromP.*:Equivalence.StoppedRunsAgree:Equivalence.ProceduresWithMixedCorrelations:Sweep*:Target.*'
heavy+=':EffectTallies.*:Run.TypeOneErrorRateMatchesAlpha:MeanBySdBound.*:Cases/SweepPoints.*:*/NullRates.*:*/DirectionalRates.*'
heavy+=':BackgroundRun.*'
status=0
for cpu in max Nehalem; do
  check_build "qemu-$cpu" build 2 "-$qemu_test_exclude:$heavy" qemu-x86_64 -cpu "$cpu" || status=1
done
exit $status
