#!/usr/bin/env bash
# sdk_test.sh STEP BUILD_DIR SOURCE_DIR EMULATOR: the installed SDK as a user
# meets it, in BUILD_DIR/sdk-test. Steps:
#   install     cmake --install of both components into sdk-test/prefix
#   layout      the files of the install; the DLLs and the tool stripped, each
#               with its .debug file and debug link; VORTANE.dll's tables
#   cmake       the examples as a CMake project of their own, with
#               find_package(VORTANE CONFIG REQUIRED) through the install's
#               toolchain file, each run under Wine
#   pkg-config  each example compiled with pkg-config's flags into the
#               install's bin/, and run there
#   package     cpack's vortane-<version>-win32.zip and its layout
#   msi         the target msi's vortane-<version>-win32.msi and its files
set -euo pipefail
[ "$#" -eq 4 ] || { echo "usage: $0 STEP BUILD_DIR SOURCE_DIR EMULATOR" >&2; exit 2; }
step="$1" build="$2" source="$3" emulator="$4"
work="$build/sdk-test"
prefix="$work/prefix"
objdump=i686-w64-mingw32-objdump
problems=0
problem() { echo "problem: $*"; problems=$((problems + 1)); }

# Runs every example in DIR (as DIR/NAME.exe, from DIR) and compares its
# output with example_outputs.txt.
run_examples() {
  local dir="$1" name output expected line index before
  for name in $(awk '!/^#/ && NF { print $1 }' "$source/tests/sdk/example_outputs.txt" | uniq); do
    if ! output="$(cd "$dir" && "$emulator" "./$name.exe" 2>&1)"; then
      problem "$name failed: $output"
      continue
    fi
    output="${output//$'\r'/}"
    mapfile -t expected < <(awk -v name="$name" '$1 == name { sub(/^[^ ]+ +/, ""); print }' \
      "$source/tests/sdk/example_outputs.txt")
    mapfile -t line <<<"$output"
    before="$problems"
    if [ "${#line[@]}" -ne "${#expected[@]}" ]; then
      problem "$name printed ${#line[@]} lines, not ${#expected[@]}: $output"
      continue
    fi
    for index in "${!expected[@]}"; do
      [[ "${line[$index]}" =~ ${expected[$index]} ]] ||
        problem "$name line $((index + 1)) '${line[$index]}' is not '${expected[$index]}'"
    done
    [ "$problems" -eq "$before" ] && echo "$name: ok"
  done
}

