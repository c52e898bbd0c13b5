#!/usr/bin/env bash
# doc_commands.sh SOURCE_DIR BUILD_DIR: runs the commands that README.md and
# docs/*.md show to type, as written, so that a document cannot drift from
# the tool, the build or the examples (docs/getting-started.md, whose
# commands start from the release archive, has a test of its own:
# getting_started.sh). They run from a scratch root,
# BUILD_DIR/doc-commands, that links everything at the repository's root but
# build/ and out/, has the Windows build as build/win32, and its own out/;
# `vortane-grab` is the build's tool under Wine. In fenced blocks:
# - "$ COMMAND" runs in bash. The lines after it, up to the next "$ " or the
#   fence, are what it prints: each must be a line of its output, where any
#   number stands for any number and a run of spaces for any run. With no
#   output shown it must exit 0.
# - "vortane-grab ARGS   what it does" runs the tool; it must end with exit
#   status 0 or 1 (what the library reported), never refuse its command line
#   (2) or crash. One that runs "until Ctrl-C" must still run after 5 s.
#   Forms with placeholders (COMMAND, [OPTION]...) are not run.
# - A c or cpp block is one of examples/, verbatim.
# - An sh block builds, benchmarks or fuzzes, which the test command itself
#   does: the presets and scripts it names must exist.
set -euo pipefail
[ "$#" -eq 2 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2; exit 2; }
source="$1" build="$2"
root="$build/doc-commands"
problems=0
ran=0
problem() { echo "problem: $*"; problems=$((problems + 1)); }
source "$source/tests/sdk/shown_output.sh"

rm -rf "$root"
mkdir -p "$root/build" "$root/out" "$root/path" "$root/blocks"
for entry in "$source"/*; do
  case "${entry##*/}" in build | out) ;; *) ln -s "$entry" "$root/${entry##*/}" ;; esac
done
ln -s "$build" "$root/build/win32"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$source/cmake/wine-run.sh" "$build/bin/vortane-grab.exe" \
  >"$root/path/vortane-grab"
chmod +x "$root/path/vortane-grab"
export PATH="$root/path:$PATH" WINEPREFIX="$build/wineprefix"

documents=("$source/README.md")
for document in "$source"/docs/*.md; do
  [[ "$document" == */getting-started.md ]] || documents+=("$document")
done

# Each fenced block's lines, tab-separated: KIND, where (file:line), text.
# KIND: cmd, out, tool, sh, or code (text: the block's file in blocks/).
scan() {
  awk -v blocks="$root/blocks" '
    FNR == 1 { inside = 0 }
    /^```/ {
      if (!inside) {
        inside = 1; fence = substr($0, 4); start = FNR; inCommand = 0
        if (fence == "c" || fence == "cpp") { block = blocks "/" ++count "." fence; printf "" > block }
      } else {
        if (tool != "") { print tool; tool = "" }
        if (fence == "c" || fence == "cpp") { close(block); print "code\t" FILENAME ":" start "\t" block }
        inside = 0
      }
      next
    }
    !inside || fence == "json" || fence == "cmake" { next }
    fence == "c" || fence == "cpp" { print > block; next }
    fence == "sh" { print "sh\t" FILENAME ":" FNR "\t" $0; next }
    /^\$ / { inCommand = 1; print "cmd\t" FILENAME ":" FNR "\t" substr($0, 3); next }
    tool != "" && /^  +[^ ]/ { tool = tool " " $0; next }  # the description, continued
    tool != "" { print tool; tool = "" }
    /^vortane-grab / { inCommand = 0; tool = "tool\t" FILENAME ":" FNR "\t" $0; next }
    inCommand { print "out\t" FILENAME ":" FNR "\t" $0 }
  ' "${documents[@]}"
}

command="" where="" shown=()
finish_command() {
  [ -n "$command" ] || return 0
  local output status=0 line
  output="$(cd "$root" && timeout 120 bash -c "$command" 2>&1)" || status=$?
  output="${output//$'\r'/}"
  ran=$((ran + 1))
  if [ "${#shown[@]}" -eq 0 ] && [ "$status" -ne 0 ]; then
    problem "$where: '$command' exited $status: $(tail -n 5 <<<"$output")"
  fi
  for line in "${shown[@]}"; do
    grep -Eq -- "$(shown_pattern "$line")" <<<"$output" ||
      problem "$where: '$command' did not print '$line'; it printed: $(head -n 20 <<<"$output")"
  done
  command="" shown=()
}

run_tool() {  # where, the documented line
  local text="$2" args status=0 limit=120 expect=""
  args="${text%%  *}"
  if grep -Eq '\b[A-Z]{3,}\b|\[' <<<"$args"; then return; fi
  if [[ "$text" == *"until Ctrl-C"* ]]; then limit=5 expect=124; fi
  (cd "$root" && timeout "$limit" bash -c "$args" >"$root/tool-output" 2>&1) || status=$?
  ran=$((ran + 1))
  if [ -n "$expect" ]; then
    [ "$status" -eq "$expect" ] || problem "$1: '$args' ended ($status) instead of running on"
  elif [ "$status" -gt 1 ]; then
    problem "$1: '$args' exited $status: $(tail -n 3 "$root/tool-output")"
  fi
}

check_sh() {  # where, line
  local preset script
  for preset in $(grep -Eo -- '--preset [a-z0-9]+' <<<"$2" | awk '{ print $2 }'); do
    grep -q "\"name\": \"$preset\"" "$source/CMakePresets.json" || problem "$1: no preset '$preset'"
  done
  for script in $(grep -Eo 'scripts/[a-z0-9_-]+\.sh' <<<"$2"); do
    [ -f "$source/$script" ] || problem "$1: no $script"
  done
}

check_code() {  # where, block file
  local example found=""
  for example in "$source"/examples/*.c "$source"/examples/*.cpp; do
    cmp -s "$2" "$example" && found="$example"
  done
  [ -n "$found" ] && echo "$1: examples/$(basename "$found")" || problem "$1: the code is none of examples/ verbatim"
}

while IFS=$'\t' read -r kind where_ text; do
  case "$kind" in
    out) shown+=("$text"); continue ;;
  esac
  finish_command
  case "$kind" in
    cmd) command="$text" where="$where_" ;;
    tool) run_tool "$where_" "$text" ;;
    sh) check_sh "$where_" "$text" ;;
    code) check_code "$where_" "$text" ;;
  esac
done < <(scan)
finish_command

echo "documents: $ran commands run, $problems problems"
[ "$problems" -eq 0 ]
