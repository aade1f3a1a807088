# cmake --install into a fresh prefix, the layout checked, and a host built
# against it with find_package(dezodi) and with pkg-config.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_SRC=... [-DCONSUMER_CXX=...
#         -DCONSUMER_CXX_FLAGS=... -DCONSUMER_LINKER_FLAGS=...] -P install_check.cmake
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/dezodi lib/libdezodi.so lib/data/data.ini lib/en-US/ZELStrings.ini
             lib/de-DE/ZELStrings.ini lib/ja-JP/ZELStrings.ini include/dezodi/dezodi.h
             lib/cmake/dezodi/dezodiConfig.cmake lib/cmake/dezodi/dezodiConfigVersion.cmake
             lib/pkgconfig/dezodi.pc share/dezodi/registry/os-power.reg)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The installed host finds the installed library and its data.
run(${prefix}/bin/dezodi check)
set(registry ${WORK_DIR}/registry)
file(MAKE_DIRECTORY ${registry})
run(${prefix}/bin/dezodi --registry ${registry} reg import ${prefix}/share/dezodi/registry/os-power.reg)
run(${prefix}/bin/dezodi --registry ${registry} --json active-scheme)
if(NOT run_output MATCHES "\"scheme\": 0")
  message(FATAL_ERROR "active-scheme of the installed host: ${run_output}")
endif()

# A project of its own, through the CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER_SRC} -B ${WORK_DIR}/consumer -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_RPATH=${prefix}/lib "-DCMAKE_CXX_COMPILER=${CONSUMER_CXX}"
    "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${CMAKE_COMMAND} -E env DEZODI_REGISTRY_DIR=${registry} ${WORK_DIR}/consumer/consumer)
if(NOT run_output STREQUAL "15 functions\n")
  message(FATAL_ERROR "the consumer printed: ${run_output}")
endif()

# And through pkg-config, when the machine has it.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
      ${PKG_CONFIG} --cflags --libs dezodi)
  string(STRIP "${run_output}" flags)
  if(NOT flags MATCHES "-ldezodi" OR NOT flags MATCHES "include")
    message(FATAL_ERROR "pkg-config dezodi: ${flags}")
  endif()
endif()
