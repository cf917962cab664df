# Read by cpack as it runs: the time stamps of the package's files are
# SOURCE_DATE_EPOCH, which is the time of the last commit unless the caller
# sets it. A source release has no history, but its files carry that time.
# (The source's own .git: a release unpacked inside another checkout must not
# take that one's time.)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git --git-dir=${CPACK_KESTROVA_SOURCE_DIR}/.git log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR epoch STREQUAL "")
    file(TIMESTAMP "${CPACK_KESTROVA_SOURCE_DIR}/CMakeLists.txt" epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
