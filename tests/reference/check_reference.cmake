# cmake -DHEADER=vortane.h -DREFERENCE=build/reference -P check_reference.cmake
#   Every name the header defines (its macros, functions and the callback
#   type) has a described entry in Doxygen's XML; every control and inquire
#   type says its Direction, Values, Default, Lifetime and Restarts; every
#   failure status has its words in VT_STATUS_TABLE and a row on the HTML
#   page of status codes.
# cmake -DLIBRARY=VORTANE.dll -DHEADER=vortane.h -P check_reference.cmake
#   None of the table's words is in the library: it holds no message text.

file(READ ${HEADER} header)
string(REGEX REPLACE "\\\\\n" " " header_lines "${header}")
# One logical line each: the table's words with their literals joined.
string(REGEX REPLACE "\"[ ]+\"" "" header_lines "${header_lines}")
string(REGEX MATCH "#define VT_STATUS_TABLE\\(X\\)[^\n]*" status_table "${header_lines}")
string(REGEX MATCHALL "X\\(VT_STATUS_[A-Z_]+, *\"[^\"]*\"\\)" status_rows "${status_table}")
if(NOT status_rows)
  message(FATAL_ERROR "${HEADER}: VT_STATUS_TABLE has no rows")
endif()

if(DEFINED LIBRARY)
  foreach(row IN LISTS status_rows)
    string(REGEX MATCH "\"([^\"]*)\"" _ "${row}")
    file(STRINGS ${LIBRARY} found REGEX "${CMAKE_MATCH_1}")
    if(found)
      message(SEND_ERROR "${LIBRARY} holds the status words \"${CMAKE_MATCH_1}\"")
    endif()
  endforeach()
  return()
endif()

# The names the header defines.
string(REGEX MATCHALL "\n#define [A-Za-z_0-9]+" defines "${header}")
list(TRANSFORM defines REPLACE "\n#define " "")
list(REMOVE_ITEM defines VORTANE_VORTANE_H)  # the include guard
list(REMOVE_DUPLICATES defines)  # VT_CALL and VT_EXPORT have one per platform
string(REGEX MATCHALL "VT_CALL\\*? *[A-Za-z_0-9]+\\)?\\(" functions "${header}")
list(TRANSFORM functions REPLACE "VT_CALL\\*? *([A-Za-z_0-9]+)\\)?\\(" "\\1")
set(names ${defines} ${functions})

# Doxygen's descriptions, by member name, tags stripped: the header's own
# page lists every member, in a group or not.
set(xml_file ${REFERENCE}/xml/vortane_8h.xml)
if(NOT EXISTS ${xml_file})
  message(FATAL_ERROR "no ${xml_file}: build the target reference first")
endif()
file(READ ${xml_file} xml)
string(REPLACE ";" "," xml "${xml}")
string(REPLACE "</memberdef>" ";" members "${xml}")
foreach(member IN LISTS members)
  if(NOT member MATCHES "<memberdef kind=\"[a-z]+\"")
    continue()
  endif()
  string(REGEX MATCH "<name>([A-Za-z_0-9]+)</name>" _ "${member}")
  set(name ${CMAKE_MATCH_1})
  string(FIND "${member}" "<briefdescription>" start)
  string(SUBSTRING "${member}" ${start} -1 text)
  string(REGEX REPLACE "<[^>]*>" "" text "${text}")
  string(STRIP "${text}" text)
  set(described_${name} "${text}")
endforeach()

set(problems "")
foreach(name IN LISTS names)
  if(NOT DEFINED described_${name} OR described_${name} STREQUAL "")
    string(APPEND problems "\n  ${name}: no entry in the reference")
    continue()
  endif()
  if(name MATCHES "^VT_(CTL|INQ)_")
    foreach(label Direction Values Default Lifetime Restarts)
      if(NOT described_${name} MATCHES "${label}:")
        string(APPEND problems "\n  ${name}: says nothing of ${label}")
      endif()
    endforeach()
  endif()
endforeach()

file(READ ${REFERENCE}/html/status_codes.html status_page)
foreach(name IN LISTS defines)
  if(NOT name MATCHES "^VT_STATUS_" OR name STREQUAL "VT_STATUS_OK" OR name STREQUAL "VT_STATUS_TABLE")
    continue()
  endif()
  if(NOT status_table MATCHES "X\\(${name},")
    string(APPEND problems "\n  ${name}: no words in VT_STATUS_TABLE")
  endif()
  if(NOT status_page MATCHES ">${name}<")
    string(APPEND problems "\n  ${name}: no row on the page of status codes")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "the reference of ${HEADER} is incomplete:${problems}")
endif()
list(LENGTH names count)
message(STATUS "the reference documents all ${count} names of ${HEADER}")
