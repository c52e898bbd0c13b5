#!/usr/bin/env bash
# getting_started.sh SOURCE_DIR BUILD_DIR EMULATOR: follows
# docs/getting-started.md from the release archive alone. The archive
# (BUILD_DIR/package/vortane-*-win32.zip, which the test sdk.package makes)
# is copied into an empty folder outside the source tree, and the page's
# commands run there as a user types them: in order, in one bash shell.
# - "$ COMMAND" in a plain fenced block is a command; the lines after it, up
#   to the next "$ " or the fence, are lines of what it prints (any number
#   standing for any number, a run of spaces for any run). Every command
#   must exit 0; the first that does not ends the run.
# - A cmake block is the CMakeLists.txt of the folder the shell is in there.
# - sh and bat blocks (the machine's set-up, Windows) are not run; the
#   packages the set-up installs must be ones scripts/setup.sh installs.
# `wine` is EMULATOR, the build's Wine wrapper (quiet, in the build's Wine
# prefix). Besides, the lines of the README's cmake block must be lines of
# the page's CMakeLists.txt, so that the README's snippet builds the
# README's example.
set -euo pipefail
[ "$#" -eq 3 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR EMULATOR" >&2; exit 2; }
source="$1" build="$2" emulator="$3"
page="$source/docs/getting-started.md"
problems=0
problem() { echo "problem: $*"; problems=$((problems + 1)); }
source "$source/tests/sdk/shown_output.sh"

archives=("$build"/package/vortane-*-win32.zip)
if [ "${#archives[@]}" -ne 1 ] || [ ! -f "${archives[0]}" ]; then
  echo "no single release archive in $build/package"
  exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/vortane-getting-started.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder" "$work/path" "$work/steps"
cp "${archives[0]}" "$work/folder/"
printf '#!/bin/sh\nPATH='\''%s'\'' exec '\''%s'\'' "$@"\n' "$PATH" "$emulator" >"$work/path/wine"
chmod +x "$work/path/wine"

# The page's blocks, one line each, tab-separated: KIND, where (line), text.
# KIND: cmd, out, cmake (a line of the CMakeLists.txt), end (of a cmake
# block), sh (a line of set-up).
scan() {
  awk '
    /^```/ {
      if (!inside) { inside = 1; fence = substr($0, 4); inCommand = 0 }
      else { if (fence == "cmake") print "end\t" FNR "\t"; inside = 0 }
      next
    }
    !inside || fence == "bat" { next }
    fence == "cmake" { print "cmake\t" FNR "\t" $0; next }
    fence == "sh" { print "sh\t" FNR "\t" $0; next }
    /^\$ / { inCommand = 1; print "cmd\t" FNR "\t" substr($0, 3); next }
    inCommand { print "out\t" FNR "\t" $0 }
  ' "$1"
}

# The script of the commands, and beside it each step's text and shown lines.
steps=0 commands="" cmake_lists=()
script="$work/commands.sh"
printf 'cd %q\n' "$work/folder" >"$script"
add_step() {  # line, the text that runs
  steps=$((steps + 1))
  printf '%s\n' "$2" >"$work/steps/$steps.text"
  : >"$work/steps/$steps.shown"
  echo "$1" >"$work/steps/$steps.line"
  printf '{\n%s\n} >%q 2>&1 </dev/null\necho $? >%q\n[ "$(cat %q)" = 0 ] || exit 1\n' "$2" \
    "$work/steps/$steps.output" "$work/steps/$steps.status" "$work/steps/$steps.status" >>"$script"
}
while IFS=$'\t' read -r kind line text; do
  case "$kind" in
    cmd) add_step "$line" "$text"; commands+="$text"$'\n' ;;
    out) printf '%s\n' "$text" >>"$work/steps/$steps.shown" ;;
    cmake) cmake_lists+=("$text") ;;
    end)
      add_step "$line" "cat >CMakeLists.txt <<'VORTANE_PAGE_END'
$(printf '%s\n' "${cmake_lists[@]}")
VORTANE_PAGE_END"
      commands+="$(printf '%s\n' "${cmake_lists[@]}")"$'\n' ;;
    sh)
      if [[ "$text" == *"apt-get install"* ]]; then
        for package in ${text#*apt-get install}; do
          [[ "$package" == -* ]] && continue
          grep -Eq "(^|[( ])${package//./\\.}( |$)" "$source/scripts/setup.sh" ||
            problem "getting-started.md:$line: setup.sh does not install $package"
        done
      fi ;;
  esac
done < <(scan "$page")

# The page builds with each toolchain, runs under Wine both ways, and copies
# a CMake program's runtime DLLs.
for needed in 'i686-w64-mingw32-gcc ' '-lvortane' 'clang ' 'vortane.lib' 'find_package(VORTANE' \
    'TARGET_RUNTIME_DLLS' 'WINEPATH=' 'wine build/'; do
  [[ "$commands" == *"$needed"* ]] || problem "getting-started.md runs nothing with '$needed'"
done
# The README's CMake lines are the page's.
while IFS= read -r text; do
  printf '%s\n' "${cmake_lists[@]}" | grep -qxF -- "$text" ||
    problem "README.md's cmake line '$text' is not in getting-started.md's CMakeLists.txt"
done < <(awk '/^```/ { inside = !inside; cmake = inside && substr($0, 4) == "cmake"; next } cmake && NF' \
  "$source/README.md")

(PATH="$work/path:$PATH" bash "$script") || true
for step in $(seq 1 "$steps"); do
  where="getting-started.md:$(cat "$work/steps/$step.line")"
  text="$(head -n 1 "$work/steps/$step.text")"
  if [ ! -f "$work/steps/$step.status" ]; then
    problem "$where: '$text' did not run"
    continue
  fi
  output="$(tr -d '\r' <"$work/steps/$step.output")"
  if [ "$(cat "$work/steps/$step.status")" != 0 ]; then
    problem "$where: '$text' exited $(cat "$work/steps/$step.status"): $(tail -n 10 <<<"$output")"
    continue
  fi
  while IFS= read -r line; do
    grep -Eq -- "$(shown_pattern "$line")" <<<"$output" ||
      problem "$where: '$text' did not print '$line'; it printed: $(head -n 20 <<<"$output")"
  done <"$work/steps/$step.shown"
done
echo "getting started: $steps steps, $problems problems"
[ "$problems" -eq 0 ]
