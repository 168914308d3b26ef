#!/usr/bin/env bash
# The browser checks: builds the page (./build.sh web's build step), serves
# build/web on 127.0.0.1, runs the Playwright tests in web/tests against it
# with Debian's chromium, stops the server and prints "N passed, N failed".
# Screenshots go to build/web-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. web/scripts/web_common.sh
web_install
web_build

[ -x build/rhox-batch ] || cmake --build build --target rhox-batch >/dev/null

port=${RHOX_WEB_TEST_PORT:-8181}
out=build/web-tests
rm -rf "$out" build/web-artifacts
mkdir -p "$out" build/web-artifacts
(cd web && node_modules/.bin/esbuild tests/page.test.ts --bundle --platform=node --format=esm \
   --outfile="../$out/page.test.mjs" --packages=external --log-level=warning)
# The bundle imports playwright-core and axe-core from web/node_modules.
ln -sfn "$PWD/web/node_modules" "$out/node_modules"

RHOX_WEB_PORT=$port node web/serve.mjs build/web >"$out/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q "http://127.0.0.1:$port/" "$out/server.log" 2>/dev/null && break
  sleep 0.1
done

# The development server: a request it cannot read gets 400 and the server
# goes on; validators (304 for a current copy) and gzip where asked for.
base="http://127.0.0.1:$port"
server_checks() {
  [ "$(curl -s -o /dev/null -w '%{http_code}' "$base/%E0%A4%A")" = 400 ] || { echo "a bad request is not answered 400"; return 1; }
  [ "$(curl -s -o /dev/null -w '%{http_code}' "$base/")" = 200 ] || { echo "the server stopped after a bad request"; return 1; }
  curl -s -D - -o /dev/null -H 'Accept-Encoding: gzip' "$base/worker.js" | grep -qi '^content-encoding: gzip' ||
    { echo "no gzip"; return 1; }
  local modified
  modified=$(curl -s -D - -o /dev/null "$base/index.html" | sed -n 's/^[Ll]ast-[Mm]odified: //p' | tr -d '\r')
  [ -n "$modified" ] || { echo "no Last-Modified"; return 1; }
  [ "$(curl -s -o /dev/null -w '%{http_code}' -H "If-Modified-Since: $modified" "$base/index.html")" = 304 ] ||
    { echo "no 304 for a current copy"; return 1; }
}
if server_checks; then
  server_pass=1 server_fail=0; echo "ok - the development server: 400 for a bad request and goes on, 304, gzip"
else
  server_pass=0 server_fail=1; echo "not ok - the development server"
fi

# The web build's to_chars for double, natively against the standard library's.
native_pass=0 native_fail=0
sed -e 's/^namespace std {/namespace shim {\nusing std::errc;\nusing std::to_chars_result;/' \
    -e 's/#include "to_chars_double.h"/#include <charconv>/' web/engine/to_chars_double.cpp >"$out/to_chars_shim.cpp"
if g++ -std=c++20 -O2 -Wall -Wextra -Werror web/tests/to_chars_check.cpp "$out/to_chars_shim.cpp" -o "$out/to_chars_check" &&
   "$out/to_chars_check"; then
  native_pass=1; echo "ok - to_chars(double) of the web build equals the standard library's"
else
  native_fail=1; echo "not ok - to_chars(double) of the web build differs from the standard library's"
fi

echo "Browser checks against http://127.0.0.1:$port/ (chromium $(/usr/bin/chromium --version 2>/dev/null | awk '{print $2}')):"
status=0
RHOX_WEB_URL="http://127.0.0.1:$port/" RHOX_BATCH="$PWD/build/rhox-batch" RHOX_WEB_ARTIFACTS="$PWD/build/web-artifacts" \
  node --test --test-reporter=tap --test-concurrency=1 "$out/page.test.mjs" >"$out/tap.txt" 2>&1 || status=$?
# The test names with their outcome, then the totals.
grep -E '^ *(not )?ok [0-9]+ - ' "$out/tap.txt" | grep -vE '^ok|^not ok' | sed -E 's/^ +//' || true
if [ $status -ne 0 ]; then
  echo "--- failures:"
  grep -E -A25 '^ *not ok' "$out/tap.txt" | head -120
fi
pass=$(( $(sed -n 's/^# pass //p' "$out/tap.txt" || echo 0) + native_pass + server_pass ))
fail=$(sed -n 's/^# fail //p' "$out/tap.txt")
[ -n "$fail" ] && fail=$(( fail + native_fail + server_fail ))
skip=$(sed -n 's/^# skipped //p' "$out/tap.txt")
echo "Screenshots: build/web-artifacts/"
echo "${pass:-0} passed, ${fail:-1} failed, ${skip:-0} skipped"
[ "${fail:-1}" = 0 ] && [ $status -eq 0 ] && [ $native_fail = 0 ] && [ $server_fail = 0 ]
