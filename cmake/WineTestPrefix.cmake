# The Windows build's tests run under Wine in a prefix of the build's own
# (<build>/wineprefix), never in the one a user runs programs in, so that
# ending the tests' Wine server cannot end a user's program. The wrapper
# fixes the prefix and hands over to cmake/wine-run.sh.
set(VORTANE_WINE_TEST_RUN ${CMAKE_BINARY_DIR}/wine-test-run.sh)
file(WRITE ${VORTANE_WINE_TEST_RUN}
  "#!/bin/sh\nWINEPREFIX='${CMAKE_BINARY_DIR}/wineprefix' exec '${PROJECT_SOURCE_DIR}/cmake/wine-run.sh' \"$@\"\n")
file(CHMOD ${VORTANE_WINE_TEST_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORTANE_WINE_TEST_RUN})
