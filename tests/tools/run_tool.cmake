# Runs vortane-grab once and checks what it did. Called by CTest as
#   cmake -DTOOL=... [-DEMULATOR=...] -DARGS=a|b|c -DEXIT=n [-DOUTPUT=re|re]
#         [-DERROR=re] [-DJSON=path=value|...] [-DCONFIG_ENV=file]
#         [-DLIBRARY_DIR=dir] [-DFILES_DIR=dir -DFILES=a.png|b.raw|b.json
#         -DPNG_SIZE=WxH -DPNG_BITS=n -DRAW_BYTES=n
#         [-DPIXELS=format|mirror|strength|invert -DFRAME_CHECK=...]]
#         -P run_tool.cmake
# Every regular expression in OUTPUT must match stdout. With ERROR, stderr
# must be exactly one line that matches it; without, stderr must be empty.
# With JSON, stdout must be one JSON object in which each dotted path holds
# its value. LIBRARY_DIR is searched first for shared libraries (native
# builds). With FILES_DIR, the folder is emptied first and must end up
# holding exactly the FILES: each .png a PNG image of PNG_SIZE pixels and
# PNG_BITS bits a sample, each .raw RAW_BYTES long, each .json an object.
# With PIXELS, FRAME_CHECK finds each .png and .raw to be a frame of the
# stand-in camera of that pixel format, of PNG_SIZE (or the size the
# sidecar .json gives), processed as PIXELS says.

function(split out text)
  string(REPLACE "|" ";" list "${text}")
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

function(check_png file size bits)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing ${file}")
  endif()
  file(READ "${file}" header LIMIT 25 HEX)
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
  string(SUBSTRING "${header}" 48 2 bits_hex)
  math(EXPR depth "0x${bits_hex}")
  if(NOT depth EQUAL bits)
    message(FATAL_ERROR "${file} has ${depth} bits a sample, expected ${bits}")
  endif()
endfunction()

function(check_file file)
  if(file MATCHES "\\.png$")
    check_png("${file}" "${PNG_SIZE}" "${PNG_BITS}")
  elseif(file MATCHES "\\.raw$")
    file(SIZE "${file}" bytes)
    if(NOT bytes EQUAL RAW_BYTES)
      message(FATAL_ERROR "${file} has ${bytes} bytes, expected ${RAW_BYTES}")
    endif()
  else()
    file(READ "${file}" text)
    string(JSON kind ERROR_VARIABLE failure TYPE "${text}")
    if(NOT kind STREQUAL "OBJECT")
      message(FATAL_ERROR "${file} is not a JSON object: ${failure}")
    endif()
  endif()
endfunction()

# Fails unless every frame file among `names` holds a processed camera frame.
function(check_pixels names)
  split(pixels "${PIXELS}")
  list(GET pixels 0 format)
  list(SUBLIST pixels 1 3 processing)
  foreach(name IN LISTS names)
    if(name MATCHES "\\.png$")
      string(REPLACE "x" ";" size "${PNG_SIZE}")
    elseif(name MATCHES "\\.raw$")
      string(REGEX REPLACE "\\.raw$" ".json" sidecar "${FILES_DIR}/${name}")
      file(READ "${sidecar}" text)
      string(JSON width GET "${text}" width)
      string(JSON height GET "${text}" height)
      set(size ${width} ${height})
    else()
      continue()
    endif()
    execute_process(COMMAND ${EMULATOR} ${FRAME_CHECK} ${format} ${size} ${processing} "${FILES_DIR}/${name}"
      RESULT_VARIABLE checked OUTPUT_VARIABLE found ERROR_VARIABLE found TIMEOUT 100)
    if(NOT checked STREQUAL "0")
      message(FATAL_ERROR "${name}: not a ${format} camera frame processed as ${processing}: ${checked}\n${found}${report}")
    endif()
  endforeach()
endfunction()

# Fails unless `text` is a JSON object whose dotted paths hold the values.
function(check_json text checks)
  split(pairs "${checks}")
  foreach(pair IN LISTS pairs)
    string(FIND "${pair}" "=" equals)
    string(SUBSTRING "${pair}" 0 ${equals} path)
    math(EXPR after "${equals} + 1")
    string(SUBSTRING "${pair}" ${after} -1 expected)
    string(REPLACE "." ";" keys "${path}")
    string(JSON actual ERROR_VARIABLE failure GET "${text}" ${keys})
    if(failure OR NOT actual STREQUAL expected)
      message(FATAL_ERROR "JSON ${path} is '${actual}', expected '${expected}' ${failure}\n${report}")
    endif()
  endforeach()
endfunction()

set(ENV{BRASKEL_SIM_CONFIG} "${CONFIG_ENV}")
if(LIBRARY_DIR)
  set(ENV{LD_LIBRARY_PATH} "${LIBRARY_DIR}")
endif()
if(FILES_DIR)
  file(REMOVE_RECURSE "${FILES_DIR}")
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

if(DEFINED JSON)
  check_json("${output}" "${JSON}")
endif()

if(FILES_DIR)
  file(GLOB found RELATIVE "${FILES_DIR}" "${FILES_DIR}/*")
  split(expected "${FILES}")
  list(SORT found)
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${FILES_DIR} holds '${found}', expected '${expected}'\n${report}")
  endif()
  foreach(name IN LISTS expected)
    check_file("${FILES_DIR}/${name}")
  endforeach()
  if(PIXELS)
    check_pixels("${expected}")
  endif()
endif()
