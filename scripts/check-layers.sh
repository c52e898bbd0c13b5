#!/usr/bin/env bash
# Fails on any upward include. The layers, bottom to top, are those of
# docs/architecture.md; a file may include files of its own layer and of the
# layers below it, and nothing else of the tree. The image kernels of
# src/imaging/ start no thread and call nothing of the system.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(vortane platform base features imaging camera digitizer grab control api)

rank() {  # LAYER: its place from the bottom, or nothing for a folder that is none
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then
      echo "$i"
      return
    fi
  done
}

layer_of() {  # FILE: the layer folder of a file of the tree
  case "$1" in
    include/vortane/*) echo vortane ;;
    src/*) local path="${1#src/}" && echo "${path%%/*}" ;;
  esac
}

failures=0
while IFS= read -r file; do
  own="$(layer_of "$file")"
  own_rank="$(rank "$own")"
  if [ -z "$own_rank" ]; then
    echo "not in a layer: $file (add its folder to the layers of $0 and docs/architecture.md)"
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r included; do
    # A path beside the including file, else one from the include root.
    if [ -f "$(dirname "$file")/$included" ]; then
      target_rank="$(rank "$(layer_of "$(realpath -m --relative-to=. "$(dirname "$file")/$included")")")"
    else
      target_rank="$(rank "${included%%/*}")"
    fi
    if [ -n "$target_rank" ] && [ "$target_rank" -le "$own_rank" ]; then continue; fi
    echo "upward include: $file includes \"$included\" ($own may include only ${layers[*]:0:$((own_rank + 1))})"
    failures=$((failures + 1))
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find include/vortane src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)

# The image kernels are pure: no threads, locks, events or clocks, and no
# call into the system, neither through the kernel layer nor directly.
kernel_forbidden='platform/|windows\.h|pthread\.h|unistd\.h|time\.h|^(thread|mutex|shared_mutex|condition_variable|future|atomic|semaphore|latch|barrier|stop_token|chrono|ctime)$'
while IFS= read -r file; do
  while IFS= read -r included; do
    if printf '%s\n' "$included" | grep -Eq "$kernel_forbidden"; then
      echo "not a pure kernel: $file includes $included (threads and system calls belong outside src/imaging/)"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file")
done < <(find src/imaging -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures problem(s)"
  exit 1
fi
echo "layers: every include goes downward"
