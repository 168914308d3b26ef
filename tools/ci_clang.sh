#!/usr/bin/env bash
# CI step: the engine, rhox-batch and their tests built with Clang, once
# with each arithmetic layer (x87, as on Intel Macs; the emulated one in
# vector lanes, as on Apple silicon); their results must be those of the
# GCC build.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/ci_common.sh
install_packages clang
status=0
for layer in x87 emulated; do
  portable=OFF
  [ "$layer" = emulated ] && portable=ON
  CC=clang CXX=clang++ build_engine "build-clang-$layer" -DRHOX_PORTABLE_ARITHMETIC=$portable
  check_build "clang-$layer" "build-clang-$layer" 1 '*' || status=1
done
exit $status
