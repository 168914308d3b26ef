#!/usr/bin/env bash
# Runs rhox-batch on a fixed table of parameter sets and prints each output.
# Builds that must agree to the bit (another processor, the other arithmetic
# layer, another compiler) print the same bytes.
# Usage: tools/batch_table.sh COMMAND...   (the batch tool, with any emulator before it)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND..." >&2; exit 2; }
table=(
  "--vars 7 --scope all --rho 0.2 --sims 3000 --seed 1"
  "--vars 7 --scope all --rho 0.5 -n 2000 --sims 12 --seed 1"
  "--vars 2 --scope all -n 3 --sims 5000 --seed 7 --one-tailed"
  "--vars 3 --scope one --sims 4000 --seed -42 --alpha 0.01"
  "--vars 7 --scope twenty -n 10 --rho 0.5 --sims 2000 --seed 123 --details"
  "--vars 4 --scope all -n 29 --corr 1-2=0.9 --corr 3-4=-0.4 --mean 2=100 --sd 3=15 --sims 2000 --seed 99"
  "--vars 5 --scope all -n 50 --rho 0.2 --sims 1 --seed 2026"
  "--vars 3 --rho 0.5 --sims 2000 --seed 5 --histogram 1-2 --bins 50"
  "--vars 6 --scope all -n 12 --alpha 0.9999 --sims 2000 --seed 8 --one-tailed"
  "--vars 7 --scope all --rho 0.2 --alpha 0.0001 --sims 2000 --seed 31 --details"
)
for args in "${table[@]}"; do
  echo "# $args"
  # shellcheck disable=SC2086
  "$@" $args --format json
done
