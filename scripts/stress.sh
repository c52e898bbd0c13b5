#!/usr/bin/env bash
# Long run of the concurrent stress of the exported interface, in one build:
#   bash scripts/stress.sh asan|tsan|win32 MINUTES [STRESS ARGUMENT...]
# The build must exist (cmake --build --preset PRESET). The run is cut into
# runs of at most 10 minutes, each with a seed of its own, until MINUTES have
# passed or a run fails; the arguments after MINUTES go to every run (for
# example --threads 6). Each run's output goes to
# build/logs/stress-PRESET-TIME.log, beside a copy of the programs it runs;
# at the end the totals are printed. A failing run prints its report and the
# command that replays its epoch.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

[ "$#" -ge 2 ] || fail "usage: $0 asan|tsan|win32 MINUTES [STRESS ARGUMENT...]"
preset="$1" minutes="$2"
shift 2
mkdir -p "$VORTANE_LOGS"
build="$VORTANE_ROOT/build/$preset"
stamp="$(date -u +%Y%m%dT%H%M%SZ)"
log="$VORTANE_LOGS/stress-$preset-$stamp.log"
# The run uses a copy of the program and the stand-ins, so that a rebuild
# meanwhile changes nothing of it.
copy="$VORTANE_LOGS/stress-$preset-$stamp"
case "$preset" in
  asan | tsan) files=(stress_exports MIL.so BRASKEL.so) ;;
  win32) files=(stress_exports.exe MIL.dll BRASKEL.dll) ;;
  *) fail "unknown build: $preset (asan, tsan or win32)" ;;
esac
for file in "${files[@]}"; do
  [ -f "$build/bin/$file" ] || fail "no $file in $build/bin: build the preset first"
done
mkdir -p "$copy"
for file in "${files[@]}"; do cp "$build/bin/$file" "$copy/"; done
case "$preset" in
  asan | tsan) program=(env LD_LIBRARY_PATH="$copy" "$copy/stress_exports") ;;
  # A Wine prefix of its own, so that the end of a test session in the
  # build's prefix (which stops its Wine server) cannot end a long run.
  win32) program=(env WINEPREFIX="$build/wineprefix-stress" "$VORTANE_ROOT/cmake/wine-run.sh"
    "$copy/stress_exports.exe") ;;
esac

: >"$log"
say "stress in $preset for $minutes minutes (log: ${log#"$VORTANE_ROOT"/})"

end=$(($(date +%s) + minutes * 60))
status=0
while [ "$(date +%s)" -lt "$end" ]; do
  left=$((end - $(date +%s)))
  seconds=$((left < 600 ? left : 600))
  [ "$seconds" -ge 5 ] || break
  if ! MIL_SIM_LIVE_VIEW=0 "${program[@]}" --seconds "$seconds" "$@" >>"$log" 2>&1; then
    status=1
    break
  fi
done

# Totals over the runs that passed, from their summary lines.
awk -v preset="$preset" '
  /^stress: passed:/ {
    runs++; epochs += $3; seconds += $6; calls += $10; callbacks += $16; callbackCalls += $19
    faults += $21; releases += $23; buffers += $27; contests += $34
  }
  END {
    printf "stress %s: %d runs (seeds) passed, %.0f s, %d epochs, %d application calls, %d callbacks making %d calls, %d faults, %d releases from callbacks, %d buffers freed after a halt from a callback, %d contests for digitizer 0\n",
      preset, runs, seconds, epochs, calls, callbacks, callbackCalls, faults, releases, buffers, contests
  }' "$log"
if [ "$status" -ne 0 ]; then
  grep -v '^    #' "$log" | sed -n '/stress: FAILED/,$p' | head -n 80
  problem "stress in $preset failed (log: ${log#"$VORTANE_ROOT"/})"
fi
