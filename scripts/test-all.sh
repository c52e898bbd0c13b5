#!/usr/bin/env bash
# The test command: sets the machine up, checks that no include goes up the
# layers, then configures, builds and tests the native sanitizer builds and
# the Windows build (under Wine; its tests install the SDK and build and run
# the examples against it), and a short fuzzing run once there is a fuzz
# target. Exits non-zero if anything failed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$VORTANE_ROOT"

bash scripts/setup.sh

builds_passed=0
builds_failed=0
tests_passed=0
tests_failed=0
results=()

record() {  # NAME STATUS START_SECONDS
  local took="$((SECONDS - $3)) s"
  if [ "$2" -eq 0 ]; then
    builds_passed=$((builds_passed + 1))
    results+=("  $1: passed ($took)")
  else
    builds_failed=$((builds_failed + 1))
    results+=("  $1: FAILED ($took)")
  fi
}

# Runs one preset's tests with all cores. Prints the failures with their
# output and CTest's summary, leaving out the lines of passing tests.
test_preset() {
  local preset="$1" log="$VORTANE_LOGS/$1-ctest.log" status=0
  say "$preset: test (log: ${log#"$VORTANE_ROOT"/})"
  ctest --preset "$preset" -j "$(nproc)" --no-tests=error >"$log" 2>&1 || status=$?
  grep -Ev '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log" || true
  local summary
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" || true)"
  if [[ "$summary" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    tests_failed=$((tests_failed + BASH_REMATCH[1]))
    tests_passed=$((tests_passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  return "$status"
}

# Every include goes down the layers (scripts/check-layers.sh).
run_layer_check() {
  local status=0 start="$SECONDS"
  say "layers: includes"
  bash scripts/check-layers.sh || status=$?
  record layers "$status" "$start"
}

run_native_preset() {
  local status=0 start="$SECONDS"
  build_preset "$1" && test_preset "$1" || status=$?
  record "$1" "$status" "$start"
}

# The Windows tests on an X server of their own: the display window tests
# need one (the others switch the windows off).
run_windows_preset() {
  local status=0 start="$SECONDS"
  xvfb_start && wine_session_start && build_preset win32 && wine_check build/win32/bin/wine_probe.exe &&
    test_preset win32 || status=$?
  wine_session_stop
  xvfb_stop
  record win32 "$status" "$start"
}

# A short libFuzzer run of each fuzz program (named *_fuzz), once
# tests/fuzz/CMakeLists.txt defines one.
run_fuzz_smoke() {
  if ! grep -qs 'add_executable' tests/fuzz/CMakeLists.txt; then
    say "fuzz: no fuzz target yet, skipped"
    return
  fi
  local status=0 start="$SECONDS" program log
  if build_preset fuzz; then
    for program in build/fuzz/bin/*_fuzz; do
      log="$VORTANE_LOGS/${program##*/}.log"
      say "fuzz: ${program##*/} for 60 s (log: ${log#"$VORTANE_ROOT"/})"
      if "$program" -max_total_time=60 -print_final_stats=1 -artifact_prefix=build/fuzz/ >"$log" 2>&1; then
        tail -n 12 "$log"
      else
        status=1
        tail -n 80 "$log"
      fi
    done
  else
    status=1
  fi
  record fuzz "$status" "$start"
}

run_layer_check
run_native_preset asan
run_native_preset tsan
run_windows_preset
run_fuzz_smoke

say "results"
printf '%s\n' "${results[@]}"
echo "tests: $tests_passed passed, $tests_failed failed"
echo "builds: $builds_passed passed, $builds_failed failed"
[ "$builds_failed" -eq 0 ]
