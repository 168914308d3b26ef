#!/usr/bin/env bash
# The browser checks: builds the page (./build.sh web's build step), serves
# build/web on 127.0.0.1 and runs the checks of web/tests/page.test.ts in
# each engine of RHOX_WEB_ENGINES (default: chromium firefox webkit, all
# Debian's: chromium, firefox-esr, WebKitGTK's MiniBrowser under Xvfb), then
# prints each check and "N passed, N failed" per engine and in all.
# Screenshots go to build/web-artifacts/ (ENGINE-*.png).
# Ports: RHOX_WEB_TEST_PORT (the page, default 8181), RHOX_WEBKIT_DRIVER_PORT
# (WebKitWebDriver, default the page's + 1), RHOX_WEB_TEST_DISPLAY (Xvfb, default 99).
# The page's port + 2 is a static host's (python3 -m http.server), + 3 the
# offline check's own server (it stops it).
set -euo pipefail
cd "$(dirname "$0")/../.."
. web/scripts/web_common.sh
web_install
engines=${RHOX_WEB_ENGINES:-chromium firefox webkit}
install_packages firefox-esr webkit2gtk-driver xvfb
web_build

[ -x build/rhox-batch ] || cmake --build build --target rhox-batch >/dev/null

port=${RHOX_WEB_TEST_PORT:-8181}
out=build/web-tests
rm -rf "$out" build/web-artifacts
mkdir -p "$out" build/web-artifacts
(cd web && node_modules/.bin/esbuild tests/page.test.ts --bundle --platform=node --format=esm \
   --outfile="../$out/page.test.mjs" --packages=external --log-level=warning)
# The bundle imports the engines' drivers and axe-core from web/node_modules.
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

# WebKit needs a display: a virtual one (tall, for screenshots of whole pages),
# and WebKitWebDriver on it.
helpers=()
trap 'kill $server "${helpers[@]}" 2>/dev/null || true' EXIT
if [[ " $engines " == *" webkit "* ]]; then
  display=${RHOX_WEB_TEST_DISPLAY:-99}
  wd_port=${RHOX_WEBKIT_DRIVER_PORT:-$((port + 1))}
  Xvfb ":$display" -screen 0 1400x12000x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  helpers+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  DISPLAY=":$display" WebKitWebDriver --port="$wd_port" >"$out/webkitwebdriver.log" 2>&1 &
  helpers+=($!)
  for _ in $(seq 50); do curl -s "http://127.0.0.1:$wd_port/status" >/dev/null && break; sleep 0.1; done
  export RHOX_WEBKIT_DRIVER="http://127.0.0.1:$wd_port"
fi

version() {
  case $1 in
    chromium) /usr/bin/chromium --version 2>/dev/null | awk '{print $2}' ;;
    firefox) /usr/bin/firefox-esr --version 2>/dev/null | awk '{print $3}' ;;
    webkit) dpkg-query -W -f='${Version}' webkit2gtk-driver 2>/dev/null ;;
  esac
}

status=0
pass=$((native_pass + server_pass)) fail=$((native_fail + server_fail)) skip=0
for engine in $engines; do
  echo "Browser checks in $engine $(version "$engine") against http://127.0.0.1:$port/:"
  tap="$out/tap-$engine.txt" rc=0
  RHOX_BROWSER=$engine RHOX_WEB_URL="http://127.0.0.1:$port/" RHOX_BATCH="$PWD/build/rhox-batch" \
    RHOX_WEB_ARTIFACTS="$PWD/build/web-artifacts" \
    node --test --test-reporter=tap --test-concurrency=1 ${RHOX_WEB_TEST_PATTERN:+--test-name-pattern="$RHOX_WEB_TEST_PATTERN"} "$out/page.test.mjs" >"$tap" 2>&1 || rc=$?
  # The test names with their outcome, then the engine's totals.
  grep -E '^ *(not )?ok [0-9]+ - ' "$tap" | grep -vE '^(ok|not ok) [0-9]+ - [^#]*$' | sed -E 's/^ +/  /' || true
  p=$(sed -n 's/^# pass //p' "$tap") f=$(sed -n 's/^# fail //p' "$tap") s=$(sed -n 's/^# skipped //p' "$tap")
  t=$(sed -n 's/^# todo //p' "$tap")
  [ -n "$f" ] || f=1  # no totals: the run itself broke
  if [ $rc -ne 0 ] || [ "$f" != 0 ]; then
    status=1
    echo "--- $engine failures:"
    grep -E -A25 '^ *not ok' "$tap" | head -120
    [ -n "$p" ] || tail -20 "$tap"
  fi
  echo "$engine: ${p:-0} passed, $f failed, ${s:-0} skipped, ${t:-0} todo (known faults, reported above)"
  pass=$((pass + ${p:-0})) fail=$((fail + f)) skip=$((skip + ${s:-0}))
done
# Any static host serves the page as it is: one study (its counts and its
# JSON download against rhox-batch) again, served by Python's http.server,
# which sends none of our server's headers.
if [[ " $engines " == *" chromium "* ]] && [ -z "${RHOX_WEB_TEST_PATTERN:-}" ]; then
  static_port=$((port + 2))
  /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory build/web "$static_port" >"$out/static.log" 2>&1 &
  helpers+=($!)
  for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$static_port/" && break; sleep 0.1; done
  tap="$out/tap-static.txt" rc=0
  RHOX_BROWSER=chromium RHOX_WEB_URL="http://127.0.0.1:$static_port/" RHOX_BATCH="$PWD/build/rhox-batch" \
    RHOX_WEB_ARTIFACTS="$PWD/build/web-artifacts/static" \
    node --test --test-reporter=tap --test-concurrency=1 --test-name-pattern='^study: uniform rho .2, all pairs of 7$' \
    "$out/page.test.mjs" >"$tap" 2>&1 || rc=$?
  p=$(sed -n 's/^# pass //p' "$tap") f=$(sed -n 's/^# fail //p' "$tap")
  [ -n "$f" ] || f=1
  if [ $rc -ne 0 ] || [ "$f" != 0 ] || [ "${p:-0}" = 0 ]; then
    status=1 fail=$((fail + 1))
    echo "not ok - a static host (python3 -m http.server): the study's counts and JSON"
    grep -E -A25 '^ *not ok' "$tap" | head -60
  else
    pass=$((pass + 1))
    echo "ok - a static host (python3 -m http.server): the study's counts and JSON as rhox-batch's"
  fi
fi
echo "Screenshots: build/web-artifacts/"
echo "All engines and the server and to_chars checks: $pass passed, $fail failed, $skip skipped"
[ $fail = 0 ] && [ $status -eq 0 ]
