#!/usr/bin/env bash
# How often two builds' polar factors and p values differ: a measurement
# build whose x87 layer takes the logarithm and the exponential from this
# processor's own instructions (-DRHOX_X87_INSTRUCTIONS=ON) against the
# default build shows what the software definitions change against this
# processor's x87; two default builds (x87 and emulated layer, or two
# processors) must not differ at all. Not part of CI: it takes a while.
# Usage: tools/compare_layers.sh BUILD_A BUILD_B [FACTORS [PVALUES]]
#   (both built with the layer_check target)
set -euo pipefail
a=${1:?first build dir}; b=${2:?second build dir}
factors=${3:-100000000}; pvalues=${4:-1000000}
differ() {  # differing 8-byte records of two streams
  cmp -l <("$a/bench/layer_check" "$1" "$2") <("$b/bench/layer_check" "$1" "$2") |
    awk '{ print int(($1 - 1) / 8) }' | uniq | wc -l
}
echo "polar factors: $(differ factors "$factors") of $factors differ"
echo "p values: $(differ pvalues "$pvalues") of $pvalues differ"
