# cmake -DHEADER=vortane.h -DOUTPUT=status-codes.md -P ReferenceStatusPage.cmake
#
# Writes the reference's page of status codes from the header: each row of
# VT_STATUS_TABLE with the value of its VT_STATUS_* macro, so that the words
# have one source, the table vortane-grab prints from too.
file(READ ${HEADER} header)
string(REGEX MATCH "#define VT_STATUS_TABLE\\(X\\)([^\n]*\\\\\n)*[^\n]*\n" table "${header}")
if(NOT table)
  message(FATAL_ERROR "${HEADER}: no VT_STATUS_TABLE")
endif()
# One logical line: the continuations and the literals' adjacent quotes go.
string(REGEX REPLACE "\\\\\n" " " table "${table}")
string(REGEX REPLACE "\"[ ]+\"" "" table "${table}")
string(REGEX MATCHALL "X\\((VT_STATUS_[A-Z_]+), *\"[^\"]*\"\\)" rows "${table}")
set(page "# Status codes {#status_codes}\n\n")
string(APPEND page "Every function that answers returns a signed 32-bit status: 0 or positive is success. ")
string(APPEND page "The library's own failure codes and their meanings, from #VT_STATUS_TABLE; any other ")
string(APPEND page "negative status is the transport layer's, passed on unchanged.\n\n")
string(APPEND page "| Status | Name | Meaning |\n|---|---|---|\n")
foreach(row IN LISTS rows)
  string(REGEX MATCH "X\\((VT_STATUS_[A-Z_]+), *\"([^\"]*)\"\\)" _ "${row}")
  set(name ${CMAKE_MATCH_1})
  set(words "${CMAKE_MATCH_2}")
  string(REGEX MATCH "#define ${name} \\(?(-?[0-9]+)\\)?" _ "${header}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "${HEADER}: no value for ${name}")
  endif()
  string(APPEND page "| ${CMAKE_MATCH_1} | #${name} | ${words} |\n")
endforeach()
string(APPEND page "| other negative | | transport layer error N: the transport layer's own status, passed on unchanged |\n")
file(WRITE ${OUTPUT} "${page}")
