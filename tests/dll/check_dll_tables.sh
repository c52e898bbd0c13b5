#!/bin/sh
# check_dll_tables.sh OBJDUMP DLL: checks the export and import tables of the
# built VORTANE.dll and its version resource:
# - a PE32 i386 image;
# - exactly the twelve plain export names, MdigGetHookInfo a forwarder to
#   MIL.#1507 and the others code of the DLL's own;
# - MIL.dll imported by ordinal only, BRASKEL.dll (when imported) by plain,
#   undecorated names, and otherwise only Windows system DLLs: the C and C++
#   runtimes are linked in;
# - a version resource.
set -eu
[ "$#" -eq 2 ] || { echo "usage: $0 OBJDUMP DLL" >&2; exit 2; }
objdump="$1"
dll="$2"

dump="$("$objdump" -p "$dll")"

printf '%s\n' "$dump" | awk '
function problem(text) { problems = problems "  " text "\n" }
BEGIN {
  split("IMappAllocDefault IMappFreeDefault IMdigAlloc IMdigFree IMdigGrab IMdigGrabWait " \
        "IMdigGrabContinuous IMdigHalt IMdigControl IMdigInquire IMdigHookFunction MdigGetHookInfo", names, " ")
  for (i in names) wanted[names[i]] = 1
  split("kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll", systemDlls, " ")
  for (i in systemDlls) allowedSystem[systemDlls[i]] = 1
}
/file format pei-i386/ { pe386 = 1 }
/^Magic[ \t]+010b[ \t]+\(PE32\)/ { pe32 = 1 }

# Export address table: "[   2] +base[   3] 7066 Forwarder RVA -- MIL.#1507"
section == "eat" && /^\t\[ *[0-9]+\]/ {
  index_ = $0; sub(/^\t\[ */, "", index_); sub(/\].*/, "", index_)
  if ($0 ~ /Forwarder RVA/) { target = $0; sub(/.*-- /, "", target); forwardTo[index_] = target }
  else if ($0 ~ /Export RVA/) { forwardTo[index_] = "" }
  eatEntries++
}
# Name table: "[   2] MdigGetHookInfo", the number an address table index.
section == "names" && /^\t\[ *[0-9]+\]/ {
  index_ = $0; sub(/^\t\[ */, "", index_); sub(/\].*/, "", index_)
  name = $NF; exported[name] = index_; exportCount++
}
/^Export Address Table -- / { section = "eat"; next }
/^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }

# Import tables: "DLL Name: MIL.dll", then "vma:  Hint/Ord Member-Name ..." and
# one line per import until a blank line.
/^\tDLL Name: / { dllName = $3; imports[dllName] = 0; section = "imports"; next }
section == "imports" && /^\tvma:/ { next }
section == "imports" && /^\t[0-9a-f]+\t/ {
  imports[dllName]++
  member = $3
  if (dllName == "MIL.dll" && member != "<none>") problem("MIL.dll imported by name: " member)
  if (dllName == "BRASKEL.dll" && (member == "<none>" || member ~ /@/))
    problem("BRASKEL.dll import not by plain name: " $2 " " member)
  next
}
/^$/ { if (section == "imports" || section == "names") section = "" }

# Top-level resource type 16 is RT_VERSION.
/^[0-9a-f]+   Entry: ID: 0x000010,/ { versionResource = 1 }

END {
  if (!pe386) problem("not an i386 PE image")
  if (!pe32) problem("not PE32")
  for (name in exported) if (!(name in wanted)) problem("unexpected export " name)
  for (name in wanted) if (!(name in exported)) problem("missing export " name)
  if (eatEntries != 12) problem("export address table has " eatEntries " entries, not 12")
  for (name in exported) {
    target = forwardTo[exported[name]]
    if (name == "MdigGetHookInfo" && target != "MIL.#1507") problem("MdigGetHookInfo forwards to \"" target "\", not MIL.#1507")
    if (name != "MdigGetHookInfo" && target != "") problem(name " is a forwarder to " target)
  }
  if (!("MIL.dll" in imports)) problem("MIL.dll not imported")
  for (dllName in imports) {
    lower = tolower(dllName)
    if (dllName == "MIL.dll" || dllName == "BRASKEL.dll") continue
    if (!(lower in allowedSystem)) problem("imports " dllName ", not a Windows system DLL")
  }
  if (!versionResource) problem("no version resource")
  if (problems != "") { printf "VORTANE.dll tables are wrong:\n%s", problems; exit 1 }
  list = ""
  for (dllName in imports) list = list " " dllName "(" imports[dllName] ")"
  print "VORTANE.dll tables: 12 exports, imports" list ", version resource"
}'
