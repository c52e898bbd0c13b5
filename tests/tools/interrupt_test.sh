#!/usr/bin/env bash
# Ctrl-C during a grab, and the progress line of a grab that waits:
#  - while a grab of either mode waits 20 s for a line trigger that never
#    comes, the first ends it, with the summary, within half a second;
#  - a second one, while the tool is still busy stopping (here: saving into
#    a pipe that nobody reads; natively only), ends the process at once with
#    exit status 130.
# The half second is the tool's own: it notes when the signal arrives and
# says, as it ends, how long it took from there ("stopped N ms after
# Ctrl-C"), so the delay of the signal's delivery on a loaded machine is not
# counted. What the process does after that line (leaving main, unloading
# the libraries) is bounded here, with the wall clock from the kill to the
# end, generously (5 s): far below the 20 s wait, so a tool that waited the
# trigger out still fails.
# Usage: interrupt_test.sh WORK_DIR TOOL [LAUNCHER]
# With a launcher (the Wine wrapper), the signal goes to the Windows
# program's own process, found among the launcher's descendants.
set -uo pipefail
work=$1/interrupt
tool=$2
launcher=${3:-}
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
  for _ in $(seq 1000); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; ended=$?; return 0; fi
    sleep 0.01
  done
  kill -KILL "$pid"
  fail "the tool did not end"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The process that runs the tool: the job itself, or the descendant of the
# launcher whose command line names the tool.
signal_target() {
  local job=$1 name
  if [ -z "$launcher" ]; then echo "$job"; return; fi
  name=$(basename "$tool")
  for _ in $(seq 100); do
    local pids=$job frontier=$job
    while [ -n "$frontier" ]; do
      frontier=$(for p in $frontier; do pgrep -P "$p"; done)
      pids="$pids $frontier"
    done
    for p in $pids; do
      [ "$p" != "$job" ] && tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -qF "$name" && { echo "$p"; return; }
    done
    sleep 0.1
  done
  fail "no process of $name under the launcher"
}

# Started with job control off, a background job ignores SIGINT; the tool
# installs its own handler, so it must see the signal all the same.
start() {
  local name=$1; shift
  $launcher "$tool" grab "$@" >"$work/$name.out" 2>"$work/$name.err" &
  job=$!
  target=$(signal_target "$job")
}

for mode in single continuous; do
  start "$mode" -m "$mode" -n 1 --trigger-mode on --trigger-source line1 --timeout 20000 --max-timeouts 0
  wait_for "$work/$mode.out" "frames 0/1"  # the progress line: the grab waits
  sent=$(now_ms)
  kill -INT "$target"
  wait_end "$job"
  took=$(( $(now_ms) - sent ))
  [ "$ended" -eq 1 ] || fail "$mode: exit status $ended after one Ctrl-C, expected 1"
  grep -q "stopping the grab (Ctrl-C again quits at once)" "$work/$mode.err" || fail "$mode: no stopping line"
  grep -q "frames delivered *0 of 1" "$work/$mode.out" || fail "$mode: no summary after one Ctrl-C"
  line=$(grep "^vortane-grab: interrupted after 0 frames; stopped [0-9]* ms after Ctrl-C" "$work/$mode.err" | tr -d '\r') ||
    fail "$mode: no interruption line"
  stopped=$(echo "$line" | sed 's/.*stopped \([0-9]*\) ms.*/\1/')
  echo "$mode: stopped $stopped ms after Ctrl-C by the tool's clock; $took ms from the kill to the end"
  [ "$stopped" -le 500 ] || fail "$mode: stopped $stopped ms after Ctrl-C, more than 500"
  [ "$took" -le 5000 ] || fail "$mode: ended $took ms after the kill"
done

# On a terminal the progress line says what the grab waits for; into a file
# it does not. (`script` gives the tool a terminal; natively only.)
grep -q "waiting for" "$work/single.out" && fail "a waiting line into a file"
if [ -z "$launcher" ] && command -v script >/dev/null; then
  script -qec "$tool grab -n 1 --trigger-mode on --trigger-source line1 --timeout 1500 --max-timeouts 1" /dev/null \
    >"$work/terminal.out" 2>&1
  tr '\r' '\n' <"$work/terminal.out" | grep -q "waiting for a line trigger, 1 s of 1.5" ||
    fail "no waiting line on a terminal"
fi

# The first frame's file is a pipe with no reader: saving it blocks, and the
# first Ctrl-C cannot end the grab. (Wine does not block on opening a pipe,
# so this part runs natively only.)
if [ -n "$launcher" ]; then echo "ok"; exit 0; fi
mkfifo "$work/camera0-000001.png"
start second -n 2 --every 1 --output "$work"
blocked=
for _ in $(seq 100); do
  # A thread of the tool waits in the kernel for the pipe's reader.
  cat /proc/"$target"/task/*/wchan 2>/dev/null | grep -q wait_for_partner && { blocked=1; break; }
  sleep 0.1
done
[ -n "$blocked" ] || fail "the save into the pipe did not block"
kill -INT "$target"
wait_for "$work/second.err" "stopping the grab"
kill -INT "$target"
wait_end "$job"
[ "$ended" -eq 130 ] || fail "exit status $ended after two Ctrl-C, expected 130"
echo "ok"
