#!/usr/bin/env bash
# RHOX developer entry point.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build, run every test
#   ./build.sh package  install what is missing, build build/rhox_VERSION_ARCH.deb
#   ./build.sh web    install what is missing, build the page into build/web, serve it
#   ./build.sh check  the edit loop: the native build and its tests only (minutes)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ make qt6-base-dev qt6-charts-dev qt6-svg-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libboost-math-dev xvfb xauth x11-utils)
# The icon, the Debian package and its checks.
PACKAGES+=(librsvg2-bin help2man dpkg-dev file desktop-file-utils appstream)
# The Python module and the R package (tools/ci_bindings.sh).
PACKAGES+=(python3-pip python3-pybind11 python3-mesonpy python3-pytest python3-pandas
           r-base-dev r-cran-rcpp r-cran-testthat r-cran-jsonlite r-cran-pwr)

. tools/ci_common.sh  # install_packages
install_missing() { install_packages "${PACKAGES[@]}"; }

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build build -j"$(nproc)"
}

# The programs and the man page, then cpack: build/rhox_VERSION_ARCH.deb.
package() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$(nproc)" --target rhox rhox-batch rhox-batch-man
  rm -f build/rhox_*.deb
  (cd build && cpack -G DEB >/dev/null)
  ls build/rhox_*.deb
}

case "${1:-}" in
  run)
    install_missing
    build
    exec ./build/rhox
    ;;
  test)
    # Each step says when it started (minutes:seconds since this command began).
    at() { printf '== %s (at %d:%02d)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }
    install_missing
    at "native build"
    build -DRHOX_WERROR=ON
    at "ctest"
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
    # The same tests again under the address and undefined-behaviour sanitizers.
    at "tools/sanitize.sh"
    tools/sanitize.sh build-asan
    at "package"
    package
    tools/package-check.sh build
    # Other builds whose results must be the same to the bit.
    at "tests/web/run.sh"
    tests/web/run.sh
    # The same core as a Python module and an R package.
    at "tools/ci_bindings.sh"
    tools/ci_bindings.sh
    for step in tools/ci_qemu_x86.sh tools/ci_emulated.sh tools/ci_clang.sh tools/ci_aarch64.sh; do
      at "$step"
      "$step"
    done
    at "done"
    ;;
  check)
    # The native build and every engine and window test, nothing else: no
    # sanitizers, package, browsers or other processors (./build.sh test).
    install_missing
    build -DRHOX_WERROR=ON
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
    ;;
  package)
    install_missing
    package
    ;;
  web)
    . web/scripts/web_common.sh
    web_install
    web_build
    # Static files only: any web server can serve build/web; this one is for
    # trying it out (port from RHOX_WEB_PORT, default 8080).
    exec node web/serve.mjs build/web
    ;;
  *)
    echo "usage: $0 run|test|check|package|web" >&2
    exit 2
    ;;
esac
