#!/usr/bin/env bash
# Checks the Debian package that `./build.sh package` made in BUILD_DIR: its
# name, dependencies and files, the desktop entry, AppStream metainfo, icon,
# man page and licence; that `cmake --install` installs the same files; then
# installs it with apt-get, runs /usr/bin/rhox-batch on a small job (its output
# must equal the build's), checks that /usr/bin/rhox opens its main window on
# Xvfb, and removes the package again unless it was installed before.
# Usage: tools/package-check.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

fail() { echo "package-check: FAIL: $*" >&2; exit 1; }
ok() { echo "package-check: ok: $*"; }

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

shopt -s nullglob
debs=("$build_dir"/rhox_*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || fail "expected one rhox_*.deb in $build_dir, found ${#debs[@]}"
deb=${debs[0]}

# --- The package file -------------------------------------------------------
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "rhox_${version}_${arch}.deb" ] || fail "$deb is not named rhox_${version}_${arch}.deb"
[ "$arch" = "$(dpkg --print-architecture)" ] || fail "architecture $arch, this machine is $(dpkg --print-architecture)"
[ "$("$build_dir"/rhox-batch --version)" = "rhox-batch $version" ] || fail "rhox-batch --version does not say $version"
ok "$(basename "$deb"): package rhox, version $version (as rhox-batch --version), architecture $arch"

depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends")
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6; do
  grep -qxF "$lib" <<<"$depends_names" || fail "Depends lacks $lib: $depends"
done
ok "Depends (dpkg-shlibdeps): $depends"

app_id=$(sed -n 's/^RHOX_APP_ID:STRING=//p' "$build_dir/CMakeCache.txt")
[ -n "$app_id" ] || fail "no RHOX_APP_ID in $build_dir/CMakeCache.txt"
expected=$(sort <<EOF
/usr/bin/rhox
/usr/bin/rhox-batch
/usr/share/applications/$app_id.desktop
/usr/share/icons/hicolor/scalable/apps/$app_id.svg
/usr/share/metainfo/$app_id.metainfo.xml
/usr/share/man/man1/rhox-batch.1.gz
/usr/share/doc/rhox/copyright
/usr/share/doc/rhox/LICENSE
EOF
)
in_deb=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./|/|' | sort)
[ "$in_deb" = "$expected" ] || fail "files in the package differ from the expected list:
$(diff <(echo "$expected") <(echo "$in_deb") || true)"
ok "the package holds exactly: $(tr '\n' ' ' <<<"$in_deb")"

work=$(mktemp -d)
installed_here=false
cleanup() {
  rm -rf "$work"
  if $installed_here; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq -o DPkg::Lock::Timeout=300 rhox >/dev/null
    if [ -e /usr/bin/rhox ] || [ -e /usr/bin/rhox-batch ]; then
      echo "package-check: FAIL: /usr/bin/rhox is still there after apt-get purge rhox" >&2
      exit 1
    fi
    echo "package-check: ok: removed the package again (apt-get purge rhox); /usr/bin/rhox is gone"
  fi
}
trap cleanup EXIT

dpkg-deb -x "$deb" "$work/deb"
desktop-file-validate "$work/deb/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
ok "desktop-file-validate $app_id.desktop"
appstreamcli validate --no-net "$work/deb/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.txt" 2>&1 \
  || { cat "$work/appstream.txt" >&2; fail "appstreamcli validate --no-net"; }
grep -q '<caption>' "$work/deb/usr/share/metainfo/$app_id.metainfo.xml" || fail "no screenshot caption"
grep -q "<release version=\"$version\"" "$work/deb/usr/share/metainfo/$app_id.metainfo.xml" \
  || fail "the metainfo's release is not $version"
ok "appstreamcli validate --no-net $app_id.metainfo.xml (release $version, screenshot with caption)"
grep -q "^Icon=$app_id$" "$work/deb/usr/share/applications/$app_id.desktop" || fail "the desktop entry's Icon is not $app_id"
file -b "$work/deb/usr/share/icons/hicolor/scalable/apps/$app_id.svg" | grep -q SVG || fail "the icon is no SVG"
ok "icon $app_id.svg is an SVG in hicolor/scalable, named by the desktop entry"

man=$(zcat "$work/deb/usr/share/man/man1/rhox-batch.1.gz")
grep -q '^\.TH RHOX-BATCH "1"' <<<"$man" || fail "rhox-batch.1 has no .TH RHOX-BATCH 1 header"
# Every option that --help lists is documented (the man page writes - as \-).
options=$("$build_dir"/rhox-batch --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)
for opt in $options; do
  grep -qF -- "${opt//-/\\-}" <<<"$man" || fail "rhox-batch.1 does not mention $opt"
done
ok "man page rhox-batch(1) documents all $(wc -w <<<"$options") long options of --help"

cmp -s "$work/deb/usr/share/doc/rhox/LICENSE" LICENSE || fail "/usr/share/doc/rhox/LICENSE differs from LICENSE"
grep -q '^License: Expat$' "$work/deb/usr/share/doc/rhox/copyright" || fail "copyright names no licence"
ok "licence in /usr/share/doc/rhox (copyright, LICENSE)"

# --- cmake --install installs the same files ----------------------------------
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
by_cmake=$(cd "$work/prefix" && find . -type f -o -type l | sed 's|^\.|/usr|' | sort)
[ "$by_cmake" = "$expected" ] || fail "cmake --install differs from the package:
$(diff <(echo "$expected") <(echo "$by_cmake") || true)"
ok "cmake --install --prefix DIR installs the same $(wc -l <<<"$expected") files"

# --- Installed with apt-get -------------------------------------------------------
# One check at a time on this machine: they install and remove the same package.
exec 9>/tmp/rhox-package-check.lock
flock -w 900 9 || fail "another package check holds /tmp/rhox-package-check.lock"
if dpkg-query -W -f='${Status}' rhox 2>/dev/null | grep -q "install ok installed"; then
  echo "package-check: note: rhox was installed before; this build replaces it and stays installed"
else
  installed_here=true
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$(realpath "$deb")" \
  >"$work/apt.txt" 2>&1 || { cat "$work/apt.txt" >&2; fail "apt-get install $deb"; }
[ "$(dpkg-query -W -f='${Version}' rhox)" = "$version" ] || fail "dpkg does not list rhox $version as installed"
ok "apt-get install ./$deb"

job=(--vars 4 --scope all --rho 0.2 --sims 2000 --seed 42 --format json --details)
/usr/bin/rhox-batch "${job[@]}" >"$work/installed.json" || fail "/usr/bin/rhox-batch ${job[*]}"
"$build_dir"/rhox-batch "${job[@]}" >"$work/built.json"
grep -q '"sims_done": 2000,' "$work/installed.json" || fail "/usr/bin/rhox-batch did not complete 2000 simulations"
cmp -s "$work/installed.json" "$work/built.json" || fail "/usr/bin/rhox-batch and $build_dir/rhox-batch differ"
ok "/usr/bin/rhox-batch ${job[*]}: 2000 simulations, output identical to $build_dir/rhox-batch"
[ -f /usr/share/man/man1/rhox-batch.1.gz ] || fail "/usr/share/man/man1/rhox-batch.1.gz not installed"

bash tests/scripts/xvfb_start.sh /usr/bin || fail "/usr/bin/rhox did not open its main window on Xvfb"
ok "/usr/bin/rhox opened its main window on Xvfb"
