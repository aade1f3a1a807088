# Runs the header's example host once and checks what it printed.
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DREGISTRY_DIR=... -P header_example_run.cmake
file(REMOVE_RECURSE ${REGISTRY_DIR})
file(MAKE_DIRECTORY ${REGISTRY_DIR})
set(ENV{DEZODI_REGISTRY_DIR} ${REGISTRY_DIR})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the example host failed (${rc}):\n${out}\n${err}")
endif()
foreach(expected "function 1: [^\n]+ \\(2 values\\)\n" "function 15: [^\n]+ \\(1 values\\)\n"
                 "scheme -?[0-9]+: [1-9][0-9]* commands\n" "last error 0\n")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "the example host's output lacks \"${expected}\":\n${out}")
  endif()
endforeach()
string(REGEX MATCHALL "size [0-9]+ " sizes "${out}")
list(REMOVE_DUPLICATES sizes)
if(NOT sizes STREQUAL "size 36 ")
  message(FATAL_ERROR "records with another Size than the host set (${sizes}):\n${out}")
endif()
