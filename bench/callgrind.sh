#!/usr/bin/env bash
# Instructions per byte of the codec, both directions, on the benchmark
# inputs, counted by callgrind inside Encode()/Decode() only (start-up and
# file opening excluded). Encode is per input byte, decode per output byte.
#   bench/callgrind.sh [input ...]      (default: mixed_1m and text_128k)
# LZARI_RUN may name another build of bench/LzariRun.cpp (an earlier codec,
# for a before/after figure).
# BUILD_DIR (default build/bench) may be set; the bench preset is configured
# and built first, which makes the default inputs (bench/make-inputs.py) in
# BUILD_DIR/bench/inputs. An input that is missing or cannot be measured
# ends the script with a message and status 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
data=$build/bench/inputs
command -v valgrind >/dev/null || { echo "valgrind is missing: run scripts/install-deps.sh" >&2; exit 1; }

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target lzari_run bench_inputs >/dev/null
run=${LZARI_RUN:-$build/bench/lzari_run}

inputs=("$@")
[ ${#inputs[@]} -gt 0 ] || inputs=("$data/mixed_1m" "$data/text_128k")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # function-to-collect, then the lzari_run arguments
    local fn=$1; shift
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --toggle-collect="$fn" \
        "$run" "$@" >/dev/null 2>"$work/cg.err" || { cat "$work/cg.err" >&2; return 1; }
    awk '/^(summary|totals):/ { print $2; exit }' "$work/cg.out"
}

printf '%-12s %10s %14s %14s\n' input bytes "encode Ir/B" "decode Ir/B"
for in in "${inputs[@]}"; do
    [ -f "$in" ] || { echo "callgrind.sh: $in: not found" >&2; exit 1; }
    size=$(stat -c %s "$in")
    [ "$size" -gt 0 ] || { echo "callgrind.sh: $in is empty" >&2; exit 1; }
    "$run" encode "$in" "$work/packed" >/dev/null
    enc=$(count 'CLzariCodec::Encode()' encode "$in" "$work/packed" 1)
    dec=$(count 'CLzariCodec::Decode()' decode "$work/packed" "$work/plain" 1)
    [ -n "$enc" ] && [ -n "$dec" ] || { echo "callgrind.sh: no instruction count for $in" >&2; exit 1; }
    cmp -s "$in" "$work/plain" || { echo "round trip of $in failed" >&2; exit 1; }
    awk -v n="$(basename "$in")" -v s="$size" -v e="$enc" -v d="$dec" \
        'BEGIN { printf "%-12s %10d %14.1f %14.1f\n", n, s, e / s, d / s }'
done
