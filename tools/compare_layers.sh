#!/usr/bin/env bash
# How often the emulated arithmetic's logarithm and exponential change a
# polar factor or a p value against x87's (not part of CI: it takes a while).
# Usage: tools/compare_layers.sh X87_BUILD EMULATED_BUILD [FACTORS [PVALUES]]
#   (both built with the layer_check target)
set -euo pipefail
a=${1:?x87 build dir}; b=${2:?emulated build dir}
factors=${3:-100000000}; pvalues=${4:-1000000}
differ() {  # differing 8-byte records of two streams
  cmp -l <("$a/bench/layer_check" "$1" "$2") <("$b/bench/layer_check" "$1" "$2") |
    awk '{ print int(($1 - 1) / 8) }' | uniq | wc -l
}
echo "polar factors: $(differ factors "$factors") of $factors differ"
echo "p values: $(differ pvalues "$pvalues") of $pvalues differ"
