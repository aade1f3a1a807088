# What only the packages carry. The Debian packages are built from debian/
# (dpkg-buildpackage, through `bash scripts/package.sh`), which installs the
# system layout of cmake/InstallDirs.cmake; the Windows zip is the install of
# the win32 build, with a README.txt and the licence in Windows line ends.
if(WIN32)
  set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
  configure_file(${packaging_dir}/windows/README.txt ${PROJECT_BINARY_DIR}/packaging/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
          DESTINATION . COMPONENT tool)
endif()
