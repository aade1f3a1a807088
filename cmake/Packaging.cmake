# Packages made by CPack (`bash scripts/package.sh` runs it): Debian
# packages from a POSIX build, a zip from the Windows build.
#   libdezodi<major>  the library, its data files and language folders
#   libdezodi-dev     the header, the CMake package, the pkg-config file
#   dezodi            the host, its manual page and completion, the sample
#                     operating-system power data it seeds a new machine with
set(DEZODI_MAINTAINER "DEZODI developers <dezodi-developers@example.org>")

set(CPACK_PACKAGE_NAME dezodi)
set(CPACK_PACKAGE_VENDOR "The DEZODI developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "power-management data-access library and its host")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # One zip: unpacked beside a host, DEZODI.dll finds its data.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME dezodi-${PROJECT_VERSION}-win32)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  configure_file(${packaging_dir}/windows/README.txt ${PROJECT_BINARY_DIR}/packaging/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
          DESTINATION . COMPONENT tool)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development tool)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DEZODI_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SOURCE dezodi)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  # Maintainer scripts 0755, control files 0644.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # Dependencies from the binaries; the host's on the library (in a
  # directory of its own, found through the build tree) comes from the
  # component dependency below.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src)

  set(runtime_package libdezodi${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${runtime_package})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
      "power-management data-access library\n"
      "DEZODI lists the power functions of the VarekPowerCfg utility from its data\n"
      "files, keeps their values per power scheme in a registry of SQLite hives and\n"
      "turns a scheme's settings into command records for a host program.\n"
      "\n"
      "This package holds the shared library with its data files and language\n"
      "folders, and the directory of the machine-wide hive.")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${packaging_dir}/debian/libdezodi/postrm)

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libdezodi-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
      "power-management data-access library (development files)\n"
      "DEZODI lists the power functions of the VarekPowerCfg utility, keeps their\n"
      "values per power scheme and turns them into command records for a host.\n"
      "\n"
      "This package holds the header, the CMake package (find_package(dezodi)) and\n"
      "the pkg-config file for building hosts.")

  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME dezodi)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
  set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
  set(CPACK_COMPONENT_TOOL_DESCRIPTION
      "command-line host of the DEZODI power-management library\n"
      "dezodi makes every request of the DEZODI library usable from a shell: the\n"
      "power functions and their values per scheme, the command records a host gets,\n"
      "the active scheme, registry maintenance, .reg import and export and a check\n"
      "of the data files.\n"
      "\n"
      "A new machine gets sample power data of the operating system in the\n"
      "machine-wide hive.")
  set(CPACK_DEBIAN_TOOL_PACKAGE_CONTROL_EXTRA ${packaging_dir}/debian/dezodi/postinst)

  # Each package's copyright and changelog, only in the packages (a plain
  # `cmake --install` leaves them out).
  set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
  configure_file(${packaging_dir}/debian/changelog.in ${changelog} @ONLY)
  add_custom_command(OUTPUT ${changelog}.gz
                     COMMAND sh -c "gzip -9nc '${changelog}' > '${changelog}.gz'"
                     DEPENDS ${changelog} VERBATIM)
  add_custom_target(dezodi_package_changelog ALL DEPENDS ${changelog}.gz)
  foreach(component runtime development tool)
    string(TOUPPER ${component} upper)
    set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${packaging_dir}/debian/copyright ${changelog}.gz DESTINATION ${doc_dir}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
  # The machine hive's directory, root's, made by the runtime package.
  install(DIRECTORY DESTINATION ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/dezodi
          COMPONENT runtime EXCLUDE_FROM_ALL)
endif()

include(CPack)
