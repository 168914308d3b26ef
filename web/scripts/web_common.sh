# shellcheck shell=bash
# The web build's steps, shared by ./build.sh web and tests/web/run.sh.
# Source from the project root.
. tools/ci_common.sh  # install_packages

web_install() {
  install_packages emscripten nodejs chromium curl librsvg2-bin
  # Node from Debian comes without npm, which is its own package there.
  command -v npm >/dev/null || install_packages npm
  # The npm packages exactly as the lockfile pins them, when they changed.
  if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# The engine with em++, then the page into build/web (static files only).
web_build() {
  web/scripts/build-engine.sh build/web-engine
  (cd web && node_modules/.bin/tsc --noEmit -p .)
  node web/build.mjs build/web build/web-engine
}
