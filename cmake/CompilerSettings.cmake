# Warnings, the product's floating-point model and the native sanitizers.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(WIN32)
  # SSE2 arithmetic instead of x87: the image filters rely on exact
  # single-precision products. Runtimes are linked in statically so that the
  # DLLs need nothing but system DLLs.
  add_compile_options(-msse2 -mfpmath=sse)
  # Debug information, which the install moves into .debug files beside the
  # stripped DLLs and programs; it changes no code. Source paths in it are
  # relative to the repository's root, not to the machine that built it.
  add_compile_options(-g -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # The toolchain's binutils, for the import libraries and the DLL checks.
  set(VORTANE_DLLTOOL ${CMAKE_DLLTOOL})
  set(VORTANE_OBJDUMP ${CMAKE_OBJDUMP})
endif()

if(VORTANE_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(VORTANE_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VORTANE_SANITIZER STREQUAL "")
  message(FATAL_ERROR "Unknown VORTANE_SANITIZER '${VORTANE_SANITIZER}'")
endif()

if(VORTANE_BUILD_FUZZ)
  # Coverage for the fuzzer in every library; the fuzz target adds the driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
