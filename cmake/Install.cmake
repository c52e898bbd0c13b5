# The SDK of the Windows build: `cmake --install` and the release archive.
#
#   bin/                      VORTANE.dll, vortane-grab.exe (stripped, with
#                             .debug files beside them)
#   lib/                      libvortane.dll.a (mingw-w64), vortane.lib
#                             (Microsoft's linker)
#   lib/cmake/VORTANE/        the CMake package: VORTANE::vortane, and the
#                             mingw-w64 toolchain file that finds it
#   lib/pkgconfig/vortane.pc
#   include/vortane/          the public header
#   share/doc/vortane/        README, documents, examples, licences; html/,
#                             the reference (Reference.cmake)
#
# The stand-ins, component "simulators", go by default into the same bin/
# (VORTANE_SIMULATORS_BINDIR), so that the examples and the tool run from
# there against simulated cameras: MIL.dll and BRASKEL.dll, their import
# libraries, the C headers of the imaging functions and of both control
# interfaces, vortane-simulators.pc, and in share/doc/vortane/ their
# documents and the camera configurations the documents use. The package's
# component "simulators" gives VORTANE::imaging_sim and
# VORTANE::transport_sim.
include(GNUInstallDirs)
set(VORTANE_SIMULATORS_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
  "Where the install puts the stand-in DLLs, relative to the prefix")
set(VORTANE_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VORTANE)
set(VORTANE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vortane)

# The SDK proper.
install(TARGETS VORTANE vortane-grab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sdk)
install(FILES ${CMAKE_BINARY_DIR}/lib/libvortane.dll.a ${CMAKE_BINARY_DIR}/lib/vortane.lib
  DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vortane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT sdk)

include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VORTANEConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package-files/VORTANEConfig.cmake INSTALL_DESTINATION ${VORTANE_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR VORTANE_SIMULATORS_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package-files/VORTANEConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package-files/VORTANEConfig.cmake
  ${CMAKE_BINARY_DIR}/package-files/VORTANEConfigVersion.cmake ${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-i686.cmake
  DESTINATION ${VORTANE_CMAKEDIR} COMPONENT sdk)

configure_file(${PROJECT_SOURCE_DIR}/cmake/vortane.pc.in ${CMAKE_BINARY_DIR}/package-files/vortane.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vortane-simulators.pc.in
  ${CMAKE_BINARY_DIR}/package-files/vortane-simulators.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package-files/vortane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT sdk)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE.txt
  ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION ${VORTANE_DOCDIR} COMPONENT sdk)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${VORTANE_DOCDIR}/docs COMPONENT sdk)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${VORTANE_DOCDIR}/examples COMPONENT sdk)
include(${PROJECT_SOURCE_DIR}/cmake/Reference.cmake)
# The runtimes linked into every DLL and program (winpthreads, libgcc,
# libstdc++), vortane-grab's zlib and the stand-ins' nlohmann-json and stb:
# their licences as Debian ships them.
foreach(notice mingw-w64:mingw-w64-i686-dev gcc:gcc-mingw-w64-base zlib:libz-mingw-w64-dev
    nlohmann-json:nlohmann-json3-dev stb:libstb-dev)
  string(REPLACE ":" ";" notice "${notice}")
  list(GET notice 0 name)
  list(GET notice 1 package)
  if(EXISTS /usr/share/doc/${package}/copyright)
    install(FILES /usr/share/doc/${package}/copyright DESTINATION ${VORTANE_DOCDIR}/third-party RENAME ${name}.txt
      COMPONENT sdk)
  endif()
endforeach()

# The stand-ins.
install(TARGETS MIL BRASKEL RUNTIME DESTINATION ${VORTANE_SIMULATORS_BINDIR} COMPONENT simulators)
install(FILES ${CMAKE_BINARY_DIR}/lib/libMIL.dll.a ${CMAKE_BINARY_DIR}/lib/libBRASKEL.dll.a
  ${CMAKE_BINARY_DIR}/lib/MIL.lib ${CMAKE_BINARY_DIR}/lib/BRASKEL.lib
  DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT simulators)
install(FILES ${PROJECT_SOURCE_DIR}/sim/imaging/include/imaging_sim/control.h
  ${PROJECT_SOURCE_DIR}/src/platform/abi/imaging_library.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/imaging_sim COMPONENT simulators)
install(FILES ${PROJECT_SOURCE_DIR}/sim/transport/include/transport_sim/control.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/transport_sim COMPONENT simulators)
install(FILES ${CMAKE_BINARY_DIR}/package-files/vortane-simulators.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT simulators)
# The stand-ins' documents, and the simulated cameras of the documents'
# --config commands: at their paths in the source tree, so that the
# documents' links hold in both and those commands run from the documents'
# folder.
foreach(file sim/README.md sim/transport/README.md tools/vortane_grab/cameras-example.json
    tests/tools/cameras-test.json tests/tools/cameras-broken.json tests/tools/cameras-fast.json)
  get_filename_component(folder ${file} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION ${VORTANE_DOCDIR}/${folder} COMPONENT simulators)
endforeach()

# Last, in each component: the installed DLLs and programs lose their debug
# sections to .debug files beside them, which gdb finds through a debug link.
foreach(component_files "sdk;${CMAKE_INSTALL_BINDIR}/VORTANE.dll;${CMAKE_INSTALL_BINDIR}/vortane-grab.exe"
    "simulators;${VORTANE_SIMULATORS_BINDIR}/MIL.dll;${VORTANE_SIMULATORS_BINDIR}/BRASKEL.dll")
  list(POP_FRONT component_files component)
  install(CODE "
    include(${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake)
    vortane_split_debug_info(\"${CMAKE_OBJCOPY}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\" ${component_files})"
    COMPONENT ${component})
endforeach()

include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
