# Runs vortane-grab once and checks what it did. Called by CTest as
#   cmake -DTOOL=... [-DEMULATOR=...] -DARGS=a|b|c -DEXIT=n [-DOUTPUT=re|re]
#         [-DERROR=re] [-DCONFIG_ENV=file] [-DPNG_DIR=dir -DPNGS=a.png|b.png
#         -DPNG_SIZE=WxH] -P run_tool.cmake
# Every regular expression in OUTPUT must match stdout. With ERROR, stderr
# must be exactly one line that matches it; without, stderr must be empty.
# With PNG_DIR, the folder is emptied first and must end up holding exactly
# the PNGS, each a PNG image of PNG_SIZE pixels.

function(split out text)
  string(REPLACE "|" ";" list "${text}")
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

function(check_png file size)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing ${file}")
  endif()
  file(READ "${file}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${file} is not a PNG image (header ${header})")
  endif()
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT "${width}x${height}" STREQUAL "${size}")
    message(FATAL_ERROR "${file} is ${width}x${height}, expected ${size}")
  endif()
endfunction()

set(ENV{BRASKEL_SIM_CONFIG} "${CONFIG_ENV}")
if(PNG_DIR)
  file(REMOVE_RECURSE "${PNG_DIR}")
endif()
split(arguments "${ARGS}")
execute_process(COMMAND ${EMULATOR} ${TOOL} ${arguments}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 60)
string(REPLACE "|" " " shown "${ARGS}")
set(report "vortane-grab ${shown}\n-- exit status ${status}\n-- stdout:\n${output}-- stderr:\n${error}")

if(NOT status STREQUAL EXIT)
  message(FATAL_ERROR "expected exit status ${EXIT}\n${report}")
endif()
split(patterns "${OUTPUT}")
foreach(pattern IN LISTS patterns)
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "stdout does not match '${pattern}'\n${report}")
  endif()
endforeach()
if(DEFINED ERROR)
  string(REGEX REPLACE "\n$" "" line "${error}")
  if(line MATCHES "\n" OR line STREQUAL error OR NOT line MATCHES "^vortane-grab: .*${ERROR}")
    message(FATAL_ERROR "stderr is not one line matching '${ERROR}'\n${report}")
  endif()
elseif(NOT error STREQUAL "")
  message(FATAL_ERROR "stderr is not empty\n${report}")
endif()

if(PNG_DIR)
  file(GLOB found RELATIVE "${PNG_DIR}" "${PNG_DIR}/*")
  split(expected "${PNGS}")
  list(SORT found)
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${PNG_DIR} holds '${found}', expected '${expected}'\n${report}")
  endif()
  foreach(name IN LISTS expected)
    check_png("${PNG_DIR}/${name}" "${PNG_SIZE}")
  endforeach()
endif()
