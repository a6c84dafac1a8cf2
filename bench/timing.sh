# Sourced by bench/scaling.sh, bench/versus.sh and bench/memory.sh (after
# they set `root`): the programs they time, whole-process timing with GNU
# time, medians, and the setup run unattended under Wine.

script=$(basename "$0")
sfxpack=$root/build/native/tools/sfxpack/sfxpack
stub=$root/build/win32/app/OrvexStub.exe

# need_built FILE...: ends the script, naming what to build, when one is missing.
need_built() {
  local f
  for f in "$@"; do
    [ -f "$f" ] || { echo "$script: $f is missing; run 'make native win32' first" >&2; exit 1; }
  done
}

# need_tools COMMAND...: the same for commands that install-deps installs.
need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || { echo "$script: $t is missing: run scripts/install-deps.sh" >&2; exit 1; }
  done
}

# timed OUT CMD...: runs CMD with its output discarded; appends "SECONDS
# MAXRSS_KB CPU_SECONDS" to the file OUT: the wall time from the clock in
# nanoseconds around GNU time (whose own %e counts hundredths), the peak
# resident memory (%M) and the user and system time (%U + %S) from GNU time. A command that fails ends the script, with its
# standard error shown.
timed() {
  local out=$1; shift
  local tf err start end
  tf=$(mktemp) err=$(mktemp)
  start=$(date +%s%N)
  if ! /usr/bin/time -f '%e %M %U %S' -o "$tf" "$@" >/dev/null 2>"$err"; then
    echo "failed: $*" >&2
    cat "$err" "$tf" >&2
    rm -f "$tf" "$err"
    exit 1
  fi
  end=$(date +%s%N)
  tail -n 1 "$tf" | awk -v ns=$((end - start)) '{ printf "%.4f %d %.2f\n", ns / 1e9, $2, $3 + $4 }' >> "$out"
  rm -f "$tf" "$err"
}

# median_of FILE COLUMN: the median of a column of numbers (the lower middle
# of an even count).
median_of() {
  sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { if (NR == 0) exit 1; print v[int((NR + 1) / 2)] }'
}

# The project's Wine prefix and display, made ready once; the Wine server
# kept running between runs, so that no run pays for starting it.
wine_up() {
  source "$root/scripts/wine-env.sh"
  "$root/scripts/wine-prefix.sh" >&2
  export DISPLAY="$SFX_DISPLAY"
  "$root/scripts/xvfb-up.sh" "$DISPLAY"
  wineserver -p
  wine_running=1
}

# wine_down: ends this prefix's Wine server (and so its processes), if
# wine_up started it.
wine_down() {
  if [ -n "${wine_running:-}" ]; then
    wineserver -k 2>/dev/null || true
    wine_running=
  fi
}

# wine_drive_c: the host folder of the prefix's C: drive.
wine_drive_c() { echo "$WINEPREFIX/drive_c"; }

# wine_install OUT SETUP FOLDER [taskset...]: the setup run with /S into
# C:\FOLDER (removed first), timed as one process (wall, max RSS of the
# Wine process that runs the setup); its log is kept beside OUT, and the
# seconds from the setup's start to its result, by the log, are appended
# to OUT.engine.
wine_install() {
  local out=$1 setup=$2 folder=$3; shift 3
  rm -rf "$(wine_drive_c)/$folder"
  local log="Z:${out//\//\\}.log"
  timed "$out" "$@" "$SFX_WINE" "$setup" /S "/LOG=$log" "/D=C:\\$folder"
  grep -q 'result: success' "$out.log" || { echo "the setup did not succeed: see $out.log" >&2; exit 1; }
  awk '/result: success/ { print $1 }' "$out.log" >> "$out.engine"
  rm -rf "$(wine_drive_c)/$folder"
}
