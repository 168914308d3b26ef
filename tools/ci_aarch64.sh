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
build_engine build-aarch64 -DCMAKE_TOOLCHAIN_FILE=tools/aarch64-linux-gnu.cmake
# Emulation is slow: the tests in two halves side by side, less
# qemu_test_exclude (above).
check_build aarch64 build-aarch64 2 "-$qemu_test_exclude" qemu-aarch64 -L /
