#!/usr/bin/env bash
# The Python module (python/) and the R package (r/): each is compiled once,
# installed into a throwaway place under build/bindings, and tested, its runs
# against build/rhox-batch (RHOX_BATCH). Python: pip (offline, Debian's
# meson-python) into build/bindings/py-site, then pytest. R: R CMD build,
# then R CMD check, whose own installation is the only R build and which
# runs the testthat tests and the help pages' examples; any WARNING or ERROR
# fails. Prints what each checked and how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
PY=/usr/bin/python3  # Debian's packages are for Debian's Python
out=$PWD/build/bindings
mkdir -p "$out"
[ -x build/rhox-batch ] || cmake --build build --target rhox-batch >/dev/null
export RHOX_BATCH=$PWD/build/rhox-batch
export MAKEFLAGS=-j"${RHOX_BINDINGS_JOBS:-2}"
failed=0

# Python: meson's build folder is kept, so that a second run rebuilds only
# what changed.
t=$SECONDS
rm -rf "$out/py-site"
if ! nice "$PY" -m pip install --quiet --no-index --no-deps --no-build-isolation --target "$out/py-site" \
       --config-settings=builddir="$out/py-build" ./python >"$out/pip.log" 2>&1; then
  tail -30 "$out/pip.log"; echo "python: the module did not build"; exit 1
fi
if (cd "$out" && PYTHONPATH="$out/py-site" "$PY" -P -m pytest -q -p no:cacheprovider "$OLDPWD/python/tests" \
      >"$out/pytest.log" 2>&1); then
  echo "python: pytest $(tail -1 "$out/pytest.log") (tests: rhox-batch's JSON, exact theory, errors, frames, Ctrl-C) in $((SECONDS - t)) s"
else
  cat "$out/pytest.log"; echo "python: pytest FAILED"; failed=1
fi

# R: ./configure copies the core into r/src/core, which R CMD build packs.
# ccache, where there is one, compiles it (R's own compiler and flags
# otherwise); R installs from a temporary folder of a new name each time.
t=$SECONDS
# Without R's -g: the check needs no debugger, and the core compiles a third
# faster without it.
printf 'CXX20FLAGS = %s\n' "$(R CMD config CXX20FLAGS | sed 's/\(^\| \)-g\( \|$\)/\1/')" >"$out/Makevars.user"
if command -v ccache >/dev/null; then
  printf 'CXX20 = ccache %s\n' "$(R CMD config CXX20)" >>"$out/Makevars.user"
  export CCACHE_NOHASHDIR=1
fi
export R_MAKEVARS_USER=$out/Makevars.user
(cd r && ./configure && ./cleanup)
rm -rf "$out/r" && mkdir -p "$out/r"
(cd "$out/r" && R CMD build --no-build-vignettes "$OLDPWD/r" >build.log 2>&1) ||
  { cat "$out/r/build.log"; echo "r: R CMD build FAILED"; exit 1; }
tarball=$(ls "$out"/r/rhox_*.tar.gz)
(cd "$out/r" && _R_CHECK_FORCE_SUGGESTS_=false nice R CMD check --no-manual "$tarball" >check.log 2>&1) || true
log=$out/r/rhox.Rcheck/00check.log
status=$(grep '^Status:' "$log" 2>/dev/null || echo "Status: no result")
tests=$(grep -h '^\[ FAIL' "$out"/r/rhox.Rcheck/tests/testthat.Rout* 2>/dev/null | tail -1 || true)
if grep -qE '^Status: .*(ERROR|WARNING)|^Status: no result' <<<"$status"; then
  cat "$out/r/check.log"; tail -40 "$out"/r/rhox.Rcheck/tests/testthat.Rout* 2>/dev/null || true
  echo "r: R CMD check FAILED ($status)"; failed=1
else
  notes=$(grep -E '^\* checking .*\.\.\. NOTE' "$log" | sed 's/^\* checking \(.*\) \.\.\. NOTE/\1/' | paste -sd ';' || true)
  echo "r: R CMD check ${status#Status: }${notes:+ ($notes)}; testthat $tests (rhox-batch's JSON, cor.test, exact theory, pwr, errors, interrupt); examples run; in $((SECONDS - t)) s"
fi
exit $failed
