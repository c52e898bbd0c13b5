#!/usr/bin/env bash
# The main job: sets the machine up, builds the product (the Windows build),
# shows VORTANE.dll's exports, then runs vortane-grab under Wine on the
# stand-in's simulated camera with post-processing on, leaving its PNG files
# and a screenshot of its live view in out/frames/.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$VORTANE_ROOT"

bin=build/win32/bin

# The export table as ordinal, name and, for a forwarder, its target; then
# the DLLs imported from.
print_exports() {
  local dump
  dump="$(i686-w64-mingw32-objdump -p "$bin/VORTANE.dll")"
  say "VORTANE.dll exports"
  printf '%s\n' "$dump" | awk '
    /^Export Address Table -- /      { section = "addresses"; next }
    /^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }
    /^$/                             { if (section == "names") section = "" }
    section != "" && /^\t\[/ {
      slot = $0; sub(/^\t\[ */, "", slot); sub(/\].*/, "", slot)
      if (section == "addresses") {
        ordinal[slot] = $0; sub(/.*\+base\[ */, "", ordinal[slot]); sub(/\].*/, "", ordinal[slot])
        if ($0 ~ /Forwarder RVA -- /) { target[slot] = $0; sub(/.* -- /, " -> ", target[slot]) }
      } else {
        printf "  %4s  %s%s\n", ordinal[slot], $NF, target[slot]
      }
    }'
  say "VORTANE.dll imports from: $(printf '%s\n' "$dump" | sed -n 's/^\tDLL Name: //p' | tr '\n' ' ')"
}

bash scripts/setup.sh
wine_user_prefix
# The live view of the demo needs a screen; every Wine program of the job
# runs on it.
if [ -z "${DISPLAY:-}" ]; then
  xvfb_start
  trap xvfb_stop EXIT
fi
build_preset win32 || exit 1
print_exports
wine_check "$bin/wine_probe.exe" || exit 1
bash scripts/run-grab-demo.sh build/win32
