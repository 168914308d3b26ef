# shellcheck shell=bash
# Shared by build.sh (install_packages) and the CI steps that check a build
# against the x86-64 one: its results on the equivalence table and on the
# batch table must be the same bytes. Every such step is build_engine (unless
# it runs build/ itself) and then check_build. Source from the project root.

jobs=$(nproc)

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# Engine tests left out under qemu-user: the Batch suites start rhox-batch as
# a child process, which QProcess cannot do from inside qemu-user (the batch
# tool itself runs under qemu on the batch table); the exact-theory suites
# (no simulation) would take most of CI's time under emulation.
qemu_test_exclude='Batch*:ExactCoverage.*:RejectionProbability.*:CorrelationDensity.*:CriticalR.*:IndependentAnyRate.*'
qemu_test_exclude+=':ExactForPair.*:ExactForFamily.*:StepRejectionProbability.*:ProcedureExact.*:DirectionalPower.*'

# The x86-64 build's results (build/, made by build.sh), once per CI run.
reference_results() {
  mkdir -p build/ci
  if [ ! -s build/ci/x86-64-equivalence.txt ] || [ build/tests/rhox_engine_tests -nt build/ci/x86-64-equivalence.txt ]; then
    rm -f build/ci/dump.tmp
    RHOX_RESULTS_DUMP=build/ci/dump.tmp build/tests/rhox_engine_tests --gtest_filter='Settings/Equivalence.*' >/dev/null
    sort build/ci/dump.tmp >build/ci/x86-64-equivalence.txt
    rm -f build/ci/dump.tmp
    tools/batch_table.sh build/rhox-batch >build/ci/x86-64-batch.txt
  fi
}

# compare NAME: build/ci/NAME-{equivalence,batch}.txt against x86-64's.
compare_results() {
  local name=$1 ok=0
  if cmp -s "build/ci/$name-equivalence.txt" build/ci/x86-64-equivalence.txt; then
    echo "$name: equivalence table identical to x86-64 ($(wc -l <build/ci/x86-64-equivalence.txt) settings: tallies, r, p, texts, generator)"
  else
    echo "$name: equivalence table DIFFERS from x86-64:"; diff "build/ci/$name-equivalence.txt" build/ci/x86-64-equivalence.txt | head -20; ok=1
  fi
  if cmp -s "build/ci/$name-batch.txt" build/ci/x86-64-batch.txt; then
    echo "$name: rhox-batch JSON identical to x86-64 ($(grep -c '^#' build/ci/x86-64-batch.txt) parameter sets)"
  else
    echo "$name: rhox-batch JSON DIFFERS from x86-64:"; diff "build/ci/$name-batch.txt" build/ci/x86-64-batch.txt | head -20; ok=1
  fi
  return $ok
}

# build_engine DIR [CMAKE ARGS...]: the engine, rhox-batch and their tests,
# without the windows, configured with the extra arguments.
build_engine() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRHOX_WINDOWS=OFF -DRHOX_BENCHMARKS=OFF "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target rhox-batch rhox_engine_tests >/dev/null
}

# check_build NAME DIR SHARDS FILTER [RUNNER...]: runs DIR's engine tests
# (through RUNNER, e.g. qemu, in SHARDS processes side by side, with the
# gtest FILTER), which also write the equivalence table, then the batch
# table with DIR's rhox-batch, and compares both with x86-64's. Says what
# passed; returns non-zero on a failed test or a difference.
check_build() {
  local name=$1 dir=$2 shards=$3 filter=$4
  shift 4
  local runner=("$@") pids=() failed=0 i
  reference_results
  rm -f "build/ci/$name-dump.tmp" "build/ci/$name-tests-"*.log
  for ((i = 0; i < shards; i++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i GTEST_FILTER="$filter" RHOX_RESULTS_DUMP="build/ci/$name-dump.tmp" \
      "${runner[@]}" "$dir/tests/rhox_engine_tests" >"build/ci/$name-tests-$i.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { tail -40 "build/ci/$name-tests-$i.log"; failed=1; }
  done
  [ $failed -eq 0 ] || { echo "$name: engine tests FAILED"; return 1; }
  echo "$name: $(grep -hE '^\[  PASSED  \]' "build/ci/$name-tests-"*.log | tr '\n' ' ')"
  sort "build/ci/$name-dump.tmp" >"build/ci/$name-equivalence.txt"
  rm -f "build/ci/$name-dump.tmp"
  tools/batch_table.sh "${runner[@]}" "$dir/rhox-batch" >"build/ci/$name-batch.txt"
  compare_results "$name"
}
