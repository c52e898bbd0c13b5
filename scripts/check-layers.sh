#!/usr/bin/env bash
# Fails on any upward include. The layers, bottom to top, are those of
# docs/architecture.md; a file may include files of its own layer and of the
# layers below it, and nothing else of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(vortane platform base features imaging camera grab control api)

# The includes that still go up, each as "file included-path": the grab
# bodies and the digitizer record leave api/ in the next step of the
# redesign. An entry that no longer occurs is reported too.
allowed=(
  "src/control/digitizer_settings.h api/digitizer_slot.h"
  "src/control/setting_table.h api/digitizer_slot.h"
  "src/grab/continuous_grab.cpp api/app_context.h"
  "src/grab/continuous_grab.cpp api/hooks.h"
  "src/grab/frame_pipeline.h api/digitizer_slot.h"
  "src/grab/single_grab.cpp api/app_context.h"
)

rank() {  # LAYER: its place from the bottom, or nothing for a folder that is none
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then
      echo "$i"
      return
    fi
  done
}

failures=0
seen=()
while IFS= read -r file; do
  case "$file" in
    include/vortane/*) own=vortane ;;
    *) own="${file#src/}" && own="${own%%/*}" ;;
  esac
  own_rank="$(rank "$own")"
  while IFS= read -r included; do
    target_rank="$(rank "${included%%/*}")"
    if [ -n "$target_rank" ] && [ "$target_rank" -le "$own_rank" ]; then continue; fi
    if printf '%s\n' "${allowed[@]}" | grep -qxF "$file $included"; then
      seen+=("$file $included")
      continue
    fi
    echo "upward include: $file includes \"$included\" ($own may include only ${layers[*]:0:$((own_rank + 1))})"
    failures=$((failures + 1))
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find include/vortane src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)

for entry in "${allowed[@]}"; do
  if ! printf '%s\n' "${seen[@]}" | grep -qxF "$entry"; then
    echo "allowed upward include no longer made, remove it from $0: $entry"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures problem(s)"
  exit 1
fi
echo "layers: every include goes downward"