case "$step" in
  install)
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >"$work-install.log" 2>&1 || { cat "$work-install.log"; exit 1; }
    echo "installed into $prefix"
    ;;
  layout)
    version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION \(.*\))$/\1/p' "$build/CPackConfig.cmake" | tr -d '"')"
    for file in bin/VORTANE.dll bin/vortane-grab.exe bin/MIL.dll bin/BRASKEL.dll \
        lib/libvortane.dll.a lib/vortane.lib lib/libMIL.dll.a lib/libBRASKEL.dll.a lib/MIL.lib lib/BRASKEL.lib \
        include/vortane/vortane.h include/imaging_sim/imaging_library.h include/imaging_sim/control.h \
        include/transport_sim/control.h lib/cmake/VORTANE/VORTANEConfig.cmake \
        lib/cmake/VORTANE/VORTANEConfigVersion.cmake lib/cmake/VORTANE/toolchain-mingw-i686.cmake \
        lib/pkgconfig/vortane.pc lib/pkgconfig/vortane-simulators.pc \
        share/doc/vortane/README.md share/doc/vortane/LICENSE.txt share/doc/vortane/examples/CMakeLists.txt \
        share/doc/vortane/docs/getting-started.md share/doc/vortane/sim/README.md \
        share/doc/vortane/tools/vortane_grab/cameras-example.json; do
      [ -f "$prefix/$file" ] || problem "missing $file"
    done
    # Each stripped file, and one of its own sources as the debug
    # information that binutils finds through the debug link (checking its
    # CRC) names it.
    for file_source in VORTANE.dll:src/api/exports.cpp vortane-grab.exe:tools/vortane_grab/main.cpp \
        MIL.dll:sim/imaging/src/library_exports.cpp BRASKEL.dll:sim/transport/src/transport_exports.cpp; do
      file="${file_source%%:*}" own="${file_source#*:}"
      "$objdump" -h "$prefix/bin/$file" | grep -q ' \.debug_' && problem "$file keeps debug sections"
      units="$("$objdump" --dwarf=follow-links --dwarf=info --dwarf-depth=1 "$prefix/bin/$file" 2>&1)"
      grep -q "(loaded from .*/$file\.debug)" <<<"$units" || problem "$file: no debug information through its link"
      grep -q "DW_AT_name .*: \./$own\$" <<<"$units" || problem "$file: the debug information does not name ./$own"
    done
    sh "$source/tests/dll/check_dll_tables.sh" "$objdump" "$prefix/bin/VORTANE.dll" ||
      problem "the installed VORTANE.dll's tables"
    grep -qx "Version: $version" "$prefix/lib/pkgconfig/vortane.pc" || problem "vortane.pc is not version $version"
    ;;
  cmake)
    rm -rf "$work/examples-cmake"
    { cmake -S "$prefix/share/doc/vortane/examples" -B "$work/examples-cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/VORTANE/toolchain-mingw-i686.cmake" &&
      cmake --build "$work/examples-cmake" -j 4; } >"$work-cmake.log" 2>&1 || { cat "$work-cmake.log"; exit 1; }
    run_examples "$work/examples-cmake"
    ;;
  pkg-config)
    export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
    # shellcheck disable=SC2046
    flags=($(pkg-config --cflags --libs vortane vortane-simulators))
    for example in "$prefix"/share/doc/vortane/examples/*.c "$prefix"/share/doc/vortane/examples/*.cpp; do
      name="$(basename "${example%.*}")"
      compiler=i686-w64-mingw32-gcc-posix
      [[ "$example" == *.cpp ]] && compiler=i686-w64-mingw32-g++-posix
      "$compiler" -O2 -Wall -Wextra -Werror -Wno-unused-parameter -static "$example" "${flags[@]}" \
        -o "$prefix/bin/$name.exe" || problem "$name does not build with pkg-config's flags"
    done
    run_examples "$prefix/bin"
    ;;
  package)
    rm -f "$build"/package/vortane-*-win32.zip
    (cd "$build" && cpack) >"$work-package.log" 2>&1 || { cat "$work-package.log"; exit 1; }
    archive="$(ls "$build"/package/vortane-*-win32.zip)"
    listing="$(unzip -Z1 "$archive")"
    top="$(basename "$archive" .zip)"
    for file in bin/VORTANE.dll bin/VORTANE.dll.debug bin/vortane-grab.exe bin/MIL.dll lib/libvortane.dll.a \
        lib/vortane.lib include/vortane/vortane.h lib/cmake/VORTANE/VORTANEConfig.cmake lib/pkgconfig/vortane.pc \
        share/doc/vortane/LICENSE.txt share/doc/vortane/examples/continuous_grab.c; do
      grep -qx "$top/$file" <<<"$listing" || problem "$(basename "$archive") lacks $top/$file"
    done
    echo "$(basename "$archive"): $(wc -l <<<"$listing") entries, $(stat -c %s "$archive") bytes"
    ;;
  msi)
    rm -f "$build"/package/vortane-*-win32.msi
    cmake --build "$build" --target msi >"$work-msi.log" 2>&1 || { cat "$work-msi.log"; exit 1; }
    installer="$(ls "$build"/package/vortane-*-win32.msi)"
    listing="$(msiextract -l "$installer" 2>&1)"
    for file in bin/VORTANE.dll bin/VORTANE.dll.debug bin/vortane-grab.exe bin/MIL.dll lib/vortane.lib \
        include/vortane/vortane.h lib/cmake/VORTANE/VORTANEConfig.cmake share/doc/vortane/LICENSE.txt; do
      grep -qx "Program Files/VORTANE/$file" <<<"$listing" || problem "$(basename "$installer") lacks $file"
    done
    version="$(msiinfo export "$installer" Property 2>&1 | tr -d '\r' |
      awk -F'\t' '$1 == "ProductVersion" { print $2 }')"
    [ "$version" = "$(basename "$installer" -win32.msi | sed 's/^vortane-//')" ] ||
      problem "$(basename "$installer") has ProductVersion '$version'"
    echo "$(basename "$installer"): $(wc -l <<<"$listing") files, $(stat -c %s "$installer") bytes"
    ;;
  *) echo "unknown step $step" >&2; exit 2 ;;
esac
[ "$problems" -eq 0 ] || { echo "$problems problems"; exit 1; }
echo "sdk $step: ok"
