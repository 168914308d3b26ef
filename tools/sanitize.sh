#!/usr/bin/env bash
# Builds the engine, rhox-batch and their tests, and the window tests, with
# AddressSanitizer and UndefinedBehaviorSanitizer in their own build
# directory, runs those tests, and fails on any sanitizer report, including
# one from a rhox-batch process that a test starts.
#   tools/sanitize.sh [BUILD_DIR]        (default build-asan)
#   RHOX_SANITIZE_WINDOW=0 leaves the window tests out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${1:-build-asan}
window=${RHOX_SANITIZE_WINDOW:-1}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

# Warnings are kept out by the plain build (-Werror there); the sanitizers'
# instrumentation makes GCC see array bounds it cannot prove, so not here.
# -O1, as the sanitizers' own advice goes: it compiles in about two thirds of
# -O2's time, and the checks are the same.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DRHOX_WERROR=OFF -DRHOX_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

targets=(rhox-batch rhox_engine_tests number_text_stream_tests)
if [ "$window" != 0 ]; then
  for src in tests/ui/*_test.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"

# Every report goes to a file as well as to the test's output; a report in a
# process whose exit status nobody checks is caught here all the same.
logs="$(cd "$dir" && pwd)/sanitizer-logs"  # (DIR relative to the checkout, or absolute)
rm -rf "$logs" && mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

exclude='^script_'  # the start-up script needs the real program on a display
[ "$window" = 0 ] && exclude='^script_|_test$'
status=0
(cd "$dir" && ctest --output-on-failure -j"$(nproc)" -E "$exclude") | tee "$logs/../ctest.log" || status=1
ran=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$logs/../ctest.log" | grep -Eo '[0-9]+$' || echo 0)

if compgen -G "$logs/*" >/dev/null; then
  echo "sanitize: reports:" >&2
  cat "$logs"/* >&2
  status=1
fi
echo "sanitize: address + undefined behaviour (-fno-sanitize-recover=all, leaks checked) in $dir:"
echo "  built: ${targets[*]}"
echo "  ran: $ran tests (engine and rhox-batch$([ "$window" != 0 ] && echo ', window')); reports: $(ls "$logs" | wc -l)"
exit $status
