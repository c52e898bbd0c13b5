# The HTML reference, made by Doxygen from the public header's comments with
# every build (target `reference`): build/win32/reference/html, installed in
# share/doc/vortane/html. A Doxygen warning fails the build; the page of
# status codes is written from the header's VT_STATUS_TABLE first.
find_program(VORTANE_DOXYGEN doxygen)
if(NOT VORTANE_DOXYGEN)
  message(FATAL_ERROR "doxygen not found (Debian package doxygen; scripts/setup.sh installs it)")
endif()
set(VORTANE_REFERENCE_DIR ${CMAKE_BINARY_DIR}/reference)
set(VORTANE_REFERENCE_HEADER ${PROJECT_SOURCE_DIR}/include/vortane/vortane.h)
set(VORTANE_REFERENCE_STATUS_PAGE ${VORTANE_REFERENCE_DIR}/status-codes.md)
configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${VORTANE_REFERENCE_DIR}/Doxyfile @ONLY)
# The stamp is written only when Doxygen succeeded, so a failed run is run
# again by the next build.
add_custom_command(OUTPUT ${VORTANE_REFERENCE_DIR}/reference.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf html xml reference.stamp
  COMMAND ${CMAKE_COMMAND} -DHEADER=${VORTANE_REFERENCE_HEADER} -DOUTPUT=${VORTANE_REFERENCE_STATUS_PAGE}
          -P ${PROJECT_SOURCE_DIR}/cmake/ReferenceStatusPage.cmake
  COMMAND ${VORTANE_DOXYGEN} Doxyfile
  COMMAND ${CMAKE_COMMAND} -E touch reference.stamp
  DEPENDS ${VORTANE_REFERENCE_HEADER} ${PROJECT_SOURCE_DIR}/docs/reference.md
          ${PROJECT_SOURCE_DIR}/cmake/ReferenceStatusPage.cmake ${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in
  WORKING_DIRECTORY ${VORTANE_REFERENCE_DIR}
  COMMENT "Doxygen: the HTML reference of vortane.h"
  VERBATIM)
add_custom_target(reference ALL DEPENDS ${VORTANE_REFERENCE_DIR}/reference.stamp)
install(DIRECTORY ${VORTANE_REFERENCE_DIR}/html/ DESTINATION ${VORTANE_DOCDIR}/html COMPONENT sdk)
