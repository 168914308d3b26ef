#!/usr/bin/env bash
# Compiles the engine and the web entry point with em++ into
# OUT/rhox_engine.{js,wasm} (OUT defaults to build/web-engine).
# Object files are kept in OUT/obj and rebuilt when their source or a header
# changed (em++'s dependency files).
set -euo pipefail
cd "$(dirname "$0")/../.."
OUT=${1:-build/web-engine}
mkdir -p "$OUT/obj"
# Debian's Node lacks /usr/share/nodejs on its module path, where em++'s
# linker finds acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The emulated arithmetic takes its plain path (RHOX_NO_VECTOR_EXTENSIONS):
# this clang (14) lowers the GCC/Clang vector extensions of the lane path to
# scalar wasm badly, and job M takes 1.8 times as long that way. Wasm SIMD
# can be asked for with RHOX_WEB_SIMD_FLAGS=-msimd128 (together with
# RHOX_WEB_CXXFLAGS=-URHOX_NO_VECTOR_EXTENSIONS), but with this clang it
# makes the lanes slower still (the 64-bit lane comparisons are taken apart
# lane by lane), and it does not finish compiling the generator's polar
# lanes (src/stats/random.cpp), which then stay scalar. -O3 (RHOX_WEB_OPT)
# gained nothing measurable over -O2.
SIMD_FLAGS=${RHOX_WEB_SIMD_FLAGS-}
NO_SIMD_SOURCES=" src/stats/random.cpp "
CXXFLAGS=(-std=c++20 ${RHOX_WEB_OPT:--O2} -ffp-contract=off -Wall -Wextra -Werror -Isrc -Iweb/engine
          -include web/engine/to_chars_double.h -DRHOX_NO_VECTOR_EXTENSIONS
          ${RHOX_WEB_CXXFLAGS:-})

SOURCES=(src/stats/*.cpp src/run/*.cpp src/state/*.cpp src/report/*.cpp
         web/engine/rhox_wasm.cpp web/engine/to_chars_double.cpp)

compile() {
  local src=$1 obj=$2 dep=${2%.o}.d
  if [ -f "$obj" ] && [ -f "$dep" ]; then
    local newer=0
    for f in $(sed -e 's/\\$//' -e 's/^[^:]*://' "$dep"); do
      if [ "$f" -nt "$obj" ]; then newer=1; break; fi
    done
    [ $newer -eq 0 ] && return 0
  fi
  echo "em++ $src"
  local simd=$SIMD_FLAGS
  case "$NO_SIMD_SOURCES" in *" $src "*) simd= ;; esac
  em++ $CXXFLAGS_STR $simd -MMD -MF "$dep" -c "$src" -o "$obj"
}
export -f compile
export CXXFLAGS_STR="${CXXFLAGS[*]}" SIMD_FLAGS NO_SIMD_SOURCES

# Everything again when the flags changed.
flags="$CXXFLAGS_STR | $SIMD_FLAGS"
if [ "$(cat "$OUT/obj/flags" 2>/dev/null)" != "$flags" ]; then
  rm -f "$OUT"/obj/*.o "$OUT"/obj/*.d
  printf '%s\n' "$flags" >"$OUT/obj/flags"
fi

objs=()
jobs=()
for src in "${SOURCES[@]}"; do
  obj="$OUT/obj/$(echo "$src" | tr '/' '_').o"
  objs+=("$obj")
  jobs+=("$src $obj")
done
# Two at a time: the machine is shared.
printf '%s\n' "${jobs[@]}" | xargs -P "${RHOX_WEB_JOBS:-2}" -L 1 bash -c 'compile "$0" "$1"' 

# A second engine for browsers with WebAssembly's 128-bit vectors: the same
# objects but the sample sums compiled with -msimd128, which take two rows
# or two sums at a time there (job M about 15 % faster). The worker loads it
# where the browser validates vector instructions, else the plain one. Both
# come with the same loader; only the .wasm differs.
simd_obj="$OUT/obj/simd_src_run_sample_sums.cpp.o"
SIMD_FLAGS=-msimd128 compile src/run/sample_sums.cpp "$simd_obj"
simd_objs=()
for o in "${objs[@]}"; do
  case "$o" in */src_run_sample_sums.cpp.o) simd_objs+=("$simd_obj") ;; *) simd_objs+=("$o") ;; esac
done

link() {  # link OUT_JS OBJS...
  local js=$1
  shift
  echo "em++ -o $js"
  em++ -O2 "$@" -o "$js" \
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createRhoxEngine -sENVIRONMENT=worker,node \
    -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576 -sFILESYSTEM=0 \
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
}
need_link=0
[ -f "$OUT/rhox_engine.wasm" ] && [ -f "$OUT/rhox_engine_simd.wasm" ] || need_link=1
for o in "${objs[@]}" "$simd_obj"; do [ "$o" -nt "$OUT/rhox_engine.wasm" ] && need_link=1; done
if [ $need_link -eq 1 ]; then
  mkdir -p "$OUT/simd"
  link "$OUT/simd/rhox_engine.js" "${simd_objs[@]}"
  link "$OUT/rhox_engine.js" "${objs[@]}"
  cmp -s "$OUT/rhox_engine.js" "$OUT/simd/rhox_engine.js" ||
    { echo "the two engines' loaders differ: $OUT/rhox_engine.js $OUT/simd/rhox_engine.js" >&2; exit 1; }
  mv "$OUT/simd/rhox_engine.wasm" "$OUT/rhox_engine_simd.wasm"
fi
