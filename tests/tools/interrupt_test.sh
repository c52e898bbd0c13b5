#!/usr/bin/env bash
# Ctrl-C during a grab that waits for a line trigger that never comes:
#  - the first ends a continuous grab after the halt, with the summary, and
#    says how long stopping can take;
#  - a second one, while the halt waits out a long time-out, ends the
#    process at once with exit status 130.
# Usage: interrupt_test.sh TOOL WORK_DIR
set -uo pipefail
tool=$1
work=$2/interrupt
rm -rf "$work" && mkdir -p "$work"

fail() { echo "FAIL: $*"; for f in "$work"/*.out "$work"/*.err; do echo "--- $f"; cat "$f"; done; exit 1; }

# Waits up to 10 s for `pattern` in `file`.
wait_for() {
  local file=$1 pattern=$2
  for _ in $(seq 100); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no '$pattern' in $file"
}

# Waits up to 10 s for process `pid` to end; its exit status in $ended.
wait_end() {
  local pid=$1
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; ended=$?; return 0; fi
    sleep 0.1
  done
  kill -KILL "$pid"
  fail "the tool did not end"
}

# Started with job control off, a background job ignores SIGINT; the tool
# installs its own handler, so it must see the signal all the same.
run() {
  local name=$1; shift
  "$tool" grab -m continuous -n 1 --trigger-mode on --trigger-source line1 --max-timeouts 0 "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  wait_for "$work/$name.out" "frames 0/1"  # the progress line: the grab runs
}

run first --timeout 1000
kill -INT "$pid"
wait_for "$work/first.err" "stopping the grab, which can take up to the grab time-out of 1000 ms"
wait_end "$pid"
[ "$ended" -eq 1 ] || fail "exit status $ended after one Ctrl-C, expected 1"
grep -q "frames delivered *0 of 1" "$work/first.out" || fail "no summary after one Ctrl-C"
grep -q "^vortane-grab: interrupted after 0 frames$" "$work/first.err" || fail "no interruption line"

run second --timeout 60000
kill -INT "$pid"
wait_for "$work/second.err" "up to the grab time-out of 60000 ms"
kill -INT "$pid"
wait_end "$pid"
[ "$ended" -eq 130 ] || fail "exit status $ended after two Ctrl-C, expected 130"
echo "ok"
