# cmake --install into a fresh prefix, the layout checked, and a host built
# against it with find_package(dezodi) and with pkg-config, run without any
# search path of its own: the package files must give it the way to the
# library.
#   cmake -DBUILD_DIR=... | -DSOURCE_DIR=...   a built tree, or the sources
#                                              built here without the host
#         -DWORK_DIR=... -DCONSUMER_SRC=... -DLIBRARY_DIR=<lib/dezodi>
#         -DLIBRARY_VERSION=... -DLIBRARY_SOVERSION=...
#         [-DCONSUMER_CXX=... -DCONSUMER_CXX_FLAGS=... -DCONSUMER_LINKER_FLAGS=...]
#         -P install_check.cmake
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(compiler "-DCMAKE_CXX_COMPILER=${CONSUMER_CXX}" "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}"
             "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_LINKER_FLAGS}")
if(SOURCE_DIR)
  set(BUILD_DIR ${WORK_DIR}/build)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DCMAKE_BUILD_TYPE=Release
      -DDEZODI_BUILD_TOOLS=OFF -DDEZODI_BUILD_TESTS=OFF -DDEZODI_BUILD_BENCH=OFF ${compiler}
      "-DCMAKE_SHARED_LINKER_FLAGS=${CONSUMER_LINKER_FLAGS}")
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target dezodi -j 4)
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(library_files
    ${LIBRARY_DIR}/libdezodi.so.${LIBRARY_VERSION} ${LIBRARY_DIR}/libdezodi.so.${LIBRARY_SOVERSION}
    ${LIBRARY_DIR}/libdezodi.so ${LIBRARY_DIR}/data/data.ini ${LIBRARY_DIR}/en-US/ZELStrings.ini
    ${LIBRARY_DIR}/de-DE/ZELStrings.ini ${LIBRARY_DIR}/ja-JP/ZELStrings.ini
    include/dezodi/dezodi.h lib/cmake/dezodi/dezodiConfig.cmake
    lib/cmake/dezodi/dezodiConfigVersion.cmake lib/pkgconfig/dezodi.pc)
set(tool_files bin/dezodi share/dezodi/registry/os-power.reg)
foreach(file ${library_files})
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(file ${tool_files})
  if(SOURCE_DIR AND EXISTS ${prefix}/${file})
    message(FATAL_ERROR "installed without the host: ${file}")
  elseif(NOT SOURCE_DIR AND NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Nothing of the package's own (copyright, changelog, the hive directory).
if(EXISTS ${prefix}/share/doc OR EXISTS ${prefix}/var)
  message(FATAL_ERROR "a plain install holds files of the Debian packages")
endif()

set(registry ${WORK_DIR}/registry)
file(MAKE_DIRECTORY ${registry})
if(NOT SOURCE_DIR)
  # The installed host finds the installed library and its data, and its
  # hints name the sample it installed.
  file(MAKE_DIRECTORY ${WORK_DIR}/empty-registry)
  run(${prefix}/bin/dezodi --registry ${WORK_DIR}/empty-registry --json schemes)
  file(REAL_PATH ${prefix}/share/dezodi/registry/os-power.reg installed_sample)
  string(FIND "${run_output}" "dezodi reg import ${installed_sample}" hint_at)
  if(hint_at LESS 0)
    message(FATAL_ERROR "the installed host's hint names no installed sample: ${run_output}")
  endif()
  run(${prefix}/bin/dezodi check)
  run(${prefix}/bin/dezodi --registry ${registry} reg import ${prefix}/share/dezodi/registry/os-power.reg)
  run(${prefix}/bin/dezodi --registry ${registry} --json active-scheme)
  if(NOT run_output MATCHES "\"scheme\": 0")
    message(FATAL_ERROR "active-scheme of the installed host: ${run_output}")
  endif()
endif()

function(check_consumer program)
  run(${CMAKE_COMMAND} -E env DEZODI_REGISTRY_DIR=${registry} ${program})
  if(NOT run_output STREQUAL "15 functions\n")
    message(FATAL_ERROR "${program} printed: ${run_output}")
  endif()
endfunction()

# A project of its own, through the CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER_SRC} -B ${WORK_DIR}/consumer -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_SKIP_BUILD_RPATH=ON ${compiler})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
check_consumer(${WORK_DIR}/consumer/consumer)

# And through pkg-config, when the machine has it.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
      ${PKG_CONFIG} --cflags --libs dezodi)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(cxx_flags UNIX_COMMAND "${CONSUMER_CXX_FLAGS}")
  separate_arguments(linker_flags UNIX_COMMAND "${CONSUMER_LINKER_FLAGS}")
  run(${CONSUMER_CXX} ${cxx_flags} -std=c++17 ${CONSUMER_SRC}/main.cc -o ${WORK_DIR}/consumer-pc
      ${flags} ${linker_flags})
  check_consumer(${WORK_DIR}/consumer-pc)
endif()
