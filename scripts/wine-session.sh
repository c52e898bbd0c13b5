#!/usr/bin/env bash
# Runs one command inside a Wine session (persistent server, warmed prefix)
# on an X server of its own, for example:
#   bash scripts/wine-session.sh ctest --preset win32
set -euo pipefail
source "$(dirname "$0")/lib.sh"

[ "$#" -gt 0 ] || fail "usage: $0 COMMAND [ARGUMENT...]"
xvfb_start
wine_session_start
"$@"
