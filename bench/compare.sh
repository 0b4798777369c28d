#!/usr/bin/env bash
# Measures one run of neldec, exec to exit, against the floor program that
# makes the same six printf calls and the same arithmetic.
#
#   bench/compare.sh [--quick] [ROUNDS [RUNS]]
#
# Builds the default preset, then times both programs with hyperfine in
# ROUNDS alternating rounds of RUNS runs each (default 20 x 500) and reports
# the median wall time of each, their ratio, and the instructions each
# executes under callgrind, which do not depend on the machine's load.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=20 runs=500
if [ "${1:-}" = --quick ]; then rounds=2 runs=20; shift; fi
rounds=${1:-$rounds} runs=${2:-$runs}
args=(7D 00 2D)

for tool in hyperfine valgrind; do
    command -v $tool >/dev/null || { echo "compare.sh needs $tool (Debian: apt-get install $tool)" >&2; exit 2; }
done

cmake --preset default >/dev/null
cmake --build --preset default --target neldec neldec_floor >/dev/null
neldec=build/default/src/neldec
floor=build/default/bench/neldec_floor

# The two must write the same bytes, or the comparison means nothing.
cmp <("$neldec" "${args[@]}") <("$floor" "${args[@]}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((round = 1; round <= rounds; ++round)); do
    hyperfine --shell=none --style=none --warmup 20 --runs "$runs" --export-csv "$work/$round.csv" \
        "$floor ${args[*]}" "$neldec ${args[*]}" >"$work/hyperfine.log" 2>&1 ||
        { cat "$work/hyperfine.log" >&2; exit 1; }
    # median column, in seconds: line 2 is the floor, line 3 neldec
    awk -F, 'NR == 2 { f = $4 } NR == 3 { print f, $4 }' "$work/$round.csv" >>"$work/medians"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
floor_median=$(awk '{ print $1 }' "$work/medians" | median)
neldec_median=$(awk '{ print $2 }' "$work/medians" | median)
ratio=$(awk '{ print $2 / $1 }' "$work/medians" | median)

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        awk '/Collected/ { print $NF }'
}
floor_instructions=$(instructions "$floor" "${args[@]}")
neldec_instructions=$(instructions "$neldec" "${args[@]}")

printf 'neldec %s, %d rounds of %d runs each, alternating\n' "${args[*]}" "$rounds" "$runs"
printf '%-8s %12s %14s\n' program 'median wall' instructions
printf '%-8s %10.1f us %14s\n' floor "$(awk -v s="$floor_median" 'BEGIN { print s * 1e6 }')" "$floor_instructions"
printf '%-8s %10.1f us %14s\n' neldec "$(awk -v s="$neldec_median" 'BEGIN { print s * 1e6 }')" "$neldec_instructions"
printf 'median ratio of wall times (neldec / floor): %.3f\n' "$ratio"
printf 'ratio of instructions: %.3f\n' "$(awk -v a="$neldec_instructions" -v b="$floor_instructions" 'BEGIN { print a / b }')"
