#!/bin/sh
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
# Now and then the Wine host process itself is killed by a signal as a test
# program exits, after the program has done its work. A signal (shell status
# above 128) never comes from the Windows program, whose own crashes end it
# with the exception code's low byte: so that case alone runs once more.
status=0
wine "$@" || status=$?
if [ "$status" -gt 128 ]; then
  echo "wine-run: Wine itself died of signal $((status - 128)); running the program once more" >&2
  status=0
  wine "$@" || status=$?
fi
exit "$status"
