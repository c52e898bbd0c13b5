#!/usr/bin/env bash
# Runs vortane-grab on the stand-in's default camera (Mono8, 640 x 480,
# 60 frames per second) and leaves its PNG files in out/frames/:
#   raw/camera0-000001.png        the first frame, as the camera sends it
#   processed/camera0-000001.png  the same first frame, mirrored left to
#                                 right, sharpened and turned negative
#   continuous/camera0-0000NN.png every 20th of 60 frames of a continuous
#                                 grab with the same processing
#   view/live-view.png            (Windows build) a screenshot of the live
#                                 view after 3 seconds, on an X server of
#                                 its own
# It builds nothing. Windows programs run under cmake/wine-run.sh (start a
# Wine session around it, or let wine-run.sh start its server).
#
# Usage: scripts/run-grab-demo.sh [--readme-images] [BUILD_DIR]
#   BUILD_DIR        a build tree (default build/win32)
#   --readme-images  also copy the raw and processed frames and the live
#                    view's screenshot to docs/images/
set -euo pipefail
source "$(dirname "$0")/lib.sh"

readme_images=false
if [ "${1:-}" = "--readme-images" ]; then
  readme_images=true
  shift
fi
[ "$#" -le 1 ] || fail "usage: $0 [--readme-images] [BUILD_DIR]"
build="${1:-$VORTANE_ROOT/build/win32}"
out="$VORTANE_ROOT/out/frames"

if [ -f "$build/bin/vortane-grab.exe" ]; then
  grab=("$VORTANE_ROOT/cmake/wine-run.sh" "$build/bin/vortane-grab.exe")
elif [ -x "$build/bin/vortane-grab" ]; then
  grab=("$build/bin/vortane-grab")
else
  fail "no vortane-grab in $build/bin: build it first"
fi
# The default camera, whatever the environment configures.
unset BRASKEL_SIM_CONFIG

# The live view needs the Windows build's imaging library and a screen:
# without one, Xvfb, started before the first Wine program, and Wine drawing
# the window's frame and title itself (Xvfb has no window manager).
if [ -f "$build/bin/vortane-grab.exe" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    xvfb_start
    trap xvfb_stop EXIT
  fi
  [ -z "${VORTANE_XVFB_PID:-}" ] || wine_unmanaged_windows
fi

processing=(--mirror-x --sharpen 20 --negative)
rm -rf "$out"
say "grab demo: the cameras"
"${grab[@]}" list
say "grab demo: one frame as it comes, one with processing"
"${grab[@]}" grab --frames 1 --output "$out/raw"
"${grab[@]}" grab --frames 1 "${processing[@]}" --output "$out/processed"
say "grab demo: continuous, 60 frames, every 20th saved"
"${grab[@]}" grab --mode continuous --frames 60 --every 20 "${processing[@]}" --output "$out/continuous"

expected=(raw/camera0-000001.png processed/camera0-000001.png
  continuous/camera0-000020.png continuous/camera0-000040.png continuous/camera0-000060.png)

if [ -f "$build/bin/vortane-grab.exe" ]; then
  say "grab demo: the live view for 3 seconds, processed"
  mkdir -p "$out/view"
  "${grab[@]}" view --seconds 3 "${processing[@]}" --screenshot "$out/view/live-view.png"
  expected+=(view/live-view.png)
fi
for file in "${expected[@]}"; do
  [ -s "$out/$file" ] || fail "grab demo: $out/$file is missing"
done
say "grab demo: ${#expected[@]} PNG files in $out"

if "$readme_images"; then
  mkdir -p "$VORTANE_ROOT/docs/images"
  cp "$out/raw/camera0-000001.png" "$VORTANE_ROOT/docs/images/frame-raw.png"
  cp "$out/processed/camera0-000001.png" "$VORTANE_ROOT/docs/images/frame-processed.png"
  [ ! -s "$out/view/live-view.png" ] || cp "$out/view/live-view.png" "$VORTANE_ROOT/docs/images/live-view.png"
  say "grab demo: the README's images in docs/images/ updated"
fi
