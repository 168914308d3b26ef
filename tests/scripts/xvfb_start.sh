#!/usr/bin/env bash
# Starts the program on a virtual X display and checks that its main window
# appears with its caption. Usage: xvfb_start.sh BUILD_DIR
set -u
build_dir=${1:?usage: xvfb_start.sh BUILD_DIR}
app="$build_dir/rhox"
caption='RHOX: Corrimatic (version 18.9.8)'

for tool in xvfb-run xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "xvfb_start: $tool is not installed" >&2
    exit 1
  fi
done
[ -x "$app" ] || { echo "xvfb_start: no program at $app" >&2; exit 1; }

# Inside the virtual display: start the program, wait for its window, end it.
inner=$(cat <<'INNER'
app=$1; caption=$2
unset QT_QPA_PLATFORM
"$app" >/dev/null 2>&1 &
pid=$!
found=1
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "xvfb_start: the program ended before its window appeared" >&2
    break
  fi
  if xwininfo -root -tree 2>/dev/null | grep -qF "\"$caption\""; then
    found=0
    break
  fi
  sleep 0.2
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $found
INNER
)

if xvfb-run -a bash -c "$inner" xvfb_inner "$app" "$caption"; then
  echo "xvfb_start: window \"$caption\" appeared"
  exit 0
fi
echo "xvfb_start: no window titled \"$caption\"" >&2
exit 1
