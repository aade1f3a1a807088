# Builds made from the same sources give the same files: the time stamp a
# build records is SOURCE_DATE_EPOCH when the environment sets it
# (dpkg-buildpackage does), otherwise the date of the newest entry of
# debian/changelog, never the build's own time.
set(DEZODI_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(DEZODI_SOURCE_DATE_EPOCH STREQUAL "" AND EXISTS ${PROJECT_SOURCE_DIR}/debian/changelog)
  file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(COMMAND date -u -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE DEZODI_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE date_result)
  if(NOT date_result EQUAL 0 OR NOT DEZODI_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "debian/changelog: no date in its newest entry (${trailer})")
  endif()
endif()

if(WIN32 AND NOT DEZODI_SOURCE_DATE_EPOCH STREQUAL "")
  # The GNU linker writes SOURCE_DATE_EPOCH, when set, as the PE headers'
  # and the export table's time stamp.
  set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
               "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${DEZODI_SOURCE_DATE_EPOCH}")
endif()
