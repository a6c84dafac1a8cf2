#!/usr/bin/env bash
# Extraction of the demo's payload (scripts/demo-payload.sh, as `make demo`
# packs it) against the usual tools, each run into a fresh folder on the
# same file system, whole processes timed with GNU time:
#   sfxpack extract -j 1 and -j 2      the setup built from the payload
#   unzip                              the same files zipped with zip -9
#   7z x                               the same files in a 7z archive (LZMA, -mx=9)
#   cp -r                              the files themselves
#   the setup under Wine, /S           pinned to one core (taskset -c 0), and free on all
# Prints the median of RUNS runs (default 7; the tools take turns within a
# run) and the ratios.
#
#   bench/versus.sh
#
# WORK (default build/versus) holds the payload, the archives and the raw
# times. NO_WINE=1 leaves out the installation under Wine. Needs `make
# native win32`.
#
# The copies made by unzip, 7z and cp stay in the page cache; the setup
# and sfxpack extract also flush what they wrote before their commit (the
# installation survives a power cut), so their time includes that.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
client=$root/build/win32/examples/Rendo.exe
work=${WORK:-$root/build/versus}
runs=${RUNS:-7}
need_built "$sfxpack" "$stub" "$client"
need_tools /usr/bin/time zip unzip 7z taskset
trap 'wine_down' EXIT
[ -n "${NO_WINE:-}" ] || wine_up

rm -rf "$work"
mkdir -p "$work"
payload=$work/payload
bash "$root/scripts/demo-payload.sh" "$client" "$payload"
"$sfxpack" build --stub "$stub" --from "$payload" -o "$work/setup.exe" --quiet
(cd "$payload" && zip -q -9 -r "$work/payload.zip" .)
(cd "$payload" && 7z a -bd -t7z -m0=LZMA -mx=9 "$work/payload.7z" . >/dev/null)
files=$(find "$payload" -type f | wc -l)
bytes=$(find "$payload" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
echo "payload: $files files, $bytes bytes; setup $(stat -c %s "$work/setup.exe")," \
  "zip $(stat -c %s "$work/payload.zip"), 7z $(stat -c %s "$work/payload.7z") bytes" | tee "$work/versus.md" >&2

dest=$work/dest
fresh() { rm -rf "$dest"; }
tools=(j1 j2 unzip 7z cp)
[ -n "${NO_WINE:-}" ] || tools+=(wine1 wine2)
for k in $(seq 1 "$runs"); do
  echo "run $k of $runs" >&2
  fresh; timed "$work/j1" "$sfxpack" extract "$work/setup.exe" "$dest" -j 1
  diff -r "$payload" "$dest" >/dev/null || { echo "versus.sh: sfxpack extract -j 1 gave other files" >&2; exit 1; }
  fresh; timed "$work/j2" "$sfxpack" extract "$work/setup.exe" "$dest" -j 2
  fresh; timed "$work/unzip" unzip -q "$work/payload.zip" -d "$dest"
  fresh; timed "$work/7z" 7z x -bd -y "-o$dest" "$work/payload.7z"
  fresh; timed "$work/cp" cp -r "$payload" "$dest"
  fresh
  if [ -z "${NO_WINE:-}" ]; then
    wine_install "$work/wine1" "$work/setup.exe" versus taskset -c 0
    wine_install "$work/wine2" "$work/setup.exe" versus
  fi
done

m() { median_of "$work/$1" 1; }
ratio() { awk -v a="$(m "$1")" -v b="$(m "$2")" 'BEGIN { printf "%.2f", a / b }'; }
{
  echo
  echo "Median wall time of $runs runs (seconds), the fastest and slowest run, the median CPU time (user + system) and max RSS."
  echo
  echo "| tool | median s | range s | CPU s | max RSS MB |"
  echo "|---|---:|---:|---:|---:|"
  for t in "${tools[@]}"; do
    case $t in
      j1) name='`sfxpack extract -j 1`' ;;
      j2) name='`sfxpack extract -j 2`' ;;
      unzip) name='`unzip` (zip -9)' ;;
      7z) name='`7z x` (LZMA)' ;;
      cp) name='`cp -r`' ;;
      wine1) name='setup `/S` under Wine, `taskset -c 0`' ;;
      wine2) name='setup `/S` under Wine, both cores' ;;
    esac
    printf '| %s | %s | %s-%s | %s | %.1f |\n' "$name" "$(m "$t")" "$(sort -g "$work/$t" | head -n1 | cut -d' ' -f1)" \
      "$(sort -g "$work/$t" | tail -n1 | cut -d' ' -f1)" "$(median_of "$work/$t" 3)" \
      "$(awk -v k="$(median_of "$work/$t" 2)" 'BEGIN { print k * 1024 / 1e6 }')"
  done
  echo
  echo "sfxpack extract: -j 1 / -j 2 = $(ratio j1 j2) (speed-up of two threads)"
  echo "sfxpack extract -j 2 / unzip = $(ratio j2 unzip); -j 1 / unzip = $(ratio j1 unzip)"
  echo "sfxpack extract -j 2 / 7z x = $(ratio j2 7z); -j 1 / 7z x = $(ratio j1 7z)"
  echo "sfxpack extract -j 2 / cp -r = $(ratio j2 cp)"
  if [ -z "${NO_WINE:-}" ]; then
    echo "setup /S under Wine: one core / both cores = $(ratio wine1 wine2)"
    echo "the setup's own log, start to result (median s): one core $(median_of "$work/wine1.engine" 1)," \
      "both cores $(median_of "$work/wine2.engine" 1)"
  fi
} | tee -a "$work/versus.md"
