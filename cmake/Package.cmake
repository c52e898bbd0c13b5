# The release archive, `cpack` in the build folder of the Windows build:
# vortane-<version>-win32.zip holding the install of both components.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vortane)
set(CPACK_PACKAGE_VENDOR VORTANE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vortane-${PROJECT_VERSION}-win32)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE.txt)
set(CPACK_COMPONENTS_ALL sdk simulators)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
