# Shared helpers of the scripts; sourced, never run.
# shellcheck shell=bash

VORTANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Logs of the builds and test runs.
VORTANE_LOGS="$VORTANE_ROOT/build/logs"

say() { printf '==> %s\n' "$*"; }
fail() { printf 'error: %s\n' "$*" >&2; exit 1; }
problem() { printf 'error: %s\n' "$*" >&2; return 1; }

# Configures and builds one CMake preset with all cores, its output in a log;
# on failure prints the log's error lines and its end.
build_preset() {
  local preset="$1" log="$VORTANE_LOGS/$1-build.log"
  mkdir -p "$VORTANE_LOGS"
  say "$preset: configure and build (log: ${log#"$VORTANE_ROOT"/})"
  if cmake --preset "$preset" >"$log" 2>&1 && cmake --build --preset "$preset" -j "$(nproc)" >>"$log" 2>&1; then
    return 0
  fi
  grep -E 'error|Error' "$log" | head -n 40 || true
  tail -n 30 "$log"
  problem "$preset: the build failed"
}

# The Wine prefix of the Windows build's tests: the build's own, so that
# ending its server never touches a prefix in which a user runs programs.
# The test emulator (cmake/toolchain-mingw-i686.cmake) uses the same one.
test_wine_prefix() { printf '%s\n' "$VORTANE_ROOT/build/win32/wineprefix"; }
# The prefix in which the main job and the demo run vortane-grab, as a user
# would.
user_wine_prefix() { printf '%s\n' "${VORTANE_WINEPREFIX:-$HOME/.cache/vortane/wineprefix}"; }

# Starts a persistent Wine server for the tests' prefix and warms the prefix
# (its first use creates it), all with the descriptors on /dev/null: a server
# that holds CTest's output pipe makes CTest wait for it. The server is
# stopped when the calling shell exits.
wine_session_start() {
  export WINEPREFIX
  WINEPREFIX="$(test_wine_prefix)"
  mkdir -p "$WINEPREFIX"
  say "wine session: prefix $WINEPREFIX"
  local status=0
  wineserver -p </dev/null >/dev/null 2>&1 || status=$?
  # 2: a server for this prefix already runs; it serves this session too.
  if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
    problem "wineserver -p failed (exit $status)"
    return
  fi
  trap 'wine_session_stop; xvfb_stop' EXIT
  "$VORTANE_ROOT/cmake/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1 ||
    problem "wine cannot start a program in $WINEPREFIX"
  wine_unmanaged_windows
}

# Lets Wine draw the windows' frames itself instead of leaving them to a
# window manager, in the prefix cmake/wine-run.sh runs programs in: on an X
# server without one (Xvfb) a managed window waits two seconds for one at
# every close, and shows no title bar.
wine_unmanaged_windows() {
  "$VORTANE_ROOT/cmake/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    </dev/null >/dev/null 2>&1 || problem "wine cannot leave the window frames to itself"
}

# Starts an X server of our own (Xvfb, on the first free display) and points
# DISPLAY at it, so that Windows programs that open windows run without a
# screen and never on the user's; xvfb_stop ends it. Start it before the
# first Wine program of a prefix: the prefix's desktop process keeps the X
# server it started with.
xvfb_start() {
  local numbers
  numbers="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numbers" </dev/null >/dev/null 2>&1 &
  export VORTANE_XVFB_PID=$!
  local waited=0
  while [ ! -s "$numbers" ] && [ "$waited" -lt 100 ]; do
    kill -0 "$VORTANE_XVFB_PID" 2>/dev/null || break
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ ! -s "$numbers" ]; then
    rm -f "$numbers"
    problem "Xvfb did not start"
    return
  fi
  export DISPLAY=":$(head -n 1 "$numbers")"
  rm -f "$numbers"
  say "xvfb: display $DISPLAY"
}

xvfb_stop() {
  if [ -n "${VORTANE_XVFB_PID:-}" ]; then
    kill "$VORTANE_XVFB_PID" 2>/dev/null || true
    wait "$VORTANE_XVFB_PID" 2>/dev/null || true
    VORTANE_XVFB_PID=""
  fi
}

# Ends the tests' Wine server (and only that prefix's).
wine_session_stop() {
  WINEPREFIX="$(test_wine_prefix)" wineserver -k </dev/null >/dev/null 2>&1 || true
}

# Uses the user's prefix for the programs run from now on; its server is
# started by cmake/wine-run.sh and lingers a minute after the last program,
# and nothing here ends it.
wine_user_prefix() {
  export WINEPREFIX
  WINEPREFIX="$(user_wine_prefix)"
  say "wine: prefix $WINEPREFIX"
}

# Proves that Wine really runs 32-bit programs and hands their exit codes on:
# a Wine without 32-bit support prints a warning, runs nothing and exits 0,
# which would make every Windows test pass. `probe` is tools/wine_probe.exe.
wine_check() {
  local probe="$1" output status=0
  output="$("$VORTANE_ROOT/cmake/wine-run.sh" "$probe" 2>&1)" || status=$?
  if [ "$status" -ne 0 ] || [[ "$output" != *VORTANE-WINE-OK* ]]; then
    problem "Wine did not run the 32-bit probe (exit $status, output: $output)"
    return
  fi
  status=0
  "$VORTANE_ROOT/cmake/wine-run.sh" "$probe" 3 >/dev/null 2>&1 || status=$?
  [ "$status" -eq 3 ] || { problem "a Windows program's exit code 3 arrived as $status"; return; }
  say "wine check: 32-bit programs run, their exit codes arrive"
}
