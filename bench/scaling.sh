#!/usr/bin/env bash
# How the cost grows with the number of files: payload folders of 1,000,
# 10,000 and 100,000 small files (bench/make-tree.py: 1 to 64 KiB, 1,000
# folders up to four deep, Chinese names among them) go through
# `sfxpack build`, `list`, `verify --against`, `extract`, `diff` (a setup
# against itself) and the setup's unattended installation under Wine
# (`OrvexSetup.exe /S /D=C:\...`). Each command is one process timed with
# GNU time: wall seconds and peak resident memory (max RSS). Prints a table:
# time per file and peak memory per command and size, and the ratio of the
# time per file at the largest size to that at the smallest.
#
#   bench/scaling.sh [COUNT ...]        (default: 1000 10000 100000)
#
# RUNS (default 3) runs of each command at a size of at most 10,000 files,
# BIG_RUNS (default 1) above; the median is shown. WORK (default
# build/scaling) holds the folders (kept for later runs), the setups and the
# raw times. NO_WINE=1 leaves out the Wine installation. Needs `make native
# win32` (sfxpack and the stub).
#
# Under Wine the figure is the max RSS of the Wine process that runs the
# setup: Wine's own libraries and heap are in it, so it bounds the
# installer's memory from above. The first row, a setup of one small file,
# shows Wine's share on its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
work=${WORK:-$root/build/scaling}
runs=${RUNS:-3}
big_runs=${BIG_RUNS:-1}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
need_built "$sfxpack" "$stub"
need_tools /usr/bin/time
mkdir -p "$work"
trap 'wine_down' EXIT
[ -n "${NO_WINE:-}" ] || wine_up

commands=(build list verify extract diff wine)
[ -z "${NO_WINE:-}" ] || commands=(build list verify extract diff)

# measure N TREE: every command on one folder, RUNS times; times into $work/N.CMD.
measure() {
  local n=$1 tree=$2 k times=$work/$1
  local setup=$work/setup-$n.exe
  local count=$runs
  [ "$n" -le 10000 ] || count=$big_runs
  rm -f "$times".*
  for k in $(seq 1 "$count"); do
    echo "  $n files, run $k of $count" >&2
    timed "$times.build" "$sfxpack" build --stub "$stub" --from "$tree" -o "$setup" --quiet
    timed "$times.list" "$sfxpack" list "$setup"
    timed "$times.verify" "$sfxpack" verify "$setup" --against "$tree"
    rm -rf "$work/out"
    timed "$times.extract" "$sfxpack" extract "$setup" "$work/out"
    rm -rf "$work/out"
    timed "$times.diff" "$sfxpack" diff "$setup" "$setup"
    [ -n "${NO_WINE:-}" ] || wine_install "$times.wine" "$setup" "scaling$n"
  done
}

# Wine's own share: a setup of one file of 1 KiB.
if [ -z "${NO_WINE:-}" ]; then
  rm -rf "$work/one" && mkdir -p "$work/one" && head -c 1024 /dev/zero > "$work/one/one.dat"
  echo "one file (Wine's own share)" >&2
  rm -f "$work/one.wine"*
  for k in $(seq 1 "$runs"); do
    "$sfxpack" build --stub "$stub" --from "$work/one" -o "$work/setup-one.exe" --quiet
    wine_install "$work/one.wine" "$work/setup-one.exe" scaling1
  done
fi

for n in "${sizes[@]}"; do
  tree=$work/tree-$n
  if [ ! -f "$tree.complete" ]; then
    rm -rf "$tree"
    python3 "$root/bench/make-tree.py" "$n" "$tree" > "$tree.complete.tmp"
    mv "$tree.complete.tmp" "$tree.complete"
  fi
  echo "$(cat "$tree.complete")" >&2
  measure "$n" "$tree"
done

# The table.
{
  echo "Median wall time per file (µs; the whole run in brackets), CPU time (user + system) per file (µs) and peak memory (max RSS, MB = 10^6 bytes) per command."
  echo
  printf '| command |'
  for n in "${sizes[@]}"; do printf ' %s files: µs/file | CPU µs/file | MB |' "$n"; done
  [ ${#sizes[@]} -lt 2 ] || printf ' per-file %s / %s |' "${sizes[-1]}" "${sizes[0]}"
  echo
  printf '|---|'
  for _ in "${sizes[@]}"; do printf -- '---:|---:|---:|'; done
  [ ${#sizes[@]} -lt 2 ] || printf -- '---:|'
  echo
  for c in "${commands[@]}"; do
    printf '| %s |' "$c"
    first= last=
    for n in "${sizes[@]}"; do
      s=$(median_of "$work/$n.$c" 1) m=$(median_of "$work/$n.$c" 2) u=$(median_of "$work/$n.$c" 3)
      per=$(awk -v s="$s" -v n="$n" 'BEGIN { printf "%.1f", s / n * 1e6 }')
      printf ' %s (%s s) | %.1f | %.1f |' "$per" "$s" "$(awk -v u="$u" -v n="$n" 'BEGIN { print u / n * 1e6 }')" \
        "$(awk -v m="$m" 'BEGIN { print m * 1024 / 1e6 }')"
      [ -n "$first" ] || first=$per
      last=$per
    done
    [ ${#sizes[@]} -lt 2 ] || printf ' %.2f |' "$(awk -v a="$last" -v b="$first" 'BEGIN { print a / b }')"
    echo
  done
  if [ -z "${NO_WINE:-}" ]; then
    echo
    echo "Wine's own share (a setup of one 1 KiB file under /S): $(median_of "$work/one.wine" 1) s," \
      "$(awk -v m="$(median_of "$work/one.wine" 2)" 'BEGIN { printf "%.1f", m * 1024 / 1e6 }') MB max RSS."
    echo
    printf 'The setup'"'"'s own log, start to result (median s):'
    for n in "${sizes[@]}"; do printf ' %s files %s;' "$n" "$(median_of "$work/$n.wine.engine" 1)"; done
    echo
  fi
  echo
  echo "Runs per size: $runs up to 10,000 files, $big_runs above. Raw times (seconds, KB): $work/N.COMMAND"
} | tee "$work/scaling.md"
