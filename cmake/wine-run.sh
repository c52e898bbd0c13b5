#!/usr/bin/env bash
# Runs one Windows program under Wine, quietly and without a debugger, in the
# prefix WINEPREFIX names (the tests' wrapper names the build's own), else in
# the user's. Exit codes pass through, their low 8 bits only.
#
# Wine's server and its system programs outlive the program, holding on to
# the descriptors they were started with; a test runner that waits for its
# output pipe to close would wait for them. So the server and the system
# programs are always started here, or by scripts/wine-session.sh, with their
# descriptors on /dev/null, once, under a lock: the first start in a new
# prefix creates it, slowly and with messages on the console. A server
# started here lives on for a minute after the last program.
: "${WINEPREFIX:=${VORTANE_WINEPREFIX:-$HOME/.cache/vortane/wineprefix}}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
mkdir -p "$WINEPREFIX"
ready="$WINEPREFIX/.vortane-ready"
(
  flock 9
  # Exit 0: a new server, not yet warm; 2: one already runs.
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || [ ! -e "$ready" ]; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- && touch "$ready"
  fi
) 9>>"$WINEPREFIX/.vortane-lock"
# A run that Wine ends by a signal (shell status above 128), or with its own
# "failed to open" status 53, before the program wrote a byte is Wine failing
# to start it, and is started once more, with a line saying so. A signal after the program wrote anything is the
# program's own end and passes on like any exit code. Only when the output
# goes to a file or pipe (as under CTest) can that be told: on a terminal the
# program runs once, plainly.
if [ -t 1 ]; then
  exec wine "$@"
fi
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
run_once() {
  status=0
  wine "$@" > >(tee "$output") || status=$?
  wait $! 2>/dev/null || true  # tee has written everything
}
run_once "$@"
if { [ "$status" -gt 128 ] || [ "$status" -eq 53 ]; } && [ ! -s "$output" ]; then
  echo "wine-run: Wine ended with status $status before the program wrote anything: Wine did not start it; starting it once more" >&2
  run_once "$@"
fi
exit "$status"
