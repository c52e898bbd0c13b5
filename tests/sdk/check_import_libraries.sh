#!/bin/sh
# check_import_libraries.sh GNU_LIBRARY MSVC_LIBRARY: each import library of
# VORTANE.dll defines, for every one of the twelve exports, the stdcall name
# a caller's compiler emits (_Name@bytes) and its __imp_ pointer, and nothing
# besides; the Microsoft-style one imports each under the plain name (name
# type "undecorate"), the mingw one names the plain export in its .idata.
set -eu
[ "$#" -eq 2 ] || { echo "usage: $0 GNU_LIBRARY MSVC_LIBRARY" >&2; exit 2; }
expected='IMappAllocDefault@24 IMappFreeDefault@20 IMdigAlloc@20 IMdigFree@4 IMdigGrab@8 IMdigGrabWait@8
IMdigGrabContinuous@8 IMdigHalt@4 IMdigControl@16 IMdigInquire@12 IMdigHookFunction@16 MdigGetHookInfo@16'
wanted="$(for name in $expected; do echo "_$name"; echo "__imp__$name"; done | sort)"
status=0
for library in "$1" "$2"; do
  found="$(llvm-nm --defined-only "$library" 2>/dev/null |
    awk '$3 ~ /^(__imp__|_)[A-Za-z]+@[0-9]+$/ { print $3 }' | sort)"
  if [ "$found" != "$wanted" ]; then
    echo "$library: stdcall symbols differ from the twelve exports:"
    printf '%s\n' "$found" | diff - /dev/fd/3 3<<EOF2 || true
$wanted
EOF2
    status=1
  fi
done
imports="$(llvm-readobj "$2" | awk '/^Name type: / { type = $3 } /^Symbol: _[A-Za-z]/ { print type }' | sort -u)"
[ "$imports" = undecorate ] || { echo "$2: name types '$imports', not only 'undecorate'"; status=1; }
for name in $expected; do
  plain="${name%@*}"
  strings "$1" | grep -qx "$plain" || { echo "$1: no plain import name $plain"; status=1; }
done
[ "$status" -eq 0 ] && echo "import libraries: the twelve stdcall names, each imported by its plain name"
exit "$status"
