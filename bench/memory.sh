#!/usr/bin/env bash
# The setup's peak memory under Wine as the entries grow and as one entry
# grows: an unattended installation (`/S`) of a payload folder into a fresh
# folder, then the same setup again over it (the earlier installation's
# record is read and merged), each one process timed with GNU time (max
# RSS of the Wine process that runs the setup, Wine's own share included).
#
#   bench/memory.sh files COUNT     a folder of COUNT small files (bench/make-tree.py)
#   bench/memory.sh large MB        one file of MB megabytes (1,000,000 bytes each),
#                                   bench/make-inputs.py's mixed_1m over and over
#
# WORK (default build/memory) keeps the folders and setups. Needs
# `make native win32`. Prints "fresh" and "over" lines: seconds, KB, CPU s.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
work=${WORK:-$root/build/memory}
kind=${1:-} size=${2:-}
[[ "$kind" =~ ^(files|large)$ && "$size" =~ ^[0-9]+$ ]] || { echo "usage: bench/memory.sh files COUNT | large MB" >&2; exit 1; }
need_built "$sfxpack" "$stub"
need_tools /usr/bin/time
mkdir -p "$work"
tree=$work/$kind-$size
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree" && mkdir -p "$tree"
  if [ "$kind" = files ]; then
    python3 "$root/bench/make-tree.py" "$size" "$tree" >/dev/null
  else
    python3 "$root/bench/make-inputs.py" "$work"
    for _ in $(seq 1 "$size"); do cat "$work/mixed_1m"; done > "$tree/orvex-data.pak"
  fi
  touch "$tree.complete"
fi
setup=$work/setup-$kind-$size.exe
"$sfxpack" build --stub "$stub" --from "$tree" -o "$setup" --quiet >&2
trap wine_down EXIT
wine_up
folder=memory-$kind-$size
rm -rf "$(wine_drive_c)/$folder"
for run in fresh over; do
  out=$work/$kind-$size.$run
  rm -f "$out"
  timed "$out" "$SFX_WINE" "$setup" /S "/LOG=Z:${out//\//\\}.log" "/D=C:\\$folder"
  grep -q 'result: success' "$out.log" || { echo "the setup did not succeed: see $out.log" >&2; exit 1; }
  echo "$run: $(cat "$out")"
done
rm -rf "$(wine_drive_c)/$folder"
