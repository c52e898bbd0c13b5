#!/bin/sh
# Runs one Windows program under Wine, quietly and without a debugger, in the
# build's private prefix. scripts/wine-session.sh keeps a server alive around
# a test run so that each program starts in about 0.1 s.
: "${WINEPREFIX:=${VORTANE_WINEPREFIX:-$HOME/.cache/vortane/wineprefix}}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
exec wine "$@"
