# VORTANE.dll's import libraries, one per toolchain, both made from
# src/platform/vortane_imports.def: each maps the __stdcall-decorated name a
# caller's compiler emits (_IMdigAlloc@20) to the plain export (IMdigAlloc).
# - lib/libvortane.dll.a for mingw-w64 (GNU ld and lld), by the binutils
#   dlltool with -k;
# - lib/vortane.lib for Microsoft's linker, a short-import library whose
#   entries are of the "undecorate" name type, by llvm-dlltool with -k.
# The linker's own import library of VORTANE.dll maps only the plain names,
# which no C caller of a __stdcall function references: it is put aside where
# nothing finds it.
find_program(VORTANE_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
set_target_properties(VORTANE PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/linker-import-library)

set(vortane_import_definitions ${PROJECT_SOURCE_DIR}/src/platform/vortane_imports.def)
set(VORTANE_GNU_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/lib/libvortane.dll.a)
set(VORTANE_MSVC_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/lib/vortane.lib)
add_custom_command(OUTPUT ${VORTANE_GNU_IMPORT_LIBRARY}
  COMMAND ${VORTANE_DLLTOOL} -k -d ${vortane_import_definitions} -l ${VORTANE_GNU_IMPORT_LIBRARY}
  DEPENDS ${vortane_import_definitions} VERBATIM)
add_custom_command(OUTPUT ${VORTANE_MSVC_IMPORT_LIBRARY}
  COMMAND ${VORTANE_LLVM_DLLTOOL} -m i386 -k -d ${vortane_import_definitions} -l ${VORTANE_MSVC_IMPORT_LIBRARY}
  DEPENDS ${vortane_import_definitions} VERBATIM)
add_custom_target(vortane_dll_import_libraries ALL DEPENDS ${VORTANE_GNU_IMPORT_LIBRARY} ${VORTANE_MSVC_IMPORT_LIBRARY})

# The stand-ins' import libraries for Microsoft's linker, lib/MIL.lib and
# lib/BRASKEL.lib, from their export definitions (mingw-w64's are the
# linker's own: libMIL.dll.a, libBRASKEL.dll.a). MIL.lib imports the
# decorated imaging functions by ordinal, as the DLL exports them.
set(VORTANE_MSVC_SIMULATOR_LIBRARIES ${CMAKE_BINARY_DIR}/lib/MIL.lib ${CMAKE_BINARY_DIR}/lib/BRASKEL.lib)
foreach(library MIL:${PROJECT_SOURCE_DIR}/sim/imaging/MIL.def BRASKEL:${PROJECT_SOURCE_DIR}/sim/transport/braskel.def)
  string(REPLACE ":" ";" library "${library}")
  list(GET library 0 name)
  list(GET library 1 definitions)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/lib/${name}.lib
    COMMAND ${VORTANE_LLVM_DLLTOOL} -m i386 -d ${definitions} -l ${CMAKE_BINARY_DIR}/lib/${name}.lib
    DEPENDS ${definitions} VERBATIM)
endforeach()
add_custom_target(vortane_simulator_import_libraries ALL DEPENDS ${VORTANE_MSVC_SIMULATOR_LIBRARIES})
