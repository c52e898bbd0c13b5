#!/usr/bin/env bash
# Runs every example of docs/vortane-grab.md and compares what the tool
# prints with what the page shows.
# Usage: run_doc_examples.sh DOC SOURCE_DIR [EMULATOR] TOOL
# An example is a line "$ vortane-grab ARGS" (optionally after VAR=value
# settings) in a fenced block; the lines after it, up to the next "$ " line
# or the end of the block, are its stdout followed by its stderr. Examples
# run in SOURCE_DIR. Figures with a decimal point (times, rates), the
# folder of a Windows path and the frame counts of the stream statistics
# (which depend on the moment a free-running camera is read) are compared
# as placeholders, with the noun after them in the plural; progress lines
# are left out.
set -uo pipefail
doc=$1
source_dir=$2
shift 2
runner=("$@")  # the emulator, if any, and the tool

normalise() {
  sed -E -e 's/[0-9]+\.[0-9]+/#.#/g' -e 's/[A-Z]:\\[^ )]*\\/DIR\\/g' \
    -e '/from the camera:|filled by the camera|did not keep up|"(frames(Delivered|Taken)|dropped[A-Za-z]+|produced|filled|notSent)": / s/[0-9]+/#/g' \
    -e 's/# (frame|buffer)s?( |,|$)/# \1s\2/g'
}

failures=0
examples=0
run_example() {
  local command=$1 expected=$2
  local -a words environment=()
  read -ra words <<<"$command"
  while [[ ${#words[@]} -gt 0 && ${words[0]} =~ ^[A-Z_]+= ]]; do
    environment+=("${words[0]}")
    words=("${words[@]:1}")
  done
  if [[ ${words[0]} != vortane-grab ]]; then
    echo "not an example of vortane-grab: $command"
    failures=$((failures + 1))
    return
  fi
  local actual
  actual=$(cd "$source_dir" && env BRASKEL_SIM_CONFIG= "${environment[@]}" "${runner[@]}" "${words[@]:1}" 2>/tmp/doc_example_err.$$;
           cat /tmp/doc_example_err.$$)
  rm -f /tmp/doc_example_err.$$
  actual=$(printf '%s\n' "$actual" | tr -d '\r' | grep -Ev '^frames [0-9]+/[0-9]+  ' | normalise)
  expected=$(printf '%s' "$expected" | normalise)
  examples=$((examples + 1))
  if [[ $actual != "$expected" ]]; then
    failures=$((failures + 1))
    echo "FAIL: \$ $command"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | sed 's/^/  /'
  fi
}

in_block=false
command=""
expected=""
while IFS= read -r line || [[ -n $line ]]; do
  if [[ $line == '```'* ]]; then
    [[ -n $command ]] && run_example "$command" "$expected"
    command=""
    if $in_block; then in_block=false; else in_block=true; fi
  elif $in_block && [[ $line == '$ '* ]]; then
    [[ -n $command ]] && run_example "$command" "$expected"
    command=${line#'$ '}
    expected=""
  elif $in_block && [[ -n $command ]]; then
    expected+="$line"$'\n'
  fi
done <"$doc"

echo "$examples examples, $failures failed"
[[ $examples -gt 0 && $failures -eq 0 ]]
