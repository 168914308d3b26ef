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

# Two engines from the same sources. The plain one takes the emulated
# arithmetic's plain path (RHOX_NO_VECTOR_EXTENSIONS): this clang (14) turns
# the vector lanes into scalar WebAssembly badly. The second, for browsers
# with WebAssembly's 128-bit vectors, compiles the files whose steps run in
# vector lanes (SIMD_SOURCES) with them: the same two-lane code as a native
# build's portable copy; job M takes about 40 % less time in it. -O3
# (RHOX_WEB_OPT) gained nothing measurable over -O2.
CXXFLAGS=(-std=c++20 ${RHOX_WEB_OPT:--O2} -ffp-contract=off -Wall -Wextra -Werror -Isrc -Iweb/engine
          -include web/engine/to_chars_double.h ${RHOX_WEB_CXXFLAGS:-})
PLAIN_FLAGS=-DRHOX_NO_VECTOR_EXTENSIONS
SIMD_FLAGS=-msimd128
SIMD_SOURCES=(src/run/sample_sums.cpp src/stats/random.cpp)

SOURCES=(src/stats/*.cpp src/run/*.cpp src/state/*.cpp src/report/*.cpp src/study/*.cpp
         web/engine/rhox_wasm.cpp web/engine/to_chars_double.cpp)

compile() {  # compile SOURCE OBJECT FLAGS
  local src=$1 obj=$2 flags=$3 dep=${2%.o}.d
  if [ -f "$obj" ] && [ -f "$dep" ]; then
    local newer=0
    for f in $(sed -e 's/\\$//' -e 's/^[^:]*://' "$dep"); do
      if [ "$f" -nt "$obj" ]; then newer=1; break; fi
    done
    [ $newer -eq 0 ] && return 0
  fi
  echo "em++ $flags $src"
  em++ $CXXFLAGS_STR $flags -MMD -MF "$dep" -c "$src" -o "$obj"
}
export -f compile
export CXXFLAGS_STR="${CXXFLAGS[*]}"

# Everything again when the flags changed.
flags="$CXXFLAGS_STR | $PLAIN_FLAGS | $SIMD_FLAGS | ${SIMD_SOURCES[*]}"
if [ "$(cat "$OUT/obj/flags" 2>/dev/null)" != "$flags" ]; then
  rm -f "$OUT"/obj/*.o "$OUT"/obj/*.d
  printf '%s\n' "$flags" >"$OUT/obj/flags"
fi

objs=()
simd_objs=()
jobs=()
for src in "${SOURCES[@]}"; do
  obj="$OUT/obj/$(echo "$src" | tr '/' '_').o"
  objs+=("$obj")
  jobs+=("$src $obj $PLAIN_FLAGS")
  case " ${SIMD_SOURCES[*]} " in
    *" $src "*)
      obj="$OUT/obj/simd_$(echo "$src" | tr '/' '_').o"
      jobs+=("$src $obj $SIMD_FLAGS") ;;
  esac
  simd_objs+=("$obj")
done
# Two at a time: the machine is shared.
printf '%s\n' "${jobs[@]}" | xargs -P "${RHOX_WEB_JOBS:-2}" -L 1 bash -c 'compile "$0" "$1" "$2"'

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
for o in "${objs[@]}" "${simd_objs[@]}"; do [ "$o" -nt "$OUT/rhox_engine.wasm" ] && need_link=1; done
if [ $need_link -eq 1 ]; then
  mkdir -p "$OUT/simd"
  link "$OUT/simd/rhox_engine.js" "${simd_objs[@]}"
  link "$OUT/rhox_engine.js" "${objs[@]}"
  cmp -s "$OUT/rhox_engine.js" "$OUT/simd/rhox_engine.js" ||
    { echo "the two engines' loaders differ: $OUT/rhox_engine.js $OUT/simd/rhox_engine.js" >&2; exit 1; }
  mv "$OUT/simd/rhox_engine.wasm" "$OUT/rhox_engine_simd.wasm"
fi
