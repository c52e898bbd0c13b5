# 32-bit Windows with mingw-w64's i686 compilers, POSIX thread model (the
# win32 variant of gcc 12 has no std::thread or std::mutex). The product
# build uses it, and the SDK ships it as
# lib/cmake/VORTANE/toolchain-mingw-i686.cmake for programs built against
# VORTANE:
#
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<sdk>/lib/cmake/VORTANE/toolchain-mingw-i686.cmake
#
# Libraries, headers and packages are looked up in the find roots only: the
# mingw-w64 sysroot, and the SDK this file belongs to, so that
# find_package(VORTANE) finds it with no CMAKE_PREFIX_PATH. A toolchain file
# of your own that keeps packages to the find roots as well needs the SDK's
# folder in CMAKE_FIND_ROOT_PATH (CMAKE_PREFIX_PATH entries outside every
# root are looked for inside the roots).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/VORTANEConfig.cmake")
  get_filename_component(_vortane_sdk "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${_vortane_sdk}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
