# The release archive, `cpack` in the build folder of the Windows build:
# vortane-<version>-win32.zip holding the install of both components.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vortane)
set(CPACK_PACKAGE_VENDOR VORTANE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(vortane_package_name vortane-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_FILE_NAME ${vortane_package_name})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE.txt)
set(CPACK_COMPONENTS_ALL sdk simulators)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The same as a Windows installer, `cmake --build build/win32 --target msi`:
# package/vortane-<version>-win32.msi, made by wixl from a staged install.
find_program(VORTANE_WIXL wixl)
find_program(VORTANE_WIXL_HEAT wixl-heat)
if(VORTANE_WIXL AND VORTANE_WIXL_HEAT)
  set(msi_stage ${CMAKE_BINARY_DIR}/msi-stage)
  set(msi_sources ${CMAKE_BINARY_DIR}/package-files)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vortane.wxs.in ${msi_sources}/vortane.wxs @ONLY)
  add_custom_target(msi
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_stage}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${msi_stage}
    COMMAND sh -c "cd '${msi_stage}' && find . -type f | sort | '${VORTANE_WIXL_HEAT}' -p ./ \
--directory-ref INSTALLDIR --component-group CG.files --var var.SourceDir > '${msi_sources}/files.wxs'"
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CPACK_PACKAGE_DIRECTORY}
    COMMAND sh -c "cd '${msi_stage}' && '${VORTANE_WIXL}' -a x86 -D SourceDir=. \
-o '${CPACK_PACKAGE_DIRECTORY}/${vortane_package_name}.msi' '${msi_sources}/vortane.wxs' '${msi_sources}/files.wxs'"
    VERBATIM)
endif()
