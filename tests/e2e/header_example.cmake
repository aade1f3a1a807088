# The example host in the public header's opening comment, cut out as it
# stands, built against the library and run beside it: the header's own
# advice must compile and hold.
file(STRINGS ${CMAKE_SOURCE_DIR}/include/dezodi/dezodi.h header_lines)
set(example_source "")
set(in_example FALSE)
foreach(line IN LISTS header_lines)
  if(line MATCHES "^// Example host")
    set(in_example TRUE)
  elseif(line MATCHES "^// End of example")
    set(in_example FALSE)
  elseif(in_example AND line MATCHES "^//   (.*)$")
    string(APPEND example_source "${CMAKE_MATCH_1}\n")
  elseif(in_example)
    string(APPEND example_source "\n")
  endif()
endforeach()
if(NOT example_source MATCHES "int main\\(")
  message(FATAL_ERROR "dezodi.h: no example host between \"// Example host\" and \"// End of example\"")
endif()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/header_example.cc CONTENT "${example_source}"
     @ONLY)

add_executable(dezodi_header_example ${CMAKE_CURRENT_BINARY_DIR}/header_example.cc)
target_link_libraries(dezodi_header_example PRIVATE dezodi dezodi_warnings)
target_include_directories(dezodi_header_example PRIVATE ${CMAKE_SOURCE_DIR}/include)
# Beside the library and its sample data, where a host's DLL is found.
set_target_properties(dezodi_header_example PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                       $<TARGET_FILE_DIR:dezodi>)
add_dependencies(dezodi_header_example dezodi_samples)

# Run on a fresh registry: every sample function listed with its name, the
# records of the scheme with the Size the host put there, no error code.
add_test(NAME dezodi_header_example
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:dezodi_header_example>
                 "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -DREGISTRY_DIR=${CMAKE_CURRENT_BINARY_DIR}/header_example_registry
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/header_example_run.cmake)
